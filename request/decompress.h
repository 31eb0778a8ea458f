#pragma once
// Undoing the content codings that the request advertises (gzip and deflate), bounded in size.
// Pure: bytes in, bytes out; nothing here touches a socket or the window.
#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>

enum class ContentCoding {
    Identity,  // no Content-Encoding, or "identity"
    Gzip,      // gzip, x-gzip
    Deflate,   // deflate: zlib-wrapped, or raw as some servers send it
    Other,     // a coding we did not ask for; the body is left as it came
};

// The coding named by a Content-Encoding value (ASCII case and blanks ignored).
ContentCoding CodingOf(std::string_view contentEncoding);

enum class DecompressStatus {
    Ok,
    Corrupt,     // not a valid stream
    Truncated,   // the stream stops before its end
    TooLarge,    // it expands past the cap
    OutOfMemory,
    Stopped,     // `stop` was set
};

// Decompresses `in` into `out` (replaced), which never grows past `cap` bytes. On anything but
// Ok, `out` holds what was decompressed before the stream failed; callers show `in` instead.
// Identity and Other copy `in`. A set `stop` (may be null), looked at between pieces of output,
// ends the work early: a bomb near the cap takes a while.
DecompressStatus Decompress(ContentCoding coding, std::string_view in, size_t cap, std::string& out,
                            const std::atomic<bool>* stop = nullptr);
