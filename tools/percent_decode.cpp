#include <array>
#include <string>
#include <string_view>

#include "tools/text_ops.h"

namespace {

constexpr std::array<signed char, 256> kHexValues = [] {
    std::array<signed char, 256> values{};
    values.fill(-1);
    for (int digit = 0; digit < 10; ++digit) values['0' + digit] = static_cast<signed char>(digit);
    for (int letter = 0; letter < 6; ++letter) {
        values['A' + letter] = static_cast<signed char>(10 + letter);
        values['a' + letter] = static_cast<signed char>(10 + letter);
    }
    return values;
}();

int HexValue(char byte) { return kHexValues[static_cast<unsigned char>(byte)]; }

// The value of the escape at `percent`, or -1 where no two hex digits follow inside the text.
int EscapeValue(std::string_view text, size_t percent)
{
    if (percent + 2 >= text.size()) return -1;
    int high = HexValue(text[percent + 1]);
    int low = HexValue(text[percent + 2]);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

// Stops at a decoded NUL: it ends the text for the conversion, so nothing behind it counts.
std::string DecodeEscapes(std::string_view text)
{
    std::string decoded;
    decoded.reserve(text.size());
    size_t i = 0;
    for (size_t percent = text.find('%'); percent != std::string_view::npos; percent = text.find('%', i)) {
        decoded.append(text.substr(i, percent - i));
        int value = EscapeValue(text, percent);
        if (value == 0) return decoded;
        decoded.push_back(value < 0 ? '%' : static_cast<char>(value));
        i = percent + (value < 0 ? 1 : 3);
    }
    decoded.append(text.substr(i));
    return decoded;
}

}  // namespace

CString PercentDecode(const char* text)
{
    std::string decoded = DecodeEscapes(text ? text : "");
    return Utf8ToThreadAnsi(decoded.c_str());
}
