#include "request/response_read.h"

#include <algorithm>

#include "request/socket.h"

namespace {
constexpr size_t kBodyReceiveSize = 511;
}

void ReadHead(int fd, ByteBuffer& head, size_t& budget)
{
    int lineLength = 0;  // bytes of the current line other than CR
    while (budget > 0) {
        unsigned char byte;
        if (ReceiveSome(fd, &byte, 1) != 1) return;
        --budget;
        bool complete = byte == '\n' && lineLength == 0;
        if (byte == '\n')
            lineLength = 0;
        else if (byte != '\r')
            ++lineLength;
        if (!Request::PushByte(head, byte) || complete) return;
    }
}

void ReadBody(int fd, ByteBuffer& body, size_t& budget)
{
    unsigned char area[512];
    while (budget > 0) {
        long got = ReceiveSome(fd, area, std::min(kBodyReceiveSize, budget));
        if (got <= 0) return;
        budget -= static_cast<size_t>(got);
        if (!Request::AppendBytes(body, area, static_cast<size_t>(got))) return;
    }
}
