#pragma once
// A plain UTF-8 reader for the references of the fuzz targets: a code point at a time, by the
// definition (shortest form only, no surrogates, nothing past U+10FFFF); every byte that does
// not start a well-formed character reads as one U+FFFD.
#include <string>
#include <string_view>

namespace fuzz_support {

// The code points of `bytes`; `allValid`, when given, tells whether no U+FFFD stands for a bad byte.
inline std::u32string Utf8CodePoints(std::string_view bytes, bool* allValid = nullptr)
{
    if (allValid) *allValid = true;
    std::u32string out;
    for (size_t i = 0; i < bytes.size();) {
        unsigned char lead = static_cast<unsigned char>(bytes[i]);
        size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        char32_t code = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        bool ok = length != 0 && i + length <= bytes.size();
        for (size_t k = 1; ok && k < length; ++k) {
            unsigned char next = static_cast<unsigned char>(bytes[i + k]);
            ok = (next & 0xC0) == 0x80;
            code = code << 6 | (next & 0x3F);
        }
        static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        ok = ok && code >= kSmallest[length] && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
        out.push_back(ok ? code : U'\uFFFD');
        if (!ok && allValid) *allValid = false;
        i += ok ? length : 1;
    }
    return out;
}

inline bool IsValidUtf8(std::string_view bytes)
{
    bool valid;
    Utf8CodePoints(bytes, &valid);
    return valid;
}

inline std::u16string Utf16Of(const std::u32string& points)
{
    std::u16string out;
    for (char32_t c : points) {
        if (c >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

}  // namespace fuzz_support
