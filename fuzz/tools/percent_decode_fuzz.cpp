// PercentDecode against the rule decoded a byte at a time and converted in one go through
// UTF-16, under the locale of TOLMIRA_FUZZ_LOCALE. The decoder works in pieces of 64 KiB; a
// flag in the input puts the text behind a run of filler so that escapes straddle a seam.
#include <cstdint>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz/support/fuzz_support.h"
#include "platform/text/codepage.h"
#include "tools/text_ops.h"

namespace {

int Hex(unsigned char ch)
{
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    return -1;
}

// Step by step as the rule says; a decoded NUL ends the text.
std::string ReferenceDecode(const std::string& text)
{
    std::string out;
    size_t length = text.size();
    for (size_t i = 0; i < length;) {
        auto at = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
        if (length >= 3 && i <= length - 3 && text[i] == '%' && Hex(at(i + 1)) >= 0 && Hex(at(i + 2)) >= 0) {
            out.push_back(static_cast<char>(Hex(at(i + 1)) * 16 + Hex(at(i + 2))));
            i += 3;
        } else {
            out.push_back(text[i]);
            i += 1;
        }
    }
    return out.substr(0, out.find('\0'));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_support::SetFuzzLocale();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    // One input in eight: the filler makes a run several hundred times slower.
    const bool atSeam = input.ConsumeIntegral<uint8_t>() % 8 == 0;
    const size_t behindSeam = input.ConsumeIntegralInRange<size_t>(0, 7);
    std::string text = input.ConsumeRemainingBytesAsString();
    text = text.substr(0, text.find('\0'));
    if (atSeam) text.insert(0, std::string(64 * 1024 - behindSeam, 'x'));

    CString decoded = PercentDecode(text.c_str());
    const std::string utf8 = ReferenceDecode(text);
    const std::string expected = WideToMultiByte(CP_THREAD_ACP, MultiByteToWide(CP_UTF8, utf8));
    FUZZ_CHECK(decoded.str() == expected);
    return 0;
}
