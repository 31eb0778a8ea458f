#pragma once
// One exchange as Fetch runs it: connect, send, read, with the reason when it fails and the
// notice when the response may be incomplete. Exchange and Fetch are both built on it.
#include <chrono>
#include <cstddef>
#include <string>

#include "request/exchange_watch.h"
#include "request/response_read.h"


enum class ExchangeFailure {
    None,
    Scheme,          // not http
    Port,            // outside 0..65535
    NoHost,          // the URL names no host
    Resolve,         // the name did not resolve
    NoSocket,
    Refused,
    ConnectTimeout,
    ConnectFailed,   // unreachable and the like
    SendStalled,
    SendFailed,      // reset or otherwise refused while sending
    NothingReceived, // the idle limit passed before the first byte
    ReceiveFailed,   // the connection failed before the first byte
    Cancelled,
    OutOfMemory,
};

struct ExchangeRun {
    ExchangeFailure failure = ExchangeFailure::None;
    std::string reason;      // locale text, when it failed
    std::string notice;      // locale text, when it succeeded but the response may be incomplete
    std::string transcript;  // the request as it went out (on success: all of it)
    ResponseRead response;
};

// postData is read only; isPost with postLength 0 is a POST without a body.
ExchangeRun RunExchange(const char* url, const char* extraHeaders, const char* postData, size_t postLength,
                        bool isPost, ExchangeWatch* watch);

// What SetExchangeWaiter and SetFetchObserver installed; null when nothing.
ExchangeWaiter CurrentExchangeWaiter();
FetchObserver CurrentFetchObserver();

// The locale texts of the reasons and notices.
namespace exchange_text {
std::string Seconds(std::chrono::milliseconds span);
std::string Scheme(const std::string& scheme);
std::string Port(int port);
std::string NoHost();
std::string Resolve(const std::string& host);
std::string NoSocket();
std::string Refused(const std::string& hostPort);
std::string ConnectTimeout(const std::string& hostPort, std::chrono::milliseconds limit);
std::string ConnectFailed(const std::string& hostPort, int error);
std::string SendStalled(std::chrono::milliseconds limit, uint64_t sent, uint64_t total);
std::string SendFailed(int error, uint64_t sent, uint64_t total);
std::string NothingReceived(std::chrono::milliseconds limit);
std::string ReceiveFailed(int error);
std::string Cancelled();
std::string OutOfMemory();
// Notices on a response that arrived in part.
std::string CutByIdleLimit(std::chrono::milliseconds limit);
std::string CutByCap(size_t cap);
std::string CutByFailure(int error);
std::string CutByMemory();
std::string ClosedWithoutData();
// Notice on a body that the head says is compressed but that does not decompress.
std::string NotDecompressed(const std::string& coding, int status, size_t cap);
}  // namespace exchange_text
