/*
 * Checks text conversion between the ANSI code page of the process locale, UTF-8 and UTF-16, with
 * each locale set only for the life of a ScopedLocale. Fixed examples pin down the charset name,
 * round trips and how bad input is replaced. Utf8EdgeSamples then builds many byte strings, and
 * each is sent both through the direct ConvertCodePage path and through MultiByteToWide followed
 * by WideToMultiByte, and the two results must be equal. The last test reads the same conversion
 * through Utf8Reader a piece at a time and compares it with the conversion done at once.
 */
#include "platform/text/codepage.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/scoped_locale.h"

using testing_support::ScopedLocale;

namespace {
const std::string kZhongUtf8 = "\xE4\xB8\xAD";  // U+4E2D
// The same character as kZhongUtf8 in two GBK bytes; the first test shows the two forms convert
// into each other under a GBK locale.
const std::string kZhongGbk = "\xD6\xD0";
}

TEST(CodePageTest, AnsiFollowsTheProcessLocale)
{
    {
        // The inner braces end the GBK scope before the UTF-8 scope starts, so CP_ACP is resolved
        // again for the second locale.
        ScopedLocale gbk("zh_CN.GBK");
        EXPECT_EQ(CodePageCharset(CP_ACP), "GBK");
        EXPECT_EQ(ConvertCodePage(CP_UTF8, CP_ACP, kZhongUtf8), kZhongGbk);
        EXPECT_EQ(ConvertCodePage(CP_ACP, CP_UTF8, kZhongGbk), kZhongUtf8);
        EXPECT_EQ(MultiByteToWide(CP_ACP, kZhongGbk), u"\u4E2D");
    }
    ScopedLocale utf8("zh_CN.UTF-8");
    EXPECT_EQ(CodePageCharset(CP_ACP), "UTF-8");
    // Under a UTF-8 locale CP_ACP is UTF-8 itself, so the bytes come through unchanged.
    EXPECT_EQ(ConvertCodePage(CP_UTF8, CP_ACP, kZhongUtf8), kZhongUtf8);
}

TEST(CodePageTest, ConversionsAreLenient)
{
    ScopedLocale gbk("zh_CN.GBK");
    struct Case { const char* what; std::string input; std::u16string wide; std::string backToGbk; };
    // Each row goes UTF-8 to UTF-16 to GBK; U+FFFD has no GBK form, so each one becomes '?' on the
    // way back. The truncated row gives two U+FFFD, one for each leftover byte, not one for the
    // cut sequence.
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
    // A high surrogate with no low surrogate after it is not a character, so it is replaced like
    // the emoji above.
    EXPECT_EQ(WideToMultiByte(CP_ACP, std::u16string(u"x") + char16_t(0xD800) + u"y"), "x?y");
}

