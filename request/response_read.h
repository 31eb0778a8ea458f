#pragma once
// Reading a response off the socket: the head up to its first empty line, then the body up to
// the end of the connection, with one idle limit for both, a byte cap for both together, and
// the watch's cancel flag looked at while waiting. Works on a blocking or non-blocking socket.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct ExchangeWatch;

// Finds the end of a response head in bytes that arrive in pieces. The head ends with the LF of
// the first line that holds nothing but CR bytes, or nothing at all: "\r\n\r\n", "\n\n", and an
// LF as the very first byte.
class HeadScanner {
public:
    static constexpr size_t kNotYet = static_cast<size_t>(-1);
    // How many of these bytes belong to the head, the LF that ends it included; kNotYet when
    // the head goes on past them.
    size_t Scan(const char* bytes, size_t size);

private:
    size_t m_lineLength = 0;  // bytes of the current line other than CR
};

// Why reading ended.
enum class ReadEnd {
    Closed,       // the server closed the connection
    IdleLimit,    // nothing arrived within the idle limit
    Cap,          // the response reached its byte cap
    Reset,        // a receive failed (the peer reset the connection, mostly)
    Cancelled,    // the watch was cancelled
    OutOfMemory,  // the body could not grow
};

struct ResponseLimits {
    std::chrono::milliseconds idle;  // longest wait for the next byte, head and body alike
    size_t bytes;                    // head and body together
};

struct ResponseRead {
    std::string head;       // as received, its final LF included; all bytes when no empty line came
    std::string body;       // every byte after the head
    size_t firstNul = std::string::npos;  // offset of the body's first NUL byte
    ReadEnd end = ReadEnd::Closed;
    int error = 0;          // errno of a failed receive
    uint64_t received = 0;  // head and body
};

ResponseRead ReadResponse(int fd, const ResponseLimits& limits, ExchangeWatch* watch);

// The value of the first header line called `name` (ASCII case ignored), blanks around it
// trimmed; empty when there is none. The status line is never taken for a header.
std::string_view FindHeader(std::string_view head, std::string_view name);
