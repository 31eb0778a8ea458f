// What Format and Decode make of a body: InsertLineBreaks, and for Decode PercentDecode behind it.
#include <cstdio>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/scoped_locale.h"
#include "tools/text_ops.h"

using testing_support::ScopedLocale;

namespace {

// Format applies InsertLineBreaks only. Decode applies InsertLineBreaks first and then
// PercentDecode (see Apply).
enum class Tool { Format, Decode };

struct Row {
    Tool tool;
    std::string body;
    std::string underGbk;
    std::optional<std::string> underUtf8;  // where the code page changes the result
};

// "%2541" decodes "%25" to '%' and keeps "41", giving "%41". In "a,b%2Cc" the breaks are inserted
// before decoding, so the decoded comma gets no break.
const Row kRows[] = {
    {Tool::Format, "a,b", "a,\r\nb", {}},
    {Tool::Format, "},", "},\r\n\r\n", {}},
    {Tool::Format, "],", "],\r\n\r\n", {}},
    {Tool::Format, "[1]", "[\n\r1]", {}},
    {Tool::Format, "{}", "{\r\n}", {}},
    {Tool::Format, "a,,b", "a,\r\n,\r\nb", {}},
    {Tool::Format, "},{", "},\r\n\r\n{\r\n", {}},
    {Tool::Format, "}],", "}],\r\n\r\n", {}},
    {Tool::Format, "{a:[1,2],b:{c:3}}", "{\r\na:[\n\r1,\r\n2],\r\n\r\nb:{\r\nc:3}}", {}},
    {Tool::Format, "", "", {}},
    {Tool::Decode, "a%20b", "a b", {}},
    {Tool::Decode, "a%41BC", "aABC", {}},
    {Tool::Decode, "x%41", "xA", {}},
    {Tool::Decode, "ab%4", "ab%4", {}},
    {Tool::Decode, "100%", "100%", {}},
    {Tool::Decode, "%zz", "%zz", {}},
    {Tool::Decode, "%%41", "%A", {}},
    {Tool::Decode, "%2541", "%41", {}},
    {Tool::Decode, "a+b", "a+b", {}},
    {Tool::Decode, "a,b%2Cc", "a,\r\nb,c", {}},
    {Tool::Decode, "ab%00cd", "ab", {}},
    {Tool::Decode, "%E4%B8%AD", "\xD6\xD0", "\xE4\xB8\xAD"},
    {Tool::Decode, "\xE4\xB8\xAD", "\xD6\xD0", "\xE4\xB8\xAD"},
    {Tool::Decode, "", "", {}},
    // A body already in GBK is read as UTF-8 regardless; its ASCII part and breaks survive.
    {Tool::Decode, "\xD6\xD0,x", "??,\r\nx", "\xEF\xBF\xBD\xEF\xBF\xBD,\r\nx"},
};

// The order is fixed: line breaks go in before decoding, so escaped commas and brackets are never
// broken.
std::string Apply(const Row& row)
{
    CString text(row.body);
    InsertLineBreaks(text);
    if (row.tool == Tool::Decode) text = PercentDecode(text);
    return text.str();
}

// Keeps printable ASCII as it is and writes every other byte as \xNN. CR, LF and high bytes stay
// readable in failure messages. Eight bytes hold "\xFF" and its NUL.
std::string Shown(const std::string& bytes)
{
    std::string shown;
    for (unsigned char c : bytes) {
        char hex[8];
        std::snprintf(hex, sizeof hex, c >= 0x20 && c < 0x7F ? "%c" : "\\x%02X", c);
        shown += hex;
    }
    return shown;
}

}  // namespace

TEST(FormatDecodeTable, UnderGbk)
{
    ScopedLocale gbk("zh_CN.GBK");
    for (const Row& row : kRows) {
        EXPECT_EQ(Shown(Apply(row)), Shown(row.underGbk)) << "body " << Shown(row.body);
    }
}

TEST(FormatDecodeTable, UnderUtf8)
{
    ScopedLocale utf8("zh_CN.UTF-8");
    for (const Row& row : kRows) {
        EXPECT_EQ(Shown(Apply(row)), Shown(row.underUtf8.value_or(row.underGbk))) << "body " << Shown(row.body);
    }
}
