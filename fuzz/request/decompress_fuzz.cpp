// Body decompression, bounded by a cap:
// - the output never grows past the cap, whatever the input;
// - any bytes, read as a stream of each coding, decompress to what zlib gives inflating them
//   on its own without a bound: all of it when that fits, else a front part of it;
// - bytes compressed here (gzip, zlib-wrapped and raw deflate) come back whole under a cap
//   that holds them, and as TooLarge with a front part under one that does not.
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz/support/fuzz_support.h"
#include "request/decompress.h"

namespace {

struct Inflated {
    std::string out;
    bool complete = false;
};

// Inflates everything zlib will, in one plain loop, stopping once `enough` bytes have come.
Inflated ReferenceInflate(const std::string& in, int windowBits, size_t enough)
{
    Inflated result;
    z_stream z{};
    if (inflateInit2(&z, windowBits) != Z_OK) fuzz_support::Fail("inflateInit2");
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    unsigned char area[4096];
    while (result.out.size() < enough) {
        z.next_out = area;
        z.avail_out = sizeof area;
        int code = inflate(&z, Z_NO_FLUSH);
        result.out.append(reinterpret_cast<char*>(area), sizeof area - z.avail_out);
        if (code == Z_STREAM_END) {
            result.complete = true;
            break;
        }
        if (code != Z_OK || (z.avail_out != 0 && z.avail_in == 0)) break;
    }
    inflateEnd(&z);
    return result;
}

std::string Compress(const std::string& in, int windowBits)
{
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        fuzz_support::Fail("deflateInit2");
    std::string out(deflateBound(&z, in.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) fuzz_support::Fail("deflate");
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    return out;
}

bool IsFrontOf(const std::string& part, const std::string& whole) { return whole.compare(0, part.size(), part) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const int mode = input.ConsumeIntegralInRange(0, 6);
    const size_t cap = input.ConsumeIntegralInRange<size_t>(0, 1 << 20);
    const std::string bytes = input.ConsumeRemainingBytesAsString();
    std::string out = "left over";

    if (mode >= 4) {
        // Compressed here: gzip, zlib-wrapped deflate, raw deflate.
        static constexpr int kWindowBits[] = {16 + MAX_WBITS, MAX_WBITS, -MAX_WBITS};
        const int windowBits = kWindowBits[mode - 4];
        const ContentCoding coding = windowBits > MAX_WBITS ? ContentCoding::Gzip : ContentCoding::Deflate;
        const DecompressStatus status = Decompress(coding, Compress(bytes, windowBits), cap, out);
        FUZZ_CHECK(out.size() <= cap);
        FUZZ_CHECK(status == (bytes.size() <= cap ? DecompressStatus::Ok : DecompressStatus::TooLarge));
        FUZZ_CHECK(status == DecompressStatus::Ok ? out == bytes : IsFrontOf(out, bytes));
        return 0;
    }

    const ContentCoding coding = static_cast<ContentCoding>(mode);  // Identity, Gzip, Deflate, Other
    const DecompressStatus status = Decompress(coding, bytes, cap, out);
    FUZZ_CHECK(out.size() <= cap);
    if (coding == ContentCoding::Identity || coding == ContentCoding::Other) {
        FUZZ_CHECK(status == (bytes.size() <= cap ? DecompressStatus::Ok : DecompressStatus::TooLarge));
        if (status == DecompressStatus::Ok) FUZZ_CHECK(out == bytes);
        return 0;
    }
    // Past the cap by one byte is enough to know a stream does not fit.
    std::vector<Inflated> readings;
    if (coding == ContentCoding::Gzip) {
        readings.push_back(ReferenceInflate(bytes, 16 + MAX_WBITS, cap + 1));
    } else {
        readings.push_back(ReferenceInflate(bytes, MAX_WBITS, cap + 1));
        readings.push_back(ReferenceInflate(bytes, -MAX_WBITS, cap + 1));
    }
    bool matched = false;
    for (const Inflated& reading : readings) {
        bool fits = reading.complete && reading.out.size() <= cap;
        if (status == DecompressStatus::Ok) matched = matched || (fits && out == reading.out);
        else matched = matched || IsFrontOf(out, reading.out);
    }
    FUZZ_CHECK(matched);
    if (coding == ContentCoding::Gzip) {
        const Inflated& reading = readings.front();
        FUZZ_CHECK((status == DecompressStatus::Ok) == (reading.complete && reading.out.size() <= cap));
        // Too large only when there is more than the cap; a corrupt stream may say either.
        if (status == DecompressStatus::TooLarge) FUZZ_CHECK(reading.out.size() > cap);
        if (reading.complete && reading.out.size() > cap) FUZZ_CHECK(status == DecompressStatus::TooLarge);
    }
    return 0;
}
