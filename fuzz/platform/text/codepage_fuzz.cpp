// The code-page conversions, under the locale of TOLMIRA_FUZZ_LOCALE:
// - UTF-8 reads as a plain decoder reads it, every bad byte one U+FFFD;
// - the shortcuts from UTF-8 (copying ASCII runs, repairing UTF-8 in place), and the one
//   from the locale's code page into UTF-8, whole or read a piece at a time, give what the
//   way through UTF-16 gives;
// - well-formed text of the locale goes to UTF-16 and back unchanged, and so does UTF-16
//   without lone surrogates through UTF-8;
// - no character set yields more UTF-16 units than it had bytes.
#include <cstdint>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz/support/ansi_reference.h"
#include "fuzz/support/fuzz_support.h"
#include "fuzz/support/utf8_reference.h"
#include "platform/text/codepage.h"

using namespace fuzz_support;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetFuzzLocale();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    const std::u16string fromUtf8 = MultiByteToWide(CP_UTF8, bytes);
    FUZZ_CHECK(fromUtf8 == Utf16Of(Utf8CodePoints(bytes)));
    FUZZ_CHECK(ConvertCodePage(CP_UTF8, CP_ACP, bytes) == WideToMultiByte(CP_ACP, fromUtf8));
    FUZZ_CHECK(ConvertCodePage(CP_UTF8, CP_UTF8, bytes) == WideToMultiByte(CP_UTF8, fromUtf8));
    FUZZ_CHECK(ConvertCodePage(CP_UTF8, CP_THREAD_ACP, bytes) == WideToMultiByte(CP_THREAD_ACP, fromUtf8));
    // Back to UTF-8: the U+FFFD of every bad byte is written out, the rest is as it was.
    FUZZ_CHECK(MultiByteToWide(CP_UTF8, WideToMultiByte(CP_UTF8, fromUtf8)) == fromUtf8);

    const std::u16string fromAnsi = MultiByteToWide(CP_ACP, bytes);
    FUZZ_CHECK(fromAnsi.size() <= bytes.size());
    FUZZ_CHECK(ConvertCodePage(CP_ACP, CP_ACP, bytes) == WideToMultiByte(CP_ACP, fromAnsi));
    FUZZ_CHECK(ConvertCodePage(CP_ACP, CP_UTF8, bytes) == WideToMultiByte(CP_UTF8, fromAnsi));
    // Read a piece at a time, the same bytes as the whole converted at once.
    for (CodePage from : {CP_ACP, CP_UTF8}) {
        Utf8Reader reader(from, bytes, 1 + size % 7);
        std::string pieces;
        char buffer[5];
        while (size_t count = reader.read(buffer, 1 + size % sizeof buffer)) pieces.append(buffer, count);
        FUZZ_CHECK(pieces == ConvertCodePage(from, CP_UTF8, bytes));
    }
    if (IsValidAnsi(bytes)) FUZZ_CHECK(WideToMultiByte(CP_ACP, fromAnsi) == bytes);

    // The input as UTF-16 units, lone surrogates dropped.
    std::u16string units;
    for (size_t i = 0; i + 1 < size; i += 2) units.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
    std::u16string paired;
    for (size_t i = 0; i < units.size(); ++i) {
        char16_t unit = units[i];
        bool high = unit >= 0xD800 && unit < 0xDC00, low = unit >= 0xDC00 && unit < 0xE000;
        if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
            paired.push_back(unit);
            paired.push_back(units[++i]);
        } else if (!high && !low) {
            paired.push_back(unit);
        }
    }
    FUZZ_CHECK(MultiByteToWide(CP_UTF8, WideToMultiByte(CP_UTF8, paired)) == paired);
    return 0;
}
