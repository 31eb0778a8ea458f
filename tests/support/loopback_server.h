#pragma once
// A loopback HTTP peer for tests: it records every byte each connection sends it and answers
// from canned bytes, at once, in small pieces, slowly, by closing early, or never.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

struct Reply {
    // Abort drops the connection with a reset instead of an orderly close, so that what the
    // client still sends is refused; with readRequestFirst false it does so at once.
    enum class Mode { Whole, Pieces, CloseAtOnce, Never, Abort };
    std::string bytes;
    Mode mode = Mode::Whole;
    size_t pieceSize = 1;                        // for Pieces
    std::chrono::milliseconds pieceDelay{0};     // for Pieces
    // Wait for the end of the request head (and its Content-Length body) before answering.
    bool readRequestFirst = true;
    // Without readRequestFirst: wait for this many bytes of the request before answering.
    size_t readFirstBytes = 0;
};

Reply HttpReply(const std::string& body, const std::string& contentType = "text/html",
                const std::string& status = "200 OK");

class LoopbackServer {
public:
    using Handler = std::function<Reply(const std::string& request)>;

    explicit LoopbackServer(Reply reply);
    explicit LoopbackServer(Handler handler);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    uint16_t port() const { return m_port; }
    std::string url(const std::string& path = "/") const;

    // Every connection's received bytes, in the order the connections were accepted; a
    // connection's entry is complete once the client has closed or the server gave up on it.
    std::vector<std::string> requests() const;
    size_t connectionCount() const;
    // Waits until `count` connections have finished; false when the time ran out.
    bool waitForConnections(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    void setHandler(Handler handler);

private:
    void acceptLoop();
    void serve(int fd, size_t index);

    int m_listenFd = -1;
    uint16_t m_port = 0;
    Handler m_handler;
    std::thread m_acceptThread;
    std::vector<std::thread> m_workers;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<std::string> m_requests;
    size_t m_finished = 0;
    bool m_stopping = false;
};

// The request's head and body split as HTTP frames them; for checks on what a client sent.
std::string RequestLine(const std::string& request);
bool RequestIsComplete(const std::string& request);

}  // namespace testing_support
