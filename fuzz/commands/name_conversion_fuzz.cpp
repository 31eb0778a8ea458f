// The command store's name conversion, under the locale of TOLMIRA_FUZZ_LOCALE:
// - a name in the locale's character set comes back from UTF-8 unchanged;
// - what AnsiToUtf8 gives is well-formed UTF-8;
// - a UTF-8 name taken to the locale and back keeps its characters one for one, except those
//   the locale cannot write, which come back as "?".
#include <cstdint>
#include <string>

#include "commands/name_conversion.h"
#include "fuzz/support/ansi_reference.h"
#include "fuzz/support/fuzz_support.h"
#include "fuzz/support/utf8_reference.h"

using namespace fuzz_support;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetFuzzLocale();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    const CString utf8 = AnsiToUtf8(CString(bytes));
    FUZZ_CHECK(IsValidUtf8(utf8.str()));
    if (IsValidAnsi(bytes)) FUZZ_CHECK(Utf8ToAnsi(utf8).str() == bytes);

    const std::u32string sent = Utf8CodePoints(bytes);
    const std::u32string back = Utf8CodePoints(AnsiToUtf8(Utf8ToAnsi(CString(bytes))).str());
    FUZZ_CHECK(back.size() == sent.size());
    for (size_t i = 0; i < sent.size() && i < back.size(); ++i) FUZZ_CHECK(back[i] == sent[i] || back[i] == U'?');
    return 0;
}
