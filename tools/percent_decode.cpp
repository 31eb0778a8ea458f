#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "tools/byte_scan.h"
#include "tools/text_ops.h"
#include "tools/utf8_pieces.h"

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

constexpr size_t kPieceSize = 64 * 1024;

// Decodes text[from, to) onto the end of `out`, an escape that starts before `to` whole.
// Returns where decoding stopped: `to` or up to two bytes behind it, or the end of the text
// at a decoded NUL, which ends the text as it would end the buffer handed to the conversion.
size_t DecodePiece(std::string_view text, size_t from, size_t to, std::string& out)
{
    const size_t base = out.size();
    out.resize(base + (to - from) + 2);
    char* written = out.data() + base;
    size_t copied = from;
    auto copyUpTo = [&](size_t end) {
        std::memcpy(written, text.data() + copied, end - copied);
        written += end - copied;
        copied = end;
    };
    byte_scan::ForEachOf<'%'>(text.substr(from, to - from), false, [&](size_t offset) {
        copyUpTo(from + offset);
        int value = EscapeValue(text, copied);
        if (value == 0) copied = text.size();
        else *written++ = value < 0 ? '%' : static_cast<char>(value);
        copied += value == 0 ? 0 : value < 0 ? 1 : 3;
        return copied - from;
    });
    if (copied < to) copyUpTo(to);
    out.resize(static_cast<size_t>(written - out.data()));
    return copied;
}

}  // namespace

// Decoded a piece at a time and converted behind it, so that the decoded text never needs a
// buffer as large as the body beside the result.
CString PercentDecode(const char* text)
{
    const std::string_view encoded = text ? text : "";
    std::string result, decoded;
    result.reserve(encoded.size());
    for (size_t at = 0; at < encoded.size();) {
        at = DecodePiece(encoded, at, std::min(encoded.size(), at + kPieceSize), decoded);
        if (!AppendThreadAnsiPiece(result, decoded, at >= encoded.size())) return {};
    }
    return CString(std::move(result));
}
