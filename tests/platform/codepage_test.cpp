#include "platform/codepage.h"

#include <gtest/gtest.h>

#include "tests/support/scoped_locale.h"

using testing_support::ScopedLocale;

namespace {
const std::string kZhongUtf8 = "\xE4\xB8\xAD";  // U+4E2D
const std::string kZhongGbk = "\xD6\xD0";
}

TEST(CodePageTest, AnsiFollowsTheProcessLocale)
{
    {
        ScopedLocale gbk("zh_CN.GBK");
        EXPECT_EQ(CodePageCharset(CP_ACP), "GBK");
        EXPECT_EQ(ConvertCodePage(CP_UTF8, CP_ACP, kZhongUtf8), kZhongGbk);
        EXPECT_EQ(ConvertCodePage(CP_ACP, CP_UTF8, kZhongGbk), kZhongUtf8);
        EXPECT_EQ(MultiByteToWide(CP_ACP, kZhongGbk), u"\u4E2D");
    }
    ScopedLocale utf8("zh_CN.UTF-8");
    EXPECT_EQ(CodePageCharset(CP_ACP), "UTF-8");
    EXPECT_EQ(ConvertCodePage(CP_UTF8, CP_ACP, kZhongUtf8), kZhongUtf8);
}

TEST(CodePageTest, ConversionsAreLenient)
{
    ScopedLocale gbk("zh_CN.GBK");
    struct Case { const char* what; std::string input; std::u16string wide; std::string backToGbk; };
    const Case cases[] = {
        {"invalid UTF-8 byte becomes U+FFFD, the rest survives", "a\xFF" "b", u"a\uFFFD" "b", "a?b"},
        {"truncated sequence at the end", "a\xE4\xB8", u"a\uFFFD\uFFFD", "a??"},
        {"empty", "", u"", ""},
        {"plain ASCII", "k1=v1&k2=v2", u"k1=v1&k2=v2", "k1=v1&k2=v2"},
    };
    for (const Case& c : cases) {
        std::u16string wide = MultiByteToWide(CP_UTF8, c.input);
        EXPECT_EQ(wide, c.wide) << c.what;
        EXPECT_EQ(WideToMultiByte(CP_ACP, wide), c.backToGbk) << c.what;
    }
    // A character GBK lacks, and a lone surrogate, come out as the default character.
    EXPECT_EQ(WideToMultiByte(CP_ACP, u"x\U0001F600y"), "x?y");
    EXPECT_EQ(WideToMultiByte(CP_ACP, std::u16string(u"x") + char16_t(0xD800) + u"y"), "x?y");
}

TEST(CodePageTest, CharacterWalkPairsGbkLeadAndTrailBytes)
{
    ScopedLocale gbk("zh_CN.GBK");
    const std::string text = "\x81[" "a\xFF";  // lead byte + "[" is one character; 0xFF is invalid
    EXPECT_EQ(AnsiCharLength(text.data(), text.size()), 2u);
    EXPECT_EQ(AnsiCharLength(text.data() + 2, 2), 1u);
    EXPECT_EQ(AnsiCharLength(text.data() + 3, 1), 1u);
    EXPECT_EQ(AnsiCharLength(text.data(), 1), 1u) << "a lead byte at the very end stands alone";
}
