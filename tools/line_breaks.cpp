#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "tools/lead_bytes.h"
#include "tools/text_ops.h"

// The five rules, applied one after the other, come down to one walk over the text: every
// rule inserts behind its match, and what it inserts (CR and LF) is a character of its own,
// so the characters of the body stay where they were for the rules that follow. Rule 1
// breaks behind every comma; rules 4 and 5 then match each "}," and "]," once more and add
// a second break behind it. Rules 2 and 3 break behind the opening brackets.
namespace {

enum class Kind : unsigned char { Plain, Lead, Comma, Brace, Bracket, Closing };

using Kinds = std::array<Kind, 256>;

Kinds KindsOfBytes(const LeadByteTable& leads)
{
    Kinds kinds{};
    for (int byte = 0; byte < 256; ++byte) {
        if (leads.IsLead(static_cast<char>(byte))) kinds[byte] = Kind::Lead;
    }
    kinds[','] = Kind::Comma;
    kinds['{'] = Kind::Brace;
    kinds['['] = Kind::Bracket;
    kinds['}'] = Kind::Closing;
    kinds[']'] = Kind::Closing;
    return kinds;
}

// Calls sink(end, breakText) for every break, `end` being the position the break goes at.
template <typename Sink>
void WalkBreaks(std::string_view text, const Kinds& kinds, Sink&& sink)
{
    size_t closingEnd = std::string_view::npos;  // behind the last "}" or "]" that was a character
    for (size_t i = 0; i < text.size();) {
        switch (kinds[static_cast<unsigned char>(text[i++])]) {
        case Kind::Plain: break;
        case Kind::Lead: ++i; break;
        case Kind::Closing: closingEnd = i; break;
        case Kind::Comma: sink(i, closingEnd == i - 1 ? std::string_view("\r\n\r\n") : std::string_view("\r\n")); break;
        case Kind::Brace: sink(i, std::string_view("\r\n")); break;
        case Kind::Bracket: sink(i, std::string_view("\n\r")); break;
        }
    }
}

}  // namespace

void InsertLineBreaks(CString& text)
{
    const std::string_view source = text.str();
    const Kinds kinds = KindsOfBytes(LeadByteTable());
    size_t added = 0;
    WalkBreaks(source, kinds, [&](size_t, std::string_view lineBreak) { added += lineBreak.size(); });
    if (added == 0) return;
    // Counted first so that the result is written once, straight into a buffer of its size.
    std::string result(source.size() + added, '\0');
    char* out = result.data();
    size_t copied = 0;
    WalkBreaks(source, kinds, [&](size_t end, std::string_view lineBreak) {
        std::memcpy(out, source.data() + copied, end - copied);
        out += end - copied;
        std::memcpy(out, lineBreak.data(), lineBreak.size());
        out += lineBreak.size();
        copied = end;
    });
    std::memcpy(out, source.data() + copied, source.size() - copied);
    text.str() = std::move(result);
}
