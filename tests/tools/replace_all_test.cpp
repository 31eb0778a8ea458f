/*
 * Checks ReplaceAll, which rewrites a CString in place. After a match the search goes on behind
 * the inserted text, matches do not overlap, an empty find changes nothing, and under GBK a match
 * may begin only on a character's first byte. The ASCII cases must give the same result under both
 * code pages. A 100000-unit text is also done in a single call.
 */
#include <string>

#include <gtest/gtest.h>

#include "tests/support/scoped_locale.h"
#include "tools/text_ops.h"

using testing_support::ScopedLocale;

namespace {

struct ReplaceCase {
    const char* what;
    std::string text;
    const char* find;
    const char* replaceWith;
    std::string expected;
};

std::string Replaced(const ReplaceCase& c)
{
    CString text(c.text);
    ReplaceAll(text, c.find, c.replaceWith);
    return text.str();
}

}  // namespace

TEST(ReplaceAll, SearchesOnBehindWhatItInserted)
{
    // In "},}," the replacement "},\r\n" contains the find itself, yet the search resumes behind
    // it, so each pair gets exactly one break.
    const ReplaceCase cases[] = {
        {"the insert holds the find text", "},},", "},", "},\r\n", "},\r\n},\r\n"},
        {"growing replacement", "aXa", "a", "aa", "aaXaa"},
        {"matches do not overlap", "aaa", "aa", "b", "ba"},
        {"deletion", "a,b,,c", ",", "", "abc"},
        {"no match leaves the text", "abc", "x", "y", "abc"},
        {"empty text", "", ",", ",\r\n", ""},
        {"match at both ends", ",a,", ",", ";", ";a;"},
        {"empty find changes nothing", "abc", "", "x", "abc"},
    };
    for (const char* locale : {"zh_CN.GBK", "zh_CN.UTF-8"}) {
        ScopedLocale scoped(locale);
        for (const ReplaceCase& c : cases) EXPECT_EQ(Replaced(c), c.expected) << locale << ": " << c.what;
    }
}

TEST(ReplaceAll, GbkMatchesBeginOnlyAtACharactersFirstByte)
{
    ScopedLocale gbk("zh_CN.GBK");
    // In the second case 0x81 pairs with 0xD6, so the find's bytes at offset 1 begin on a trail
    // byte and are left alone. In the third case '}' after 0x81 is a trail byte, so only the later
    // "}," matches.
    const ReplaceCase cases[] = {
        {"a double-byte find", "\xD6\xD0x\xD6\xD0", "\xD6\xD0", "Z", "ZxZ"},
        {"the find's bytes straddle two characters", "\x81\xD6\xD0\x40", "\xD6\xD0", "Z", "\x81\xD6\xD0\x40"},
        {"a trail byte that looks like the find", "\x81}},", "},", "};", "\x81}};"},
    };
    for (const ReplaceCase& c : cases) EXPECT_EQ(Replaced(c), c.expected) << c.what;
}

TEST(ReplaceAll, LongTextInOnePass)
{
    ScopedLocale gbk("zh_CN.GBK");
    std::string unit = "\xD6\xD0},";
    std::string text, expected;
    // A double-byte character stands before every "}," so the search must step by characters
    // across the whole 400000-byte text.
    for (int i = 0; i < 100000; ++i) {
        text += unit;
        expected += "\xD6\xD0},\r\n";
    }
    CString replaced(text);
    ReplaceAll(replaced, "},", "},\r\n");
    EXPECT_EQ(replaced.str(), expected);
}
