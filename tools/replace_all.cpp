#include <string>
#include <string_view>

#include "platform/text/lead_bytes.h"
#include "tools/text_ops.h"

namespace {

// First occurrence of `find` at or behind `from` that begins at the first byte of a character.
size_t NextMatch(std::string_view text, std::string_view find, size_t from, const LeadByteTable& leads)
{
    if (!leads.Any()) return text.find(find, from);
    for (size_t i = from; i + find.size() <= text.size(); i += leads.CharLength(text, i)) {
        if (text[i] == find[0] && text.compare(i, find.size(), find) == 0) return i;
    }
    return std::string_view::npos;
}

}  // namespace

void ReplaceAll(CString& text, const char* find, const char* replaceWith)
{
    if (!find || !*find) return;
    const std::string_view source = text.str();
    const std::string_view needle = find;
    const std::string_view replacement = replaceWith ? replaceWith : "";
    const LeadByteTable leads;
    size_t match = NextMatch(source, needle, 0, leads);
    if (match == std::string_view::npos) return;
    // Built in one pass into a new buffer: inserting in place would be quadratic.
    std::string result;
    result.reserve(source.size() + source.size() / 8);
    size_t copied = 0;
    while (match != std::string_view::npos) {
        result.append(source.substr(copied, match - copied)).append(replacement);
        copied = match + needle.size();
        match = NextMatch(source, needle, copied, leads);
    }
    result.append(source.substr(copied));
    text.str() = std::move(result);
}
