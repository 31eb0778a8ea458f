/*
 * Tests Utf8ToThreadAnsi, which converts UTF-8 text to the code page of the calling thread's
 * locale. The process locale is set with ScopedLocale and overridden per thread with ThreadLocale,
 * and the expected results follow the thread. Invalid, truncated, surrogate and overlong bytes,
 * and characters GBK cannot hold, become '?' under GBK or kFffdUtf8 under UTF-8. A null pointer
 * gives an empty result.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/scoped_locale.h"
#include "tests/tools/thread_locale.h"
#include "tools/text_ops.h"

using testing_support::ScopedLocale;

namespace {

const std::string kZhongUtf8 = "\xE4\xB8\xAD";  // U+4E2D
const std::string kZhongGbk = "\xD6\xD0";
const std::string kWenUtf8 = "\xE6\x96\x87";  // U+6587
const std::string kWenGbk = "\xCE\xC4";
const std::string kFffdUtf8 = "\xEF\xBF\xBD";

std::string Converted(const std::string& utf8) { return Utf8ToThreadAnsi(utf8.c_str()).str(); }

}  // namespace

TEST(Utf8ToThreadAnsi, TheThreadsLocaleDecidesTheTarget)
{
    {
        ScopedLocale processUtf8("zh_CN.UTF-8");
        ThreadLocale threadGbk("zh_CN.GBK");
        // The process is UTF-8 but the thread is GBK, and GBK output is expected.
        EXPECT_EQ(Converted("a" + kZhongUtf8), "a" + kZhongGbk);
    }
    ScopedLocale processGbk("zh_CN.GBK");
    EXPECT_EQ(Converted("a" + kZhongUtf8), "a" + kZhongGbk);
    // The process is now GBK and the thread is set to UTF-8, so the text must pass through
    // unchanged.
    ThreadLocale threadUtf8("zh_CN.UTF-8");
    EXPECT_EQ(Converted("a" + kZhongUtf8), "a" + kZhongUtf8);
}

TEST(Utf8ToThreadAnsi, InvalidAndUnrepresentableText)
{
    struct Case {
        const char* what;
        std::string utf8;
        std::string underGbk;
        std::string underUtf8;
    };
    const Case cases[] = {
        {"an invalid byte", "a\xFF" "b", "a?b", "a" + kFffdUtf8 + "b"},
        {"a truncated sequence", "a\xE4\xB8", "a??", "a" + kFffdUtf8 + kFffdUtf8},
        {"a truncated sequence before ASCII", "\xE4\xB8" "a", "??a", kFffdUtf8 + kFffdUtf8 + "a"},
        {"an encoded surrogate", "\xED\xA0\x80", "???", kFffdUtf8 + kFffdUtf8 + kFffdUtf8},
        {"an overlong form", "\xC0\xAF", "??", kFffdUtf8 + kFffdUtf8},
        {"a character GBK lacks", "x\xF0\x9F\x98\x80y", "x?y", "x\xF0\x9F\x98\x80y"},
        {"Chinese text", kZhongUtf8 + kWenUtf8 + kZhongUtf8 + kWenUtf8, kZhongGbk + kWenGbk + kZhongGbk + kWenGbk,
         kZhongUtf8 + kWenUtf8 + kZhongUtf8 + kWenUtf8},
        {"empty", "", "", ""},
    };
    for (const char* locale : {"zh_CN.GBK", "zh_CN.UTF-8"}) {
        ScopedLocale scoped(locale);
        bool gbk = std::string(locale) == "zh_CN.GBK";
        for (const Case& c : cases) EXPECT_EQ(Converted(c.utf8), gbk ? c.underGbk : c.underUtf8) << locale << ": " << c.what;
    }
    EXPECT_TRUE(Utf8ToThreadAnsi(nullptr).IsEmpty());
}

TEST(Utf8ToThreadAnsi, LongRunsOfChineseText)
{
    std::string utf8, gbk;
    for (int i = 0; i < 30000; ++i) {
        utf8 += kZhongUtf8;
        gbk += kZhongGbk;
    }
    // Ends 90000 valid bytes with an ASCII byte and then one invalid byte, so the error comes
    // after a long run.
    utf8 += "x\xFF";
    {
        ScopedLocale scoped("zh_CN.GBK");
        EXPECT_EQ(Converted(utf8), gbk + "x?");
    }
    ScopedLocale scoped("zh_CN.UTF-8");
    // Under UTF-8 the valid part passes through unchanged; only the final 0xFF becomes kFffdUtf8.
    EXPECT_EQ(Converted(utf8), utf8.substr(0, utf8.size() - 1) + kFffdUtf8);
}
