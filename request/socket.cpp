#include "request/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

ScopedSocket::ScopedSocket() : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}

ScopedSocket::~ScopedSocket()
{
    if (m_fd >= 0) ::close(m_fd);
}

namespace {

using Clock = std::chrono::steady_clock;

// Waits for a non-blocking connect to finish; true when it connected.
bool AwaitConnection(int fd, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        pollfd wanted{fd, POLLOUT, 0};
        int ready = ::poll(&wanted, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR) return false;
        if (ready <= 0) continue;
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return false;
        // A peer that accepted and reset at once did connect, as a blocking connect would
        // have told; the reset shows when sending and receiving.
        return error == 0 || error == ECONNRESET || error == EPIPE;
    }
}

}  // namespace

bool ConnectWithin(int fd, uint32_t address, uint16_t port, std::chrono::milliseconds timeout)
{
    // Linux takes 0.0.0.0 as this machine; here it means the name did not resolve.
    if (address == 0) return false;
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    peer.sin_addr.s_addr = address;

    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return false;
    bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0 ||
                     ((errno == EINPROGRESS || errno == EINTR) && AwaitConnection(fd, timeout));
    return ::fcntl(fd, F_SETFL, flags) == 0 && connected;
}

void SetReceiveTimeout(int fd, std::chrono::milliseconds timeout)
{
    timeval limit{};
    limit.tv_sec = static_cast<time_t>(timeout.count() / 1000);
    limit.tv_usec = static_cast<suseconds_t>(timeout.count() % 1000 * 1000);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
}

long ReceiveSome(int fd, void* into, size_t size)
{
    for (;;) {
        ssize_t got = ::recv(fd, into, size, 0);
        if (got >= 0 || errno != EINTR) return got;
    }
}
