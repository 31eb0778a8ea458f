/*
 * Maps a Content-Encoding value to a coding and undoes gzip or deflate with zlib into a string
 * that never grows past a caller's cap. Inflate drives one zlib stream. It grows its output block
 * by doubling, and once the block is full at the cap it probes for one more byte to tell an exact
 * fit from an overflow. Decompress picks the window bits, tries raw deflate when a zlib header
 * turns out to be false, and turns allocation failures into OutOfMemory. An optional stop flag is
 * read between bounded pieces of output.
 */
#include "request/decompress.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <new>

namespace {

// Largest piece handed to zlib at once: its counters are 32 bits wide.
constexpr size_t kZlibStep = size_t{1} << 30;
// The floor of the first output guess: 10 KB of input gets a 64 KB block and 100 KB gets 400 KB,
// unless the cap is smaller.
constexpr size_t kFirstRoom = 64 * 1024;

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

bool SameIgnoringCase(std::string_view a, const char* lower)
{
    std::string_view b(lower);
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char ch = a[i];
        // Folds ASCII letters only, so `lower` must already be lowercase to match.
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
        if (ch != b[i]) return false;
    }
    return true;
}

// A zlib stream starts with a header whose method is deflate and whose check bits hold;
// anything else is taken for raw deflate.
bool HasZlibHeader(std::string_view in)
{
    if (in.size() < 2) return false;
    unsigned cmf = static_cast<unsigned char>(in[0]), flg = static_cast<unsigned char>(in[1]);
    // A low nibble of 8 means deflate, a high nibble up to 7 is a valid window, and the two bytes
    // read as a big-endian number must be a multiple of 31: 0x78 0x9C gives 30876, which is 31 ×
    // 996.
    return (cmf & 0x0f) == 8 && (cmf >> 4) <= 7 && (cmf * 256 + flg) % 31 == 0;
}

class Inflater {
public:
    // Whether init succeeded decides whether the destructor ends the stream.
    explicit Inflater(int windowBits) { m_ok = inflateInit2(&m_stream, windowBits) == Z_OK; }
    ~Inflater()
    {
        if (m_ok) inflateEnd(&m_stream);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
    bool ok() const { return m_ok; }
    z_stream& stream() { return m_stream; }

private:
    z_stream m_stream{};
    bool m_ok = false;
};

// How much output is made between two looks at the stop flag.
constexpr size_t kStopCheckStep = 8u << 20;

DecompressStatus Inflate(std::string_view in, int windowBits, size_t cap, std::string& out,
                         const std::atomic<bool>* stop)
{
    Inflater inflater(windowBits);
    if (!inflater.ok()) return DecompressStatus::OutOfMemory;
    z_stream& z = inflater.stream();
    const unsigned char* next = reinterpret_cast<const unsigned char*>(in.data());
    size_t inLeft = in.size();
    size_t produced = 0;
    // A first guess at the size; the block grows by doubling, never past the cap.
    out.resize(std::min(cap, std::max(kFirstRoom, in.size() * 4)));
    for (;;) {
        if (stop && stop->load(std::memory_order_relaxed)) {
            out.resize(produced);
            return DecompressStatus::Stopped;
        }
        if (produced == out.size()) {
            if (out.size() >= cap) {
                // Full at the cap: one more byte would pass it, unless the stream ends here.
                unsigned char probe;
                z.next_out = &probe;
                z.avail_out = 1;
                z.next_in = const_cast<unsigned char*>(next);
                z.avail_in = static_cast<uInt>(std::min(inLeft, kZlibStep));
                int code = inflate(&z, Z_NO_FLUSH);
                // If the stream ends without writing the probe byte, the output fits exactly at
                // the cap and counts as Ok.
                if (code == Z_STREAM_END && z.avail_out == 1) break;
                out.resize(produced);
                // No room used and no way forward means the input ran out. A written probe byte,
                // or any other code, means the stream goes on past the cap.
                if (code == Z_BUF_ERROR && z.avail_out == 1) return DecompressStatus::Truncated;
                return code == Z_DATA_ERROR || code == Z_NEED_DICT ? DecompressStatus::Corrupt
                                                                   : DecompressStatus::TooLarge;
            }
            out.resize(std::min(cap, out.size() * 2));
        }
        z.next_in = const_cast<unsigned char*>(next);
        z.avail_in = static_cast<uInt>(std::min(inLeft, kZlibStep));
        z.next_out = reinterpret_cast<unsigned char*>(out.data() + produced);
        // With a stop flag, each call writes at most 8 MiB, so the flag is checked that often;
        // without one, only the zlib step limits the piece.
        z.avail_out = static_cast<uInt>(std::min(out.size() - produced, stop ? kStopCheckStep : kZlibStep));
        const uInt inBefore = z.avail_in, outBefore = z.avail_out;
        int code = inflate(&z, Z_NO_FLUSH);
        next += inBefore - z.avail_in;
        inLeft -= inBefore - z.avail_in;
        produced += outBefore - z.avail_out;
        if (code == Z_STREAM_END) break;
        if (code == Z_DATA_ERROR || code == Z_NEED_DICT || code == Z_STREAM_ERROR) {
            out.resize(produced);
            return DecompressStatus::Corrupt;
        }
        if (code == Z_MEM_ERROR) {
            out.resize(produced);
            return DecompressStatus::OutOfMemory;
        }
        // Z_BUF_ERROR or Z_OK without progress and nothing left to read: the stream stops short.
        if (inLeft == 0 && z.avail_out != 0 && code != Z_OK) {
            out.resize(produced);
            return DecompressStatus::Truncated;
        }
    }
    out.resize(produced);
    return DecompressStatus::Ok;
}

}  // namespace

