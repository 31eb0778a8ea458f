// The line-break search walks the text in the system's code page: under GBK a lead byte and
// the byte behind it are one character, under UTF-8 it is a plain byte search.
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/scoped_locale.h"
#include "tests/tools/thread_locale.h"
#include "tools/text_ops.h"

using testing_support::ScopedLocale;

namespace {

// One body and the bytes InsertLineBreaks must make of it under each code page; `what` is printed
// with a failing check. In the first case GBK pairs 0x81 with '[', so no break follows, while
// UTF-8 sees a plain '[' and adds "\n\r" behind it.
struct WalkCase {
    const char* what;
    std::string body;
    std::string underGbk;
    std::string underUtf8;
};

// Under GBK the sixth body's '}' is the trail byte of 0x81, so only the comma rule fires
// ("\x81},\r\n"). Under UTF-8 the "}," rule fires as well, after the comma rule, which gives two
// breaks.
const WalkCase kWalkCases[] = {
    {"trail byte \"[\"", "\x81[x", "\x81[x", "\x81[\n\rx"},
    {"trail byte \"{\"", "\xB0{x", "\xB0{x", "\xB0{\r\nx"},
    {"a bracket behind a whole character", "\x81[[", "\x81[[\n\r", "\x81[\n\r[\n\r"},
    {"UTF-8 character then comma", "\xE4\xB8\xAD,", "\xE4\xB8\xAD,", "\xE4\xB8\xAD,\r\n"},
    {"UTF-8 character, blank, comma", "\xE4\xB8\xAD ,", "\xE4\xB8\xAD ,\r\n", "\xE4\xB8\xAD ,\r\n"},
    {"closing brace as trail byte, then comma", "\x81},", "\x81},\r\n", "\x81},\r\n\r\n"},
    {"two lead bytes pair, the comma is free", "\x81\x81,", "\x81\x81,\r\n", "\x81\x81,\r\n"},
    {"a lead byte at the end stands alone", "a,\x81", "a,\r\n\x81", "a,\r\n\x81"},
    {"0x80 and 0xFF are no lead bytes in GBK", "\x80,\xFF[", "\x80,\r\n\xFF[\n\r", "\x80,\r\n\xFF[\n\r"},
};

// Runs InsertLineBreaks in place on a copy. The result depends on whichever locale is in force
// when it is called.
std::string Formatted(const std::string& body)
{
    CString text(body);
    InsertLineBreaks(text);
    return text.str();
}

// The five rules one after the other, as ReplaceAll applies them.
std::string FormattedRuleByRule(const std::string& body)
{
    // Order matters. The comma rule turns "}," into "},\r\n", and the later "}," rule then finds
    // that pair again and makes it "},\r\n\r\n", as the fixed table expects.
    CString text(body);
    ReplaceAll(text, ",", ",\r\n");
    ReplaceAll(text, "{", "{\r\n");
    ReplaceAll(text, "[", "[\n\r");
    ReplaceAll(text, "},", "},\r\n");
    ReplaceAll(text, "],", "],\r\n");
    return text.str();
}

std::string RandomBody(std::mt19937& random)
{
    // Puts the five rule characters next to ASCII filler and high bytes, so random bodies often
    // put a high byte in front of a bracket or comma. `sizeof - 2` keeps the terminating NUL out
    // of the picks.
    static const char kAlphabet[] = ",{[}]a \x81\xAD\xE4\xB8\xFF";
    std::uniform_int_distribution<size_t> length(0, 14), pick(0, sizeof kAlphabet - 2);
    // Lengths run from 0, so the empty body is covered too.
    std::string body(length(random), ' ');
    for (char& c : body) c = kAlphabet[pick(random)];
    return body;
}

}  // namespace

TEST(CharacterWalk, GbkPairsLeadAndTrailBytes)
{
    ScopedLocale gbk("zh_CN.GBK");
    for (const WalkCase& c : kWalkCases) EXPECT_EQ(Formatted(c.body), c.underGbk) << c.what;
}

TEST(CharacterWalk, Utf8IsAPlainByteSearch)
{
    ScopedLocale utf8("zh_CN.UTF-8");
    for (const WalkCase& c : kWalkCases) EXPECT_EQ(Formatted(c.body), c.underUtf8) << c.what;
}

TEST(CharacterWalk, FollowsTheProcessLocaleNotTheThreads)
{
    {
        ScopedLocale gbk("zh_CN.GBK");
        // The thread is given the other code page through uselocale, yet every result must still
        // match the process locale's column.
        ThreadLocale utf8("zh_CN.UTF-8");
        for (const WalkCase& c : kWalkCases) EXPECT_EQ(Formatted(c.body), c.underGbk) << c.what;
    }
    ScopedLocale utf8("zh_CN.UTF-8");
    ThreadLocale gbk("zh_CN.GBK");
    for (const WalkCase& c : kWalkCases) EXPECT_EQ(Formatted(c.body), c.underUtf8) << c.what;
}

TEST(CharacterWalk, InsertLineBreaksEqualsTheFiveRulesInOrder)
{
    for (const char* locale : {"zh_CN.GBK", "zh_CN.UTF-8"}) {
        ScopedLocale scoped(locale);
        // The seed is reset for each locale, so both locales check the same 20000 bodies.
        std::mt19937 random(20240601);
        for (int round = 0; round < 20000; ++round) {
            std::string body = RandomBody(random);
            // ASSERT stops at the first mismatch; the message gives the locale and the length, not
            // the raw bytes.
            ASSERT_EQ(Formatted(body), FormattedRuleByRule(body)) << locale << " body of " << body.size() << " bytes";
        }
    }
}
