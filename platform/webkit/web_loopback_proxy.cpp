#include "platform/webkit/web_loopback_proxy.h"
#include "platform/webkit/web_http_text.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

namespace {

using web_http::EqualsNoCase;
using web_http::Lower;
using web_http::Trim;

using namespace std::chrono_literals;

// Waits on either peer: a browser that sends nothing, or a server that answers nothing, for
// this long is given up on, as our own client does.
constexpr auto kIdleBound = 30s;
// Applies to each address tried, so a host with several addresses can take longer in all.
constexpr auto kConnectBound = 10s;
// A head is given up on once the buffer passes this size with no blank line yet; the buffer can
// exceed it by up to one read.
constexpr size_t kMaxHead = 64 * 1024;
// Caps a request body and the running total of a decoded chunked body.
constexpr size_t kMaxBody = 256u * 1024 * 1024;

// On EINTR the poll restarts with the full bound. False on timeout or error; POLLHUP or POLLERR
// count as ready, and the following send or recv reports the failure.
bool WaitFor(int fd, short events, std::chrono::milliseconds bound)
{
    pollfd p{fd, events, 0};
    int rc;
    do rc = poll(&p, 1, static_cast<int>(bound.count()));
    while (rc < 0 && errno == EINTR);
    return rc > 0;
}

// Sends a partial write's remainder in a loop, waiting for writability before each send.
// MSG_NOSIGNAL makes a closed peer an error return, not SIGPIPE.
bool SendAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        if (!WaitFor(fd, POLLOUT, kIdleBound)) return false;
        ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(sent));
    }
    return true;
}

// Reads what is there, waiting up to the idle bound; 0 at the end, -1 on failure or timeout.
ssize_t ReadSome(int fd, std::string& into)
{
    if (!WaitFor(fd, POLLIN, kIdleBound)) return -1;
    // At most 16 KiB per call; callers loop.
    char buffer[16384];
    ssize_t got;
    do got = recv(fd, buffer, sizeof buffer, 0);
    while (got < 0 && errno == EINTR);
    if (got > 0) into.append(buffer, static_cast<size_t>(got));
    return got;
}

// Reads until `buffer` holds a whole head; the head's length, or 0.
size_t ReadHead(int fd, std::string& buffer)
{
    for (;;) {
        size_t end = buffer.find("\r\n\r\n");
        // The length includes the blank line: for "GET / HTTP/1.1\r\n\r\n" the find gives 14 and
        // the length is 18. Bytes after it stay in `buffer` as the start of the body.
        if (end != std::string::npos) return end + 4;
        // 0 when the buffer grew past kMaxHead, the peer closed, or the idle bound passed.
        if (buffer.size() > kMaxHead || ReadSome(fd, buffer) <= 0) return 0;
    }
}