ContentCoding CodingOf(std::string_view contentEncoding)
{
    std::string_view value = Trim(contentEncoding);
    if (value.empty() || SameIgnoringCase(value, "identity")) return ContentCoding::Identity;
    if (SameIgnoringCase(value, "gzip") || SameIgnoringCase(value, "x-gzip")) return ContentCoding::Gzip;
    if (SameIgnoringCase(value, "deflate")) return ContentCoding::Deflate;
    return ContentCoding::Other;
}

DecompressStatus Decompress(ContentCoding coding, std::string_view in, size_t cap, std::string& out,
                            const std::atomic<bool>* stop)
{
    try {
        out.clear();
        switch (coding) {
        // The window bits pick the wrapper zlib expects: 16 + MAX_WBITS for gzip, MAX_WBITS for
        // zlib and a negative value for raw deflate.
        case ContentCoding::Gzip: return Inflate(in, 16 + MAX_WBITS, cap, out, stop);
        case ContentCoding::Deflate: {
            if (!HasZlibHeader(in)) return Inflate(in, -MAX_WBITS, cap, out, stop);
            DecompressStatus status = Inflate(in, MAX_WBITS, cap, out, stop);
            // Raw data can begin with what looks like a zlib header by chance.
            if (status == DecompressStatus::Corrupt && Inflate(in, -MAX_WBITS, cap, out, stop) == DecompressStatus::Ok)
                return DecompressStatus::Ok;
            // Neither reading worked, so the zlib attempt runs again and `out` holds its partial
            // output, matching the status returned.
            if (status == DecompressStatus::Corrupt) Inflate(in, MAX_WBITS, cap, out, stop);
            return status;
        }
        case ContentCoding::Identity:
        case ContentCoding::Other:
            // Uncoded bodies are held to the same cap, but they are copied whole or not at all.
            if (in.size() > cap) return DecompressStatus::TooLarge;
            out.assign(in);
            return DecompressStatus::Ok;
        }
    } catch (const std::bad_alloc&) {
        // An allocation failure in resize or assign leaves `out` empty, not partial.
        out.clear();
        return DecompressStatus::OutOfMemory;
    }
    // Reached only for a value outside the enumerators.
    return DecompressStatus::Corrupt;
}
