#pragma once
// The HTTP/1.0 client: one request per Request object, over a plain blocking IPv4 socket.
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "platform/text/CString.h"
#include "request/exchange_watch.h"

// What Exchange hands back. Each block is NUL-terminated, from the C heap, and released with
// free() by whoever receives it.
struct ExchangeResult {
    char* transcript;
    char* head;
    char* body;
    int32_t bodyLength;
};

// A growable byte block for the head and the body. Always at least one free byte behind
// `end`, for the NUL written when the block is handed over.
struct ByteBuffer {
    unsigned char* begin;
    unsigned char* end;
    uint32_t capacity;
};

// The waits of an exchange and what one response may take.
inline constexpr std::chrono::milliseconds kConnectLimit = std::chrono::seconds(10);
// Longest wait for the next byte of the response, head and body alike.
inline constexpr std::chrono::milliseconds kIdleLimit = std::chrono::seconds(30);
// Longest a send may go without a byte going out.
inline constexpr std::chrono::milliseconds kSendStallLimit = std::chrono::seconds(30);
// Head and body together; also the most a compressed body may expand to.
inline constexpr size_t kResponseCap = size_t{1} << 30;

// The limits in force. Process-wide so that tests can shorten them; the program keeps the
// defaults.
struct ExchangeLimits {
    std::chrono::milliseconds connectTimeout;
    std::chrono::milliseconds receiveTimeout;  // the idle limit
    size_t responseBytes;
    std::chrono::milliseconds sendTimeout;     // the send stall limit
};

inline constexpr ExchangeLimits kDefaultExchangeLimits{kConnectLimit, kIdleLimit, kResponseCap, kSendStallLimit};

class Request {
public:
    Request() = default;
    virtual ~Request() = default;

    // Sends the request and puts the transcript into postData, the head into responseHead and
    // the body into responseBody; on failure shows "获取失败" with the reason and changes none
    // of them. The exchange runs on a worker thread while the installed ExchangeWaiter waits.
    void Fetch(bool isPost, const char* url, CString& postData, CString& responseHead, CString& responseBody);

    // 0 on success, with `result` filled; 1 when nothing could be exchanged. A non-null postData
    // makes it a POST and must have a spare byte behind its postLength bytes.
    int Exchange(const char* url, const char* extraHeaders, char* postData, int postLength, ExchangeResult& result);

    static void ParseUrl(const char* url, char* scheme, int schemeCapacity, char* host, int hostCapacity,
                         char* path, int pathCapacity, int& port);
    static int IsHostChar(char ch);
    // IPv4 address in network byte order; 0 when the name does not resolve.
    static uint32_t ResolveHost(const char* name);

    static long SendText(int socket, const char* text);

    // false only when memory runs out; the buffer then keeps what it held.
    static bool InitBuffer(ByteBuffer& buffer);
    static bool GrowBuffer(ByteBuffer& buffer);
    static bool PushByte(ByteBuffer& buffer, unsigned char byte);
    static bool AppendBytes(ByteBuffer& buffer, const void* bytes, size_t count);

    static const ExchangeLimits& Limits();
    // Returns the limits that were in force.
    static ExchangeLimits SetLimits(const ExchangeLimits& limits);
};
