#include "tools/utf8_pieces.h"

#include <string_view>

#include "platform/text/codepage.h"

namespace {

bool IsContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// UTF-8 resynchronises at every byte that is not a continuation byte: no sequence, valid or
// not, runs across one. Behind three continuation bytes no sequence can go on either.
size_t CutPoint(std::string_view utf8)
{
    for (size_t back = 1; back <= 3 && back <= utf8.size(); ++back) {
        if (!IsContinuationByte(utf8[utf8.size() - back])) return utf8.size() - back;
    }
    return utf8.size();
}

}  // namespace

bool AppendThreadAnsiPiece(std::string& out, std::string& utf8, bool last)
{
    size_t cut = last ? utf8.size() : CutPoint(utf8);
    if (cut == 0) return true;
    std::string converted = ConvertCodePage(CP_UTF8, CP_THREAD_ACP, std::string_view(utf8).substr(0, cut));
    utf8.erase(0, cut);
    // Every byte of UTF-8 gives at least one byte in any code page: nothing means failure.
    if (converted.empty()) return false;
    out += converted;
    return true;
}