std::string SimpleResponse(const std::string& status, const std::string& text)
{
    // Content-Length counts the HTML body's bytes; Connection: close matches the one request that
    // each connection serves.
    std::string body = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><p>" + text + "</p></body></html>";
    return "HTTP/1.1 " + status + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

int ConnectTo(const std::string& host, uint16_t port, std::string* why)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // An address needs no look-up; asking the resolver for one costs more than the connection.
    in_addr numeric{};
    // An IPv4 literal is passed with AI_NUMERICHOST, so getaddrinfo does no name look-up.
    if (inet_pton(AF_INET, host.c_str(), &numeric) == 1) hints.ai_flags = AI_NUMERICHOST;
    addrinfo* found = nullptr;
    std::string service = std::to_string(port);
    // A bracketed IPv6 literal such as "[::1]" is resolved as "::1".
    std::string name = host.size() > 2 && host.front() == '[' ? host.substr(1, host.size() - 2) : host;
    int rc = getaddrinfo(name.c_str(), service.c_str(), &hints, &found);
    if (rc != 0) {
        *why = "无法解析主机名 " + host + "：" + gai_strerror(rc);
        return -1;
    }
    int fd = -1;
    int lastError = 0;
    // Tries each resolved address in turn until one connects; lastError keeps the reason of the
    // latest failure.
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        // Non-blocking, so the connect can be bounded by poll rather than left to the kernel's own
        // timeout.
        fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) continue;
        if (connect(fd, a->ai_addr, a->ai_addrlen) != 0 && errno != EINPROGRESS) {
            lastError = errno;
            close(fd);
            fd = -1;
            continue;
        }
        int error = 0;
        socklen_t length = sizeof error;
        // Once the socket is writable, SO_ERROR tells whether the connect succeeded.
        if (!WaitFor(fd, POLLOUT, std::chrono::duration_cast<std::chrono::milliseconds>(kConnectBound)))
            error = ETIMEDOUT;
        else
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
        if (error != 0) {
            lastError = error;
            close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    if (fd < 0) {
        *why = "无法连接到 " + host + ":" + service + "：" + std::strerror(lastError ? lastError : ECONNREFUSED);
        return -1;
    }
    // Back to blocking; later reads and writes still wait with poll first, so they stay bounded.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Passes bytes both ways until either end closes or both stay silent for the idle bound.
void Relay(int a, int b)
{
    // Also wakes on hang-up or error; recv then returns 0 or -1 and the relay ends.
    pollfd ends[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
    char buffer[16384];
    for (;;) {
        // A poll that times out with neither end active ends the relay.
        int ready = poll(ends, 2, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(kIdleBound).count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return;
        for (int i = 0; i < 2; ++i) {
            if (!(ends[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t got = recv(ends[i].fd, buffer, sizeof buffer, 0);
            // A zero-byte recv means that end closed; a failed send to the other end also ends the
            // relay.
            if (got <= 0 || !SendAll(ends[1 - i].fd, std::string_view(buffer, static_cast<size_t>(got)))) return;
        }
    }
}

// What the origin's response head says about the body that follows it.
struct ResponseFrame {
    std::string head;                     // rewritten for the browser
    bool interim = false;                 // a 1xx answer; the real one follows
    std::optional<size_t> contentLength;  // none: until the server closes
};

// The status code is the three characters after the first space: "HTTP/1.1 204 No Content" gives
// 204. Headers for this connection are dropped, and the rest are copied. A final answer is closed
// with "Connection: close". A chunked answer keeps its Transfer-Encoding and gets no length, so
// its body is relayed as encoded until the origin closes.
ResponseFrame RewriteResponseHead(std::string_view head, bool headRequest)
{
    ResponseFrame frame;
    size_t lineEnd = head.find("\r\n");
    std::string_view statusLine = head.substr(0, lineEnd);
    int status = 0;
    if (size_t space = statusLine.find(' '); space != std::string_view::npos)
        status = std::atoi(std::string(statusLine.substr(space + 1, 3)).c_str());
    frame.interim = status >= 100 && status < 200;
    frame.head.append(statusLine).append("\r\n");
    bool chunked = false;
    size_t pos = lineEnd + 2;
    while (pos < head.size()) {
        size_t end = head.find("\r\n", pos);
        // Stops at the blank line that ends the head.
        if (end == std::string_view::npos || end == pos) break;
        std::string_view line = head.substr(pos, end - pos);
        pos = end + 2;
        size_t colon = line.find(':');
        std::string_view name = Trim(line.substr(0, colon));
        std::string_view value = colon == std::string_view::npos ? std::string_view() : Trim(line.substr(colon + 1));
        if (EqualsNoCase(name, "Connection") || EqualsNoCase(name, "Keep-Alive") || EqualsNoCase(name, "Proxy-Connection"))
            continue;
        // A value that is not a number parses as 0.
        if (EqualsNoCase(name, "Content-Length")) frame.contentLength = std::strtoull(std::string(value).c_str(), nullptr, 10);
        if (EqualsNoCase(name, "Transfer-Encoding")) chunked = true;
        frame.head.append(line).append("\r\n");
    }
    // A 1xx head is passed on as it is, and the caller then reads the next head.
    if (frame.interim) {
        frame.head.append("\r\n");
        return frame;
    }
    if (chunked) frame.contentLength.reset();
    // Answers to HEAD, and 204 or 304 answers, carry no body whatever they declare.
    if (headRequest || status == 204 || status == 304) frame.contentLength = 0;
    frame.head.append("Connection: close\r\n\r\n");
    return frame;
}

}  // namespace

// ---- request parsing -------------------------------------------------------------------------

std::optional<std::string> ProxyRequest::header(std::string_view name) const
{
    // Case-insensitive by name; the first matching header wins.
    for (const auto& [key, value] : headers)
        if (EqualsNoCase(key, name)) return value;
    return std::nullopt;
}

bool ProxyRequest::isNavigation() const
{
    // Browsers send "Sec-Fetch-Mode: navigate" for requests that load a document.
    std::optional<std::string> mode = header("Sec-Fetch-Mode");
    return mode && EqualsNoCase(*mode, "navigate");
}

std::optional<ProxyRequest> ParseProxyRequestHead(std::string_view head, std::string* why)
{
    auto fail = [&](const char* reason) -> std::optional<ProxyRequest> {
        if (why) *why = reason;
        return std::nullopt;
    };
    size_t lineEnd = head.find("\r\n");
    if (lineEnd == std::string_view::npos) return fail("请求头不完整");
    std::string_view line = head.substr(0, lineEnd);
    size_t first = line.find(' ');
    size_t last = line.rfind(' ');
    if (first == std::string_view::npos || last == first) return fail("请求行格式错误");
    ProxyRequest request;
    request.method = std::string(line.substr(0, first));
    std::string_view target = line.substr(first + 1, last - first - 1);
    if (request.method == "CONNECT") return fail("此代理只转发 http 请求");
    constexpr std::string_view kScheme = "http://";
    if (target.size() <= kScheme.size() || !EqualsNoCase(target.substr(0, kScheme.size()), kScheme))
        return fail("此代理只转发 http 请求");
    std::string_view rest = target.substr(kScheme.size());
    // The fragment is never sent to a server.
    rest = rest.substr(0, rest.find('#'));
    size_t pathStart = rest.find_first_of("/?");
    std::string_view authority = rest.substr(0, pathStart);
    std::string_view path = pathStart == std::string_view::npos ? std::string_view() : rest.substr(pathStart);
    // Authorities with user information ('@') are refused.
    if (authority.empty() || authority.find('@') != std::string_view::npos) return fail("请求地址格式错误");
    size_t portColon = authority.rfind(':');
    // A colon counts as the port separator only when no ']' follows it, so "[::1]" keeps its
    // colons while "[::1]:8080" splits after the bracket.
    if (portColon != std::string_view::npos && authority.find(']', portColon) == std::string_view::npos) {
        std::string_view port = authority.substr(portColon + 1);
        authority = authority.substr(0, portColon);
        // An empty port, as in "host:", leaves the port unchanged.
        if (!port.empty()) {
            if (port.size() > 5 || !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
                return fail("请求地址的端口错误");
            unsigned long value = std::strtoul(std::string(port).c_str(), nullptr, 10);
            if (value == 0 || value > 65535) return fail("请求地址的端口错误");
            request.port = static_cast<uint16_t>(value);
        }
    }
    if (authority.empty()) return fail("请求地址格式错误");
    request.host = Lower(authority);
    // A target of "?q" becomes "/?q"; none becomes "/".
    request.target = path.empty() ? "/" : (path.front() == '?' ? "/" + std::string(path) : std::string(path));
    // Port 80 is left out of the url.
    request.url = "http://" + request.host + (request.port != 80 ? ":" + std::to_string(request.port) : "") + request.target;

    size_t pos = lineEnd + 2;
    while (pos < head.size()) {
        size_t end = head.find("\r\n", pos);
        if (end == std::string_view::npos) return fail("请求头不完整");
        if (end == pos) break;
        std::string_view headerLine = head.substr(pos, end - pos);
        pos = end + 2;
        // Folded continuation lines are refused rather than joined.
        if (headerLine.front() == ' ' || headerLine.front() == '\t') return fail("请求头格式错误");
        size_t colon = headerLine.find(':');
        if (colon == std::string_view::npos || colon == 0) return fail("请求头格式错误");
        // Header names keep their case and order; values lose their surrounding blanks and tabs.
        request.headers.emplace_back(std::string(headerLine.substr(0, colon)), std::string(Trim(headerLine.substr(colon + 1))));
    }
    return request;
}

// Builds an origin-form request line with the headers meant for the origin. Headers named in the
// request's own Connection header are dropped too: "keep-alive, X-Foo" adds "x-foo".
// Content-Length is recomputed from the body actually read, because a chunked body has been
// decoded.
std::string OriginRequestHead(const ProxyRequest& request)
{
    // Headers the browser meant for its proxy or for this one connection.
    std::set<std::string> dropped = {"connection", "proxy-connection", "keep-alive", "proxy-authorization",
                                     "transfer-encoding", "te", "upgrade", "content-length", "trailer"};
    if (std::optional<std::string> listed = request.header("Connection")) {
        std::stringstream names(*listed);
        for (std::string name; std::getline(names, name, ',');) dropped.insert(Lower(Trim(name)));
    }
    // A protocol switch (a web socket) keeps its connection and says so.
    bool upgrade = request.header("Upgrade").has_value();
    // For an upgrade, Upgrade and Connection pass through, and the head gets neither
    // Content-Length nor "Connection: close".
    if (upgrade) {
        dropped.erase("upgrade");
        dropped.erase("connection");
    }
    std::string head = request.method + " " + request.target + " HTTP/1.1\r\n";
    for (const auto& [name, value] : request.headers)
        if (!dropped.count(Lower(name))) head += name + ": " + value + "\r\n";
    if (upgrade) return head + "\r\n";
    bool framed = request.header("Content-Length") || request.header("Transfer-Encoding");
    // A request that declared framing keeps a length even when empty, so a POST with
    // Content-Length: 0 still sends "Content-Length: 0".
    if (framed || !request.body.empty()) head += "Content-Length: " + std::to_string(request.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    return head;
}

// nullopt with `malformed` false means more data is needed. On success `consumed` is the byte
// count through the final blank line: "3\r\nabc\r\n0\r\n\r\n" gives body "abc" and consumed 13.
std::optional<std::string> DecodeChunked(std::string_view data, size_t* consumed, bool* malformed)
{
    *malformed = false;
    std::string body;
    size_t pos = 0;
    for (;;) {
        size_t lineEnd = data.find("\r\n", pos);
        if (lineEnd == std::string_view::npos) return std::nullopt;
        std::string sizeText(data.substr(pos, lineEnd - pos));
        // Chunk extensions after ';' are ignored.
        sizeText = sizeText.substr(0, sizeText.find(';'));
        char* end = nullptr;
        errno = 0;
        unsigned long long size = std::strtoull(sizeText.c_str(), &end, 16);
        // The size must be non-empty hex, followed by nothing but blanks or tabs, and must not
        // overflow or exceed kMaxBody.
        if (sizeText.empty() || (end && *Trim(end).data() != '\0' && !Trim(end).empty()) || errno || size > kMaxBody) {
            *malformed = true;
            return std::nullopt;
        }
        pos = lineEnd + 2;
        if (size == 0) {
            // Trailers, then the blank line.
            for (;;) {
                size_t trailerEnd = data.find("\r\n", pos);
                if (trailerEnd == std::string_view::npos) return std::nullopt;
                bool blank = trailerEnd == pos;
                pos = trailerEnd + 2;
                if (blank) {
                    *consumed = pos;
                    return body;
                }
            }
        }
        // The chunk's data and its closing CRLF have not all arrived; the caller reads more and
        // retries.
        if (data.size() < pos + size + 2) return std::nullopt;
        if (data.substr(pos + size, 2) != "\r\n") {
            *malformed = true;
            return std::nullopt;
        }
        body.append(data.substr(pos, size));
        // Caps the total across chunks, not only each chunk.
        if (body.size() > kMaxBody) {
            *malformed = true;
            return std::nullopt;
        }
        pos += size + 2;
    }
}

namespace {

// Asks the kernel for the one socket with this address pair; its owner's uid, or none.
std::optional<uid_t> SocketOwner(const sockaddr_in& source, const sockaddr_in& destination)
{
    // Asks sock_diag for the one IPv4 TCP socket with exactly this address pair, in any state, and
    // reads the uid from the first reply. An error reply, no reply within a second, or any failure
    // gives none.
    int diag = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (diag < 0) return std::nullopt;
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST;
    message.request.sdiag_family = AF_INET;
    message.request.sdiag_protocol = IPPROTO_TCP;
    message.request.idiag_states = ~0u;
    message.request.id.idiag_sport = source.sin_port;
    message.request.id.idiag_dport = destination.sin_port;
    message.request.id.idiag_src[0] = source.sin_addr.s_addr;
    message.request.id.idiag_dst[0] = destination.sin_addr.s_addr;
    // No cookie is given, so the socket is matched by addresses and ports alone.
    message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    std::optional<uid_t> owner;
    if (sendto(diag, &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) == sizeof message &&
        WaitFor(diag, POLLIN, std::chrono::milliseconds(1000))) {
        alignas(nlmsghdr) char answer[8192];
        ssize_t got = recv(diag, answer, sizeof answer, 0);
        for (auto* reply = reinterpret_cast<nlmsghdr*>(answer); got > 0 && NLMSG_OK(reply, static_cast<size_t>(got));
             reply = NLMSG_NEXT(reply, got)) {
            if (reply->nlmsg_type != SOCK_DIAG_BY_FAMILY) break;
            auto* found = static_cast<inet_diag_msg*>(NLMSG_DATA(reply));
            owner = found->idiag_uid;
            break;
        }
    }
    close(diag);
    return owner;
}

}  // namespace

bool LoopbackPeerIsOurUser(int fd)
{
    sockaddr_in local{}, peer{};
    socklen_t length = sizeof local;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0 || local.sin_family != AF_INET) return false;
    length = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0 || peer.sin_family != AF_INET) return false;
    // The top byte of a 127.x.y.z address is 127.
    if ((ntohl(peer.sin_addr.s_addr) >> 24) != 127) return false;
    // The peer's end of the connection: its source is the peer, its destination us.
    std::optional<uid_t> owner = SocketOwner(peer, local);
    return owner && *owner == geteuid();
}

// ---- the proxy ---------------------------------------------------------------------------------

struct LoopbackProxy::State : std::enable_shared_from_this<LoopbackProxy::State> {
    // Called on the connection's thread for each navigation POST; may be empty.
    PostHandler handler;
    int listenFd = -1;
    uint16_t port = 0;
    std::thread acceptThread;

    // Guards stopping, activeConnections, served, openFds and every verdict of held POSTs.
    std::mutex mutex;
    std::condition_variable changed;
    bool stopping = false;
    // Connection threads still running; the destructor waits until this is 0.
    size_t activeConnections = 0;
    // Counts every accepted connection, including those later refused.
    size_t served = 0;
    std::set<int> openFds;  // shut down on stop, so that blocked reads return

    void acceptLoop(const std::shared_ptr<State>& self);
    void serve(int client);
    void forward(int client, const ProxyRequest& request, const std::string& early);
    // Origin sockets are registered so that stopping can shut them down as well.
    void track(int fd)
    {
        std::lock_guard lock(mutex);
        openFds.insert(fd);
    }
    // Removed from the set before close, so the destructor never shuts down a descriptor number
    // that has already been closed and reused.
    void untrackAndClose(int fd)
    {
        {
            std::lock_guard lock(mutex);
            openFds.erase(fd);
        }
        close(fd);
    }
};

// What the handler holds; the connection's thread waits on the verdict it shares.
class HeldPostHandle : public HeldPost {
public:
    // Holding the State keeps its mutex and condition variable alive while the handler still has
    // the handle.
    HeldPostHandle(std::shared_ptr<LoopbackProxy::State> state, ProxyRequest request, std::shared_ptr<int> verdict)
        : m_state(std::move(state)), m_request(std::move(request)), m_verdict(std::move(verdict))
    {
    }
    // A handle released without a decision refuses the POST.
    ~HeldPostHandle() override { decide(2); }
    const ProxyRequest& request() const override { return m_request; }
    void forward() override { decide(1); }
    void refuse() override { decide(2); }

private:
    void decide(int value)
    {
        std::lock_guard lock(m_state->mutex);
        // Only the first decision counts. The notify wakes the serve thread waiting on `changed`.
        if (*m_verdict == 0) *m_verdict = value;
        m_state->changed.notify_all();
    }

    std::shared_ptr<LoopbackProxy::State> m_state;
    ProxyRequest m_request;
    std::shared_ptr<int> m_verdict;  // 0 pending, 1 forward, 2 refuse
};

// The thread exits once stopping is set and accept fails, after the destructor has shut down the
// listener. EINTR and ECONNABORTED are retried; descriptor or memory shortage pauses 50 ms and
// retries; any other error ends accepting.
void LoopbackProxy::State::acceptLoop(const std::shared_ptr<State>& self)
{
    for (;;) {
        int client = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            std::lock_guard lock(mutex);
            if (stopping) return;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // Out of descriptors for now; the browser retries.
                std::this_thread::sleep_for(50ms);
                continue;
            }
            return;
        }
        {
            std::lock_guard lock(mutex);
            // A connection accepted after stopping was set is closed at once.
            if (stopping) {
                close(client);
                return;
            }
            // Counted and tracked under the mutex the destructor takes, so each connection is
            // either closed here or included in the shutdown and the wait.
            ++activeConnections;
            ++served;
            openFds.insert(client);
        }
        // Each connection thread holds `self`, so the State outlives any thread. The count drops
        // and waiters are notified only after the client socket is closed.
        std::thread([self, client] {
            self->serve(client);
            self->untrackAndClose(client);
            std::lock_guard lock(self->mutex);
            --self->activeConnections;
            self->changed.notify_all();
        }).detach();
    }
}

// Steps run in order: peer check, head, parse, body, refusal of requests for the proxy itself,
// held POST verdict, then forwarding. Any failure answers or just returns, and the caller closes
// the connection.
void LoopbackProxy::State::serve(int client)
{
    if (!LoopbackPeerIsOurUser(client)) return;
    std::string buffer;
    size_t headLength = ReadHead(client, buffer);
    if (headLength == 0) return;
    std::string why;
    std::optional<ProxyRequest> request = ParseProxyRequestHead(std::string_view(buffer).substr(0, headLength), &why);
    if (!request) {
        // An unparsable or non-http request is answered with 501 and the parse failure's reason.
        SendAll(client, SimpleResponse("501 Not Implemented", why));
        return;
    }
    // Bytes read past the head: the start of the body.
    std::string rest = buffer.substr(headLength);
    // Chunked framing is used only when the header value is exactly "chunked", in any case;
    // decoding is retried after each read until it completes.
    if (std::optional<std::string> encoding = request->header("Transfer-Encoding"); encoding && EqualsNoCase(*encoding, "chunked")) {
        for (;;) {
            size_t consumed = 0;
            bool malformed = false;
            if (std::optional<std::string> body = DecodeChunked(rest, &consumed, &malformed)) {
                request->body = std::move(*body);
                break;
            }
            // Stops waiting once the undecoded bytes pass kMaxBody + kMaxHead.
            if (malformed || rest.size() > kMaxBody + kMaxHead) {
                SendAll(client, SimpleResponse("400 Bad Request", "请求正文的分块格式错误"));
                return;
            }
            if (ReadSome(client, rest) <= 0) return;
        }
    } else if (std::optional<std::string> length = request->header("Content-Length")) {
        char* end = nullptr;
        unsigned long long size = std::strtoull(length->c_str(), &end, 10);
        // The length must be all decimal digits and at most kMaxBody, else 413.
        if (length->empty() || *end != '\0' || size > kMaxBody) {
            SendAll(client, SimpleResponse("413 Payload Too Large", "请求正文过大或长度错误"));
            return;
        }
        while (rest.size() < size)
            if (ReadSome(client, rest) <= 0) return;
        // Bytes past the declared length are dropped.
        rest.resize(size);
        request->body = std::move(rest);
    }
    // A page asking our proxy for the proxy itself would have it call itself without end.
    if (request->port == port && (request->host == "127.0.0.1" || request->host == "localhost")) {
        SendAll(client, SimpleResponse("403 Forbidden", "拒绝访问本程序的内部代理"));
        return;
    }
    // Only navigation POSTs wait for a verdict; without a handler they are forwarded at once.
    if (request->method == "POST" && request->isNavigation() && handler) {
        auto verdict = std::make_shared<int>(0);
        // The handler gets its own copy of the request; this thread then blocks until a verdict is
        // given or the proxy stops.
        handler(std::make_shared<HeldPostHandle>(shared_from_this(), *request, verdict));
        bool forwarded;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return *verdict != 0 || stopping; });
            // Stopping refuses even a POST already marked to forward.
            forwarded = *verdict == 1 && !stopping;
        }
        if (!forwarded) {
            // A 204 answer leaves the browser on its current page.
            SendAll(client, "HTTP/1.1 204 No Content\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            return;
        }
    }
    // What a protocol switch sent after its head already belongs to the new protocol.
    forward(client, *request, request->header("Upgrade") ? rest : std::string());
}

// Connects to the origin and sends the head, body and any early upgrade bytes. An upgrade then
// relays bytes both ways. Other requests read response heads, passing 1xx heads on, and then send
// the final body by its length or until the origin closes.
void LoopbackProxy::State::forward(int client, const ProxyRequest& request, const std::string& early)
{
    std::string why;
    int origin = ConnectTo(request.host, request.port, &why);
    if (origin < 0) {
        SendAll(client, SimpleResponse("502 Bad Gateway", why));
        return;
    }
    track(origin);
    bool headRequest = request.method == "HEAD";
    // For non-upgrade requests `early` is empty.
    if (!SendAll(origin, OriginRequestHead(request) + request.body + early)) {
        untrackAndClose(origin);
        SendAll(client, SimpleResponse("502 Bad Gateway", "向 " + request.host + " 发送请求失败"));
        return;
    }
    if (request.header("Upgrade")) {
        // Whatever the server answers, the two ends talk through us until either closes.
        Relay(client, origin);
        untrackAndClose(origin);
        return;
    }
    std::string buffer;
    for (;;) {
        size_t headLength = ReadHead(origin, buffer);
        if (headLength == 0) {
            untrackAndClose(origin);
            // Bytes that never formed a head are passed on as they came; nothing at all gives 502.
            if (buffer.empty()) SendAll(client, SimpleResponse("502 Bad Gateway", request.host + " 没有返回响应"));
            else SendAll(client, buffer);  // an answer without a head (HTTP/0.9): passed on as it came
            return;
        }
        ResponseFrame frame = RewriteResponseHead(std::string_view(buffer).substr(0, headLength), headRequest);
        // What stays in `buffer` is the start of the body.
        buffer.erase(0, headLength);
        if (!SendAll(client, frame.head)) break;
        if (frame.interim) continue;
        if (frame.contentLength) {
            // Sends exactly the declared length. With length 10 and 4 bytes buffered, 4 go out, 6
            // remain and more is read. Bytes beyond the length are dropped with the cleared
            // buffer.
            size_t remaining = *frame.contentLength;
            for (;;) {
                size_t take = std::min(remaining, buffer.size());
                if (take && !SendAll(client, std::string_view(buffer).substr(0, take))) break;
                remaining -= take;
                buffer.clear();
                if (remaining == 0 || ReadSome(origin, buffer) <= 0) break;
            }
        } else {
            // Without a length, everything is passed on until the origin closes or falls idle.
            do {
                if (!buffer.empty() && !SendAll(client, buffer)) break;
                buffer.clear();
            } while (ReadSome(origin, buffer) > 0);
        }
        break;
    }
    untrackAndClose(origin);
}

// Nothing listens until start succeeds.
LoopbackProxy::LoopbackProxy(PostHandler handler) : m_state(std::make_shared<State>())
{
    m_state->handler = std::move(handler);
}

// Sets stopping and shuts down the listener and every tracked socket under the mutex. This wakes
// blocked accept, poll and recv calls as well as POSTs waiting for a verdict. It then joins the
// accept thread and waits until no connection thread runs. The listener is closed last, so the
// accept thread never uses a closed descriptor.
LoopbackProxy::~LoopbackProxy()
{
    State& state = *m_state;
    {
        std::unique_lock lock(state.mutex);
        state.stopping = true;
        if (state.listenFd >= 0) shutdown(state.listenFd, SHUT_RDWR);
        for (int fd : state.openFds) shutdown(fd, SHUT_RDWR);
        state.changed.notify_all();
    }
    if (state.acceptThread.joinable()) state.acceptThread.join();
    std::unique_lock lock(state.mutex);
    state.changed.wait(lock, [&] { return state.activeConnections == 0; });
    if (state.listenFd >= 0) close(state.listenFd);
}

bool LoopbackProxy::start(std::string* why)
{
    State& state = *m_state;
    // Port 0 lets the kernel choose a free port; getsockname reads back which one.
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 64) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (why) *why = std::string("无法在本机回环地址上建立浏览器代理：") + std::strerror(errno);
        if (fd >= 0) close(fd);
        return false;
    }
    state.listenFd = fd;
    state.port = ntohs(address.sin_port);
    // The accept thread holds its own reference to the State.
    state.acceptThread = std::thread([self = m_state] { self->acceptLoop(self); });
    return true;
}

// 0 until start succeeds.
uint16_t LoopbackProxy::port() const { return m_state->port; }

std::string LoopbackProxy::uri() const { return "http://127.0.0.1:" + std::to_string(m_state->port); }

// Read under the mutex because connection threads are counted on the accept thread.
size_t LoopbackProxy::connectionsServed() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->served;
}
