#pragma once
// The TCP socket of one exchange and the bounded waits on it.
#include <chrono>
#include <cstddef>
#include <cstdint>

class ScopedSocket {
public:
    // An IPv4 stream socket; check valid().
    ScopedSocket();
    ~ScopedSocket();
    ScopedSocket(const ScopedSocket&) = delete;
    ScopedSocket& operator=(const ScopedSocket&) = delete;

    bool valid() const { return m_fd >= 0; }
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Connects to an address in network byte order; false when refused, unreachable, not
// answered within `timeout`, or when the address is 0 (a name that did not resolve).
bool ConnectWithin(int fd, uint32_t address, uint16_t port, std::chrono::milliseconds timeout);

// From here on a receive that gets nothing for `timeout` fails.
void SetReceiveTimeout(int fd, std::chrono::milliseconds timeout);

// recv(), restarted when a signal interrupts it: bytes received, 0 when the peer closed,
// negative on error or when the receive timeout ran out.
long ReceiveSome(int fd, void* into, size_t size);
