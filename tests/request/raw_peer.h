#pragma once
// A loopback peer whose behaviour a test writes as a function of the accepted socket: for what
// the canned-reply server cannot do (stop reading, read slowly, go silent after some bytes).
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/loopback_address.h"

namespace request_testing {

class ScopedFd {
public:
    explicit ScopedFd(int fd = -1) : m_fd(fd) {}
    ~ScopedFd()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    ScopedFd(const ScopedFd&) = delete;
    ScopedFd& operator=(const ScopedFd&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

inline uint16_t BoundPort(int fd)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

// A listener whose accept queue is full and never drained: new connections get no answer.
class SilentListener {
public:
    SilentListener() : m_listener(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address = testing_support::LoopbackAddress(0);
        ::bind(m_listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listener.get(), 0);
        port = BoundPort(m_listener.get());
        sockaddr_in peer = testing_support::LoopbackAddress(port);
        for (int i = 0; i < 4; ++i) {
            m_fillers.push_back(std::make_unique<ScopedFd>(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0)));
            ::connect(m_fillers.back()->get(), reinterpret_cast<sockaddr*>(&peer), sizeof peer);
        }
    }
    uint16_t port = 0;

private:
    ScopedFd m_listener;
    std::vector<std::unique_ptr<ScopedFd>> m_fillers;
};

// Serves one connection with `serve`, on a thread of its own; `serve` should end once
// stopping() is true or the client has gone.
class RawPeer {
public:
    explicit RawPeer(std::function<void(int fd, RawPeer& peer)> serve) : m_listener(::socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address = testing_support::LoopbackAddress(0);
        ::bind(m_listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listener.get(), 4);
        m_port = BoundPort(m_listener.get());
        m_thread = std::thread([this, serve = std::move(serve)] {
            int fd = ::accept(m_listener.get(), nullptr, nullptr);
            if (fd < 0) return;
            serve(fd, *this);
            ::close(fd);
        });
    }
    ~RawPeer()
    {
        m_stopping = true;
        ::shutdown(m_listener.get(), SHUT_RDWR);
        m_thread.join();
    }
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    std::string url(const std::string& path = "/") const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    uint16_t port() const { return m_port; }
    bool stopping() const { return m_stopping; }

    // Waits, in short steps, until the client closes or the peer is stopped.
    void HoldUntilClosed(int fd)
    {
        char scrap[4096];
        while (!m_stopping) {
            ssize_t got = ::recv(fd, scrap, sizeof scrap, MSG_DONTWAIT);
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) return;
            if (got < 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

private:
    ScopedFd m_listener;
    uint16_t m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

inline void SendEvery(int fd, const std::string& bytes)
{
    size_t at = 0;
    while (at < bytes.size()) {
        ssize_t sent = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (sent <= 0) return;
        at += static_cast<size_t>(sent);
    }
}

// Reads the request head (up to its empty line) and what follows of it so far.
inline std::string ReadRequestHead(int fd)
{
    std::string got;
    char chunk[4096];
    while (got.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) break;
        got.append(chunk, static_cast<size_t>(n));
    }
    return got;
}

}  // namespace request_testing