TEST(CodePageTest, GbkIntoUtf8)
{
    ScopedLocale gbk("zh_CN.GBK");
    const std::string kReplacement = "\xEF\xBF\xBD";
    struct Case { const char* what; std::string gbk; std::string utf8; };
    // Replacement follows GBK's own lead and trail rules. In "\x81\x40" the trail is an
    // ASCII-range byte and still belongs to the pair. A cut or badly followed lead gives one
    // U+FFFD and the next byte is kept, as in "\xD6\x7F". A NUL passes through because lengths are
    // counted, not found by a terminator.
    const Case cases[] = {
        {"a character between ASCII", "a" + kZhongGbk + "b", "a" + kZhongUtf8 + "b"},
        {"a trail byte in the ASCII range", "\x81\x40", "\xE4\xB8\x82"},
        {"a lead byte cut off at the end", "a\xD6", "a" + kReplacement},
        {"a byte GBK never uses is replaced alone", "\xFF" "a", kReplacement + "a"},
        {"a lead byte before one that cannot follow it", "\xD6" "\x7F", kReplacement + "\x7F"},
        {"NUL stays", std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Case& c : cases) EXPECT_EQ(ConvertCodePage(CP_ACP, CP_UTF8, c.gbk), c.utf8) << c.what;
}

namespace {

// Every one- and two-byte string, and longer ones built from bytes at the edges of the
// UTF-8 ranges, each also between ASCII letters.
std::vector<std::string> Utf8EdgeSamples()
{
    // Bytes at the ends of the ASCII range, the continuation range and its sub-ranges, plus sample
    // lead bytes, and bytes such as 0xC0 and 0xFF that UTF-8 never uses.
    const unsigned char edges[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC2, 0xE4, 0xF4, 0xFF};
    std::vector<std::string> samples;
    // All 256 one-byte strings and all 65536 two-byte strings.
    for (int a = 0; a < 256; ++a) {
        samples.push_back(std::string(1, static_cast<char>(a)));
        for (int b = 0; b < 256; ++b) samples.push_back({static_cast<char>(a), static_cast<char>(b)});
    }
    for (int lead = 0x80; lead < 0x100; ++lead) {
        for (unsigned char b : edges) {
            for (unsigned char c : edges) {
                std::string three{static_cast<char>(lead), static_cast<char>(b), static_cast<char>(c)};
                samples.push_back(three);
                // Only leads 0xF0 to 0xF7 also get a fourth byte from the edge list.
                if (lead < 0xF0 || lead > 0xF7) continue;
                for (unsigned char d : edges) samples.push_back(three + static_cast<char>(d));
            }
        }
    }
    // Worked count: 65792 one- and two-byte strings, 128×14×14 = 25088 three-byte strings and
    // 8×14×14×14 = 21952 four-byte strings, 112832 in all. Wrapping every seventh one adds 16119
    // more, with the wrapped copies taken only from the samples that existed before wrapping
    // began.
    const size_t count = samples.size();
    for (size_t i = 0; i < count; i += 7) samples.push_back("a" + samples[i] + "b");
    return samples;
}

}  // namespace

// The direct ways out of UTF-8 must give, byte for byte, what the way through UTF-16 gives.
TEST(CodePageTest, ShortcutsFromUtf8MatchTheWayThroughUtf16)
{
    const std::vector<std::string> samples = Utf8EdgeSamples();
    // Run under both a double-byte ANSI locale and one whose ANSI code page is UTF-8.
    for (const char* locale : {"zh_CN.GBK", "zh_CN.UTF-8"}) {
        ScopedLocale scoped(locale);
        int mismatches = 0;
        std::string all;
        for (const std::string& sample : samples) {
            all += sample;
            std::string direct = ConvertCodePage(CP_UTF8, CP_ACP, sample);
            if (direct == WideToMultiByte(CP_ACP, MultiByteToWide(CP_UTF8, sample))) continue;
            ADD_FAILURE() << locale << ": sample of " << sample.size() << " bytes starting with byte "
                          << static_cast<int>(static_cast<unsigned char>(sample[0]));
            // After ten mismatches the whole test returns, skipping any locale still to come and
            // the check on the joined string.
            if (++mismatches == 10) return;
        }
        // The joined string puts the samples side by side, so a lead byte ending one sample meets
        // the next sample's first bytes.
        EXPECT_EQ(ConvertCodePage(CP_UTF8, CP_ACP, all), WideToMultiByte(CP_ACP, MultiByteToWide(CP_UTF8, all))) << locale;
    }
}

// The direct way from GBK into UTF-8 must give, byte for byte, what the way through UTF-16 gives.
TEST(CodePageTest, ShortcutIntoUtf8MatchesTheWayThroughUtf16)
{
    ScopedLocale gbk("zh_CN.GBK");
    std::vector<std::string> samples = Utf8EdgeSamples();
    // GBK's own edges: lead bytes against the trail range's ends, cut and whole.
    for (int lead = 0x80; lead < 0x100; ++lead) {
        for (unsigned char trail : {0x3F, 0x40, 0x7E, 0x7F, 0x80, 0xA0, 0xFE, 0xFF}) {
            // Each lead meets a trail at the edge of the range, then a third byte that is a lead
            // cut off at the end. The next line puts the same pair between ASCII letters.
            samples.push_back({static_cast<char>(lead), static_cast<char>(trail), static_cast<char>(lead)});
            samples.push_back({'a', static_cast<char>(lead), static_cast<char>(trail), 'b'});
        }
    }
    int mismatches = 0;
    std::string all;
    for (const std::string& sample : samples) {
        all += sample;
        std::string direct = ConvertCodePage(CP_ACP, CP_UTF8, sample);
        if (direct == WideToMultiByte(CP_UTF8, MultiByteToWide(CP_ACP, sample))) continue;
        ADD_FAILURE() << "sample of " << sample.size() << " bytes starting with byte "
                      << static_cast<int>(static_cast<unsigned char>(sample[0]));
        if (++mismatches == 10) return;
    }
    EXPECT_EQ(ConvertCodePage(CP_ACP, CP_UTF8, all), WideToMultiByte(CP_UTF8, MultiByteToWide(CP_ACP, all)));
}

namespace {

std::string ReadAll(Utf8Reader& reader, size_t chunk)
{
    std::string out;
    std::vector<char> buffer(chunk);
    while (size_t count = reader.read(buffer.data(), buffer.size())) out.append(buffer.data(), count);
    return out;
}

}  // namespace

// Read a piece at a time, whatever the pieces' and the reads' sizes, the text comes out as
// the whole converted at once: no sequence is cut where a piece ends.
TEST(CodePageTest, PiecewiseUtf8MatchesTheWholeConversion)
{
    std::string all;
    for (const std::string& sample : Utf8EdgeSamples()) all += sample;
    // Mixes whole characters with a trail in the ASCII range, a bad lead, an unused byte and a
    // lead followed by a byte that cannot follow it: 12 bytes, doubled six times to 768.
    std::string gbkText = "a" + kZhongGbk + "\x81\x40" "b\xD6" "\xFF" "\xD6\x7F" + kZhongGbk;
    for (int i = 0; i < 6; ++i) gbkText += gbkText;
    struct Case { const char* locale; CodePage from; const std::string* text; };
    const Case cases[] = {
        {"zh_CN.GBK", CP_ACP, &gbkText},  {"zh_CN.GBK", CP_ACP, &all},
        {"zh_CN.UTF-8", CP_ACP, &all},    {"zh_CN.GBK", CP_UTF8, &all},
    };
    for (const Case& c : cases) {
        ScopedLocale scoped(c.locale);
        const std::string whole = ConvertCodePage(c.from, CP_UTF8, *c.text);
        // Keeps an empty result from trivially matching empty piecewise reads.
        ASSERT_FALSE(whole.empty());
        // Small input pieces cut multi-byte sequences at every possible point. The 65536-byte
        // piece is read back 5 bytes at a time, so the cut falls on the output side instead.
        for (size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{65536}}) {
            Utf8Reader reader(c.from, *c.text, piece);
            EXPECT_EQ(ReadAll(reader, piece == 65536 ? 5 : 4096), whole) << c.locale << ", pieces of " << piece;
        }
    }
    ScopedLocale gbk("zh_CN.GBK");
    Utf8Reader empty(CP_ACP, "");
    char byte;
    // A reader over empty input returns 0 on its first read.
    EXPECT_EQ(empty.read(&byte, 1), 0u);
}
