/*
 * Owns an IPv4 TCP socket and provides the waits and the connect that keep an exchange bounded in
 * time and cancellable. WaitFor polls one descriptor against a deadline and the watch's cancel
 * flag. ConnectWithin switches the socket to non-blocking, starts the connect, and finishes it
 * through WaitFor and SO_ERROR.
 */
#include "request/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "request/exchange_watch.h"

// SOCK_CLOEXEC keeps the descriptor out of any program this process execs; a failed socket()
// leaves -1, which valid() reports and the destructor skips.
ScopedSocket::ScopedSocket() : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}

ScopedSocket::~ScopedSocket()
{
    if (m_fd >= 0) ::close(m_fd);
}

using Clock = std::chrono::steady_clock;

WaitResult WaitFor(int fd, short events, Clock::time_point deadline, const ExchangeWatch* watch)
{
    for (;;) {
        if (watch && watch->cancel.load(std::memory_order_relaxed)) return WaitResult::Cancelled;
        // Rounding up keeps a remaining 0.3 ms from turning into a zero-timeout poll that would
        // spin.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return WaitResult::TimedOut;
        // With a watch each poll lasts at most one tick: a deadline 50 ms away gives polls of 20,
        // 20 and 10 ms, with the flag checked before each.
        if (watch) left = std::min(left, kCancelTick);
        pollfd wanted{fd, events, 0};
        int ready = ::poll(&wanted, 1, static_cast<int>(left.count()));
        // EINTR and a timed-out poll both go round again, recomputing what is left of the
        // deadline.
        if (ready < 0 && errno != EINTR) return WaitResult::Failed;
        // Errors and hang-ups count as ready: the call that follows reports them.
        if (ready > 0) return WaitResult::Ready;
    }
}

ConnectResult ConnectWithin(int fd, uint32_t address, uint16_t port, std::chrono::milliseconds timeout,
                            const ExchangeWatch* watch, int& error)
{
    error = 0;
    // Linux takes 0.0.0.0 as this machine; here it means the name did not resolve.
    if (address == 0) return ConnectResult::NoAddress;
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    peer.sin_addr.s_addr = address;

    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
        error = errno;
        return ConnectResult::Failed;
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0) return ConnectResult::Connected;
    // An interrupted connect keeps going in the background, so EINTR is waited for like
    // EINPROGRESS.
    if (errno != EINPROGRESS && errno != EINTR) {
        error = errno;
        return error == ECONNREFUSED ? ConnectResult::Refused : ConnectResult::Failed;
    }
    switch (WaitFor(fd, POLLOUT, Clock::now() + timeout, watch)) {
    case WaitResult::Ready: break;
    case WaitResult::TimedOut: return ConnectResult::TimedOut;
    case WaitResult::Cancelled: return ConnectResult::Cancelled;
    case WaitResult::Failed: error = errno; return ConnectResult::Failed;
    }
    // SO_ERROR holds the outcome of the connect that was waited for.
    socklen_t length = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
        error = errno;
        return ConnectResult::Failed;
    }
    // A peer that accepted and reset at once did connect, as a blocking connect would have
    // told; the reset shows when sending and receiving.
    if (error == 0 || error == ECONNRESET || error == EPIPE) {
        error = 0;
        return ConnectResult::Connected;
    }
    return error == ECONNREFUSED ? ConnectResult::Refused : ConnectResult::Failed;
}
