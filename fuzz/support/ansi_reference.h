#pragma once
// Whether bytes are well-formed text in the process locale's character set. UTF-8 by its
// definition; any other set read a character at a time with the C library's decoder (NUL
// counts as a character). Not glibc's decoder for UTF-8: it takes the old five- and six-byte
// forms and code points past U+10FFFF, which no conversion writes back.
#include <langinfo.h>

#include <cstring>
#include <cwchar>
#include <string_view>

#include "fuzz/support/utf8_reference.h"

namespace fuzz_support {

inline bool IsValidAnsi(std::string_view bytes)
{
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return IsValidUtf8(bytes);
    std::mbstate_t state{};
    for (size_t i = 0; i < bytes.size();) {
        wchar_t wide;
        size_t length = std::mbrtowc(&wide, bytes.data() + i, bytes.size() - i, &state);
        if (length == static_cast<size_t>(-1) || length == static_cast<size_t>(-2)) return false;
        i += length == 0 ? 1 : length;
    }
    return true;
}

}  // namespace fuzz_support
