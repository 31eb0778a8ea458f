#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/scoped_locale.h"
#include "tools/text_ops.h"

using testing_support::ScopedLocale;

namespace {

const std::string kFffdUtf8 = "\xEF\xBF\xBD";

struct DecodeCase {
    const char* what;
    std::string text;
    std::string underGbk;
    std::optional<std::string> underUtf8;  // where the code page changes the result
};

const DecodeCase kCases[] = {
    {"a decoded NUL cuts the text", "ab%00cd%41", "ab", {}},
    {"a decoded NUL first", "%00abc", "", {}},
    {"a decoded byte is not examined again", "%2541", "%41", {}},
    {"twice escaped", "%252541", "%2541", {}},
    {"a lone percent, then an escape", "%%41", "%A", {}},
    {"percent at the end", "100%", "100%", {}},
    {"percent and one digit at the end", "ab%4", "ab%4", {}},
    {"percent alone", "%", "%", {}},
    {"the escape ends exactly at the end", "%41", "A", {}},
    {"lower-case hex", "a%2cb", "a,b", {}},
    {"upper-case hex", "a%2Cb", "a,b", {}},
    {"mixed case digits", "%e4%B8%aD", "\xD6\xD0", "\xE4\xB8\xAD"},
    {"not hex digits", "%G1%1g%-1", "%G1%1g%-1", {}},
    {"plus stays plus", "a+b%2B", "a+b+", {}},
    {"bytes >= 0x80 are no hex digits", "%\xB0\xB1", "%??", "%" + kFffdUtf8 + kFffdUtf8},
    {"a high byte as the second digit", "%4\xC1", "%4?", "%4" + kFffdUtf8},
    {"line breaks pass through", "a,\r\nb%0D%0A", "a,\r\nb\r\n", {}},
    {"a decoded invalid UTF-8 byte", "x%FFy", "x?y", "x" + kFffdUtf8 + "y"},
    {"empty", "", "", {}},
};

}  // namespace

TEST(PercentDecode, Details)
{
    for (const char* locale : {"zh_CN.GBK", "zh_CN.UTF-8"}) {
        ScopedLocale scoped(locale);
        bool gbk = std::string(locale) == "zh_CN.GBK";
        for (const DecodeCase& c : kCases) {
            std::string expected = gbk ? c.underGbk : c.underUtf8.value_or(c.underGbk);
            EXPECT_EQ(PercentDecode(c.text.c_str()).str(), expected) << locale << ": " << c.what;
        }
    }
}

TEST(PercentDecode, LongText)
{
    ScopedLocale gbk("zh_CN.GBK");
    std::string text, expected;
    for (int i = 0; i < 50000; ++i) {
        text += "k%3D%E4%B8%AD%2C%";
        expected += "k=\xD6\xD0,%";
    }
    EXPECT_EQ(PercentDecode(text.c_str()).str(), expected);
}
