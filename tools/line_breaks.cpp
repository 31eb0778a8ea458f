#include <cstring>
#include <string>
#include <string_view>

#include "platform/text/lead_bytes.h"
#include "tools/byte_scan.h"
#include "tools/text_ops.h"

// The five rules, applied one after the other, come down to one walk over the text: every
// rule inserts behind its match, and what it inserts (CR and LF) is a character of its own,
// so the characters of the body stay where they were for the rules that follow. Rule 1
// breaks behind every comma; rules 4 and 5 then match each "}," and "]," once more and add
// a second break behind it. Rules 2 and 3 break behind the opening brackets.
namespace {

constexpr std::string_view kBreak = "\r\n";
constexpr std::string_view kEmptyLine = "\r\n\r\n";
constexpr std::string_view kBracketBreak = "\n\r";

bool IsClosingBracket(char c) { return c == '}' || c == ']'; }

// Calls sink(end, lineBreak) for every break, `end` being the position it goes in at. In a
// double-byte code page every byte from 0x80 up is looked at, to pair lead and trail bytes.
template <typename Sink>
void WalkBreaks(std::string_view text, const LeadByteTable& leads, Sink&& sink)
{
    size_t pairEnd = std::string_view::npos;  // behind the last lead byte and its trail byte
    byte_scan::ForEachOf<',', '{', '['>(text, leads.Any(), [&](size_t at) {
        char c = text[at];
        if (leads.IsLead(c)) {
            pairEnd = at + leads.CharLength(text, at);
            return pairEnd;
        }
        if (c == ',') {
            bool closing = at >= 1 && IsClosingBracket(text[at - 1]) && pairEnd != at;
            sink(at + 1, closing ? kEmptyLine : kBreak);
        } else if (c == '{') {
            sink(at + 1, kBreak);
        } else if (c == '[') {
            sink(at + 1, kBracketBreak);
        }
        return at + 1;
    });
}

}  // namespace

void InsertLineBreaks(CString& text)
{
    const std::string_view source = text.str();
    const LeadByteTable leads;
    size_t added = 0;
    WalkBreaks(source, leads, [&](size_t, std::string_view lineBreak) { added += lineBreak.size(); });
    if (added == 0) return;
    // Counted first so that the result is written once, straight into a buffer of its size.
    std::string result(source.size() + added, '\0');
    char* out = result.data();
    size_t copied = 0;
    WalkBreaks(source, leads, [&](size_t end, std::string_view lineBreak) {
        std::memcpy(out, source.data() + copied, end - copied);
        out += end - copied;
        std::memcpy(out, lineBreak.data(), lineBreak.size());
        out += lineBreak.size();
        copied = end;
    });
    std::memcpy(out, source.data() + copied, source.size() - copied);
    text.str() = std::move(result);
}
