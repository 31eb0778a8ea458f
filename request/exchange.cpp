#include "request/request.h"

#include <cstring>
#include <string>
#include <vector>

#include "request/heap_block.h"
#include "request/response_read.h"
#include "request/send_request.h"
#include "request/socket.h"

namespace {

constexpr int kSchemeCapacity = 20;
constexpr int kHostCapacity = 256;

HeapBlock CopyToHeap(const std::string& text)
{
    HeapBlock copy(static_cast<char*>(std::malloc(text.size() + 1)));
    if (copy) std::memcpy(copy.get(), text.c_str(), text.size() + 1);
    return copy;
}

}  // namespace

int Request::Exchange(const char* url, const char* extraHeaders, char* postData, int postLength,
                      ExchangeResult& result)
{
    char scheme[kSchemeCapacity];
    char host[kHostCapacity];
    // The path is kept whole, however long: room for all of the URL.
    std::vector<char> path(std::strlen(url) + 1);
    int port;
    ParseUrl(url, scheme, kSchemeCapacity, host, kHostCapacity, path.data(), static_cast<int>(path.size()), port);
    if (std::strcmp(scheme, "HTTP") != 0) return 1;
    // A port that would wrap to some other port must not reach anyone.
    if (port < 0 || port > 65535) return 1;

    ScopedSocket socket;
    if (!socket.valid()) return 1;
    const ExchangeLimits& limits = Limits();
    if (!ConnectWithin(socket.get(), ResolveHost(host), static_cast<uint16_t>(port), limits.connectTimeout))
        return 1;
    SetReceiveTimeout(socket.get(), limits.receiveTimeout);

    const char* pathText = path[0] ? path.data() : "/";
    HeapBlock transcript = CopyToHeap(SendRequest(socket.get(), pathText, host, extraHeaders, postData, postLength));

    size_t budget = limits.responseBytes;
    OwnedBuffer head;
    ReadHead(socket.get(), head.get(), budget);
    OwnedBuffer body;
    ReadBody(socket.get(), body.get(), budget);

    result.bodyLength = static_cast<int32_t>(body.size());
    result.transcript = transcript.release();
    result.head = head.HandOver().release();
    result.body = body.HandOver().release();
    return 0;
}
