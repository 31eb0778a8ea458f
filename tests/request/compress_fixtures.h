#pragma once
// Compressed bodies for the decompression tests, made with zlib as servers make them.
#include <zlib.h>

#include <string>

namespace request_testing {

// windowBits as deflateInit2 takes them: 15 zlib, -15 raw deflate, 31 gzip.
inline std::string Compressed(const std::string& plain, int windowBits)
{
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, plain.size()) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    z.avail_in = static_cast<uInt>(plain.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}
inline std::string Gzipped(const std::string& plain) { return Compressed(plain, 31); }
inline std::string ZlibDeflated(const std::string& plain) { return Compressed(plain, 15); }
inline std::string RawDeflated(const std::string& plain) { return Compressed(plain, -15); }

}  // namespace request_testing
