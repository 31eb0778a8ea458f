#include "tests/support/loopback_server.h"

#include "tests/support/loopback_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace testing_support {

namespace {

constexpr int kReadTimeoutMs = 5000;

std::string Lowercase(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

void SendAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent <= 0) return;
        data += sent;
        size -= static_cast<size_t>(sent);
    }
}

enum class ReadResult { Data, Timeout, Closed };

ReadResult Read(int fd, std::string& into, int timeoutMs)
{
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return ReadResult::Timeout;
    char buffer[65536];
    ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) return ReadResult::Closed;
    into.append(buffer, static_cast<size_t>(got));
    return ReadResult::Data;
}

// Reads what arrives within the timeout; false when the peer closed or nothing came.
bool ReadSome(int fd, std::string& into, int timeoutMs) { return Read(fd, into, timeoutMs) == ReadResult::Data; }

}  // namespace

bool RequestIsComplete(const std::string& request)
{
    size_t headEnd = request.find("\r\n\r\n");
    size_t separator = 4;
    if (headEnd == std::string::npos) {
        headEnd = request.find("\n\n");
        separator = 2;
    }
    if (headEnd == std::string::npos) return false;
    std::string head = Lowercase(request.substr(0, headEnd));
    size_t at = head.find("content-length:");
    size_t length = at == std::string::npos ? 0 : std::strtoul(head.c_str() + at + 15, nullptr, 10);
    return request.size() >= headEnd + separator + length;
}

std::string RequestLine(const std::string& request) { return request.substr(0, request.find("\r\n")); }

Reply HttpReply(const std::string& body, const std::string& contentType, const std::string& status)
{
    Reply reply;
    reply.bytes = "HTTP/1.0 " + status + "\r\nContent-Type: " + contentType +
                  "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    return reply;
}

LoopbackServer::LoopbackServer(Reply reply) : LoopbackServer(Handler([reply](const std::string&) { return reply; })) {}

LoopbackServer::LoopbackServer(Handler handler) : m_handler(std::move(handler))
{
    m_listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address = LoopbackAddress(0);
    if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(m_listenFd, 64) != 0)
        throw std::runtime_error("loopback server cannot listen");
    socklen_t length = sizeof address;
    ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_acceptThread = std::thread([this] { acceptLoop(); });
}

LoopbackServer::~LoopbackServer()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    ::shutdown(m_listenFd, SHUT_RDWR);
    ::close(m_listenFd);
    m_acceptThread.join();
    for (auto& worker : m_workers) worker.join();
}

std::string LoopbackServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::vector<std::string> LoopbackServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

size_t LoopbackServer::connectionCount() const
{
    std::lock_guard lock(m_mutex);
    return m_requests.size();
}

bool LoopbackServer::waitForConnections(size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_finished >= count; });
}

void LoopbackServer::setHandler(Handler handler)
{
    std::lock_guard lock(m_mutex);
    m_handler = std::move(handler);
}

void LoopbackServer::acceptLoop()
{
    for (;;) {
        int fd = ::accept(m_listenFd, nullptr, nullptr);
        std::lock_guard lock(m_mutex);
        if (fd < 0 || m_stopping) {
            if (fd >= 0) ::close(fd);
            return;
        }
        size_t index = m_requests.size();
        m_requests.emplace_back();
        m_workers.emplace_back([this, fd, index] { serve(fd, index); });
    }
}

void LoopbackServer::serve(int fd, size_t index)
{
    std::string received;
    auto record = [&] {
        std::lock_guard lock(m_mutex);
        m_requests[index] = received;
    };
    Handler handler;
    {
        std::lock_guard lock(m_mutex);
        handler = m_handler;
    }
    // The handler decides whether to wait for the request; ask it with what we have so far.
    Reply reply = handler(received);
    if (reply.readRequestFirst) {
        while (!RequestIsComplete(received) && ReadSome(fd, received, kReadTimeoutMs)) record();
        record();
        reply = handler(received);
    } else {
        while (received.size() < reply.readFirstBytes && ReadSome(fd, received, kReadTimeoutMs)) record();
    }
    switch (reply.mode) {
    case Reply::Mode::Whole:
        SendAll(fd, reply.bytes.data(), reply.bytes.size());
        break;
    case Reply::Mode::Pieces:
        for (size_t at = 0; at < reply.bytes.size(); at += reply.pieceSize) {
            SendAll(fd, reply.bytes.data() + at, std::min(reply.pieceSize, reply.bytes.size() - at));
            if (reply.pieceDelay.count() > 0) std::this_thread::sleep_for(reply.pieceDelay);
        }
        break;
    case Reply::Mode::CloseAtOnce:
        break;
    case Reply::Mode::Abort: {
        linger reset{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        break;
    }
    case Reply::Mode::Never:
        // Hold the connection open without a word until the client gives up or we stop.
        for (;;) {
            ReadResult result = Read(fd, received, 100);
            record();
            std::lock_guard lock(m_mutex);
            if (result == ReadResult::Closed || m_stopping) break;
        }
        break;
    }
    if (reply.mode != Reply::Mode::Abort) {
        ::shutdown(fd, SHUT_WR);
        // Keep recording whatever the client still sends until it closes.
        while (reply.mode != Reply::Mode::Never && ReadSome(fd, received, 2000)) {}
    }
    ::close(fd);
    std::lock_guard lock(m_mutex);
    m_requests[index] = received;
    ++m_finished;
    m_changed.notify_all();
}

}  // namespace testing_support
