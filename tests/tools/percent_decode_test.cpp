/*
 * Checks PercentDecode under GBK and UTF-8 process locales against a table of edge cases, then
 * against ReferenceDecode on long texts. ReferenceDecode copies each escape's byte into a zeroed
 * buffer and converts what stands before the first NUL with Utf8ToThreadAnsi. So a decoded NUL
 * ends the result, and invalid UTF-8 comes out as '?' under GBK or kFffdUtf8 under UTF-8. The long
 * texts slide awkward sequences across the 65536-byte mark, and a random 300 KiB text mixes
 * tokens, so that any split PercentDecode makes must still give the whole text's result.
 */
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/scoped_locale.h"
#include "tools/text_ops.h"

using testing_support::ScopedLocale;

namespace {

const std::string kFffdUtf8 = "\xEF\xBF\xBD";

// When underUtf8 is absent, the GBK column holds for both code pages.
struct DecodeCase {
    const char* what;
    std::string text;
    std::string underGbk;
    std::optional<std::string> underUtf8;  // where the code page changes the result
};

// In "%%41" the first '%' is followed by '%', which is no hex digit, so it stays literal. The
// "%41" behind it then decodes to 'A', giving "%A".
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

// The decoder written out plainly: a zeroed buffer, escapes decoded into it, then the
// conversion of what stands before its first NUL.
std::string ReferenceDecode(const std::string& text)
{
    auto hex = [](char c) { return std::string("0123456789ABCDEFabcdef").find(c) != std::string::npos && c != '\0'; };
    // Digits take the first branch. For letters, `| 0x20` lower-cases them: 'C' (0x43) becomes
    // 'c', giving 12.
    auto value = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    // The output is never longer than the input, so one extra zero always ends the C string. A
    // decoded %00 ends it earlier.
    std::vector<char> buffer(text.size() + 1, '\0');
    size_t out = 0;
    for (size_t i = 0; i < text.size();) {
        // `i + 3 <= size` demands both digits. In "ab%4" at i = 2 the bound fails, so '%' is
        // copied literally, then '4'.
        bool escape = i + 3 <= text.size() && text[i] == '%' && hex(text[i + 1]) && hex(text[i + 2]);
        buffer[out++] = escape ? static_cast<char>(value(text[i + 1]) * 16 + value(text[i + 2])) : text[i];
        i += escape ? 3 : 1;
    }
    // buffer.data() is read as a C string, so the conversion stops at the first NUL that was
    // written.
    return Utf8ToThreadAnsi(buffer.data()).str();
}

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

// Long texts are decoded and converted in pieces; whatever stands where one piece ends, the
// result is that of the whole.
TEST(PercentDecode, LongTextsDecodeAsAWhole)
{
    const std::string middles[] = {"%E4%B8%AD", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "%F0%9F%98%80", "%4", "%",
                                   "%%41", "\x80\x80\x80\x80\x80", "\xE4\xB8", "%00x", "\xFF"};
    for (const char* locale : {"zh_CN.GBK", "zh_CN.UTF-8"}) {
        ScopedLocale scoped(locale);
        // Each middle starts anywhere from 8 bytes before to 1 byte after offset 65536. The ending
        // "b," plus a three-byte UTF-8 character follows, so the comparison also covers what comes
        // after the middle.
        for (size_t lead = 64 * 1024 - 8; lead <= 64 * 1024 + 1; ++lead) {
            for (const std::string& middle : middles) {
                std::string text = std::string(lead, 'a') + middle + "b,\xE6\x96\x87";
                ASSERT_EQ(PercentDecode(text.c_str()).str(), ReferenceDecode(text)) << locale << " at " << lead << ": " << middle;
            }
        }
        // The seed is fixed, so the random text is the same in every run.
        std::mt19937 random(99);
        const std::string tokens[] = {"%E4", "%B8", "%AD", "%41", "%2c", "%", "%4", "%80", "\xE4\xB8\xAD", "\x80",
                                      "\xF0\x9F\x98\x80", "\xFF", "a", ",", "\r\n", "+"};
        std::uniform_int_distribution<size_t> pick(0, std::size(tokens) - 1);
        std::string text;
        while (text.size() < 300 * 1024) text += tokens[pick(random)];
        EXPECT_EQ(PercentDecode(text.c_str()).str(), ReferenceDecode(text)) << locale;
    }
}

TEST(PercentDecode, LongText)
{
    ScopedLocale gbk("zh_CN.GBK");
    std::string text, expected;
    // Each 18-byte unit decodes to 6 bytes. Its trailing '%' then meets the 'k' of the next unit,
    // or the end of the text, and stays literal.
    for (int i = 0; i < 50000; ++i) {
        text += "k%3D%E4%B8%AD%2C%";
        expected += "k=\xD6\xD0,%";
    }
    EXPECT_EQ(PercentDecode(text.c_str()).str(), expected);
}
