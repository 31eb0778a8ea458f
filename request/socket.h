#pragma once
// The TCP socket of one exchange and the bounded, cancellable waits on it. After ConnectWithin
// the socket stays non-blocking: every wait goes through WaitFor, which looks at the watch's
// cancel flag in short ticks.
#include <chrono>
#include <cstddef>
#include <cstdint>

struct ExchangeWatch;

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

// How often a wait looks at the cancel flag: well inside the 100 ms a cancel may take.
inline constexpr std::chrono::milliseconds kCancelTick{20};

enum class WaitResult { Ready, TimedOut, Cancelled, Failed };

// Waits until `fd` is ready for `events` (poll flags), the deadline passes, or the watch (may
// be null) is cancelled.
WaitResult WaitFor(int fd, short events, std::chrono::steady_clock::time_point deadline, const ExchangeWatch* watch);

enum class ConnectResult { Connected, NoAddress, Refused, TimedOut, Cancelled, Failed };

// Connects to an address in network byte order and leaves the socket non-blocking. NoAddress
// when the address is 0 (a name that did not resolve); `error` gets the errno of a failure.
ConnectResult ConnectWithin(int fd, uint32_t address, uint16_t port, std::chrono::milliseconds timeout,
                            const ExchangeWatch* watch, int& error);
