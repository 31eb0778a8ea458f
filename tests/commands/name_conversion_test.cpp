/*
 * Checks that AnsiToUtf8 and Utf8ToAnsi turn names both ways under a GBK and a UTF-8 locale, and
 * what Utf8ToAnsi writes for text the locale cannot hold.
 */
#include "commands/name_conversion.h"

#include <gtest/gtest.h>

#include "tests/support/scoped_locale.h"

using testing_support::ScopedLocale;

TEST(NameConversionTest, NamesCrossBetweenTheLocaleAndUtf8)
{
    // Under UTF-8 both forms are the same bytes; ASCII and the empty string must come through
    // unchanged.
    struct Case { const char* locale; std::string ansi, utf8; };
    const Case cases[] = {
        {"zh_CN.GBK", "\xD6\xB8\xC1\xEE" "1", "\xE6\x8C\x87\xE4\xBB\xA4" "1"},  // 指令1
        {"zh_CN.UTF-8", "\xE6\x8C\x87\xE4\xBB\xA4" "1", "\xE6\x8C\x87\xE4\xBB\xA4" "1"},
        {"zh_CN.GBK", "it's", "it's"},
        {"zh_CN.GBK", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale + (" " + c.utf8));
        ScopedLocale locale(c.locale);
        EXPECT_EQ(AnsiToUtf8(c.ansi).str(), c.utf8);
        EXPECT_EQ(Utf8ToAnsi(c.utf8).str(), c.ansi);
    }
}

TEST(NameConversionTest, WhatTheLocaleCannotHoldComesBackAsTheDefaultCharacter)
{
    ScopedLocale gbk("zh_CN.GBK");
    EXPECT_EQ(Utf8ToAnsi("x\xF0\x9F\x98\x80y").str(), "x?y") << "a character GBK lacks";
    EXPECT_EQ(Utf8ToAnsi("x\xFFy").str(), "x?y") << "an invalid UTF-8 byte";
    ScopedLocale utf8("zh_CN.UTF-8");
    // A locale that can hold U+FFFD gets its three bytes in place of the invalid byte, not '?'.
    EXPECT_EQ(Utf8ToAnsi("x\xFFy").str(), "x\xEF\xBF\xBDy") << "U+FFFD where the locale can hold it";
}
