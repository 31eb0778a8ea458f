#pragma once
// The web view's HTTP traffic goes through this proxy inside our own process, so that the body
// of a form the browser posts is read from the bytes the browser really sends, where no page
// script can reach. A POST that the browser sends for a navigation is held until the program
// has decided on it; everything else passes straight through.
//
// The proxy listens on 127.0.0.1 on a port the kernel picks and serves only connections from
// processes of our own user (the kernel's socket table says whose a connection is; any other
// process of that user could read our memory anyway). It never proxies to itself. Each client
// connection is served on a thread of its own, one request per connection.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A request as the browser sent it to its proxy.
struct ProxyRequest {
    std::string method;
    std::string url;                      // absolute, as on the request line ("http://host:port/path?q")
    std::string host;                     // from the URL, lower case
    uint16_t port = 80;
    std::string target;                   // origin form: path and query
    std::vector<std::pair<std::string, std::string>> headers;  // in order, as sent
    std::string body;                     // as sent; a chunked body is given joined

    // The value of the first header called `name` (any case); none when absent.
    std::optional<std::string> header(std::string_view name) const;
    // Whether the browser sent this for a navigation (a page, a frame, a new window) rather than
    // for a resource or a script's fetch: browsers mark it so, and scripts cannot set the mark.
    bool isNavigation() const;
};

// Parses a request head (up to and including the blank line) as a browser sends it to an HTTP
// proxy; none when it is not one (a CONNECT, an origin-form target, a scheme other than http).
std::optional<ProxyRequest> ParseProxyRequestHead(std::string_view head, std::string* why);

// The head to send to the origin server: origin-form target, hop-by-hop headers dropped,
// the body framed by its length, and the connection closed after the response; a protocol
// switch (a web socket) keeps its Upgrade and Connection headers and its connection.
std::string OriginRequestHead(const ProxyRequest& request);

// Decodes a chunked body in `data`; none while incomplete. `consumed` tells how many bytes of
// `data` it took, trailers included.
std::optional<std::string> DecodeChunked(std::string_view data, size_t* consumed, bool* malformed);

// Whether the socket's peer on the loopback interface belongs to a process of our own user.
bool LoopbackPeerIsOurUser(int fd);

// A navigation POST held at the proxy. Exactly one of forward() and refuse() takes effect; the
// first call wins. Dropping the last reference without either refuses it.
class HeldPost {
public:
    virtual ~HeldPost() = default;
    virtual const ProxyRequest& request() const = 0;
    // Lets the browser's request go on to the server, unchanged.
    virtual void forward() = 0;
    // Answers the browser with "204 No Content", which leaves its current page as it is.
    virtual void refuse() = 0;
};

class HeldPostHandle;

class LoopbackProxy {
public:
    // Runs on a proxy thread for each navigation POST; the request waits until the HeldPost is
    // answered, from any thread.
    using PostHandler = std::function<void(std::shared_ptr<HeldPost>)>;

    explicit LoopbackProxy(PostHandler handler);
    // Stops listening, refuses what is still held, and waits for the connection threads.
    ~LoopbackProxy();
    LoopbackProxy(const LoopbackProxy&) = delete;
    LoopbackProxy& operator=(const LoopbackProxy&) = delete;

    // Binds and starts accepting; false with the reason when it could not.
    bool start(std::string* why);
    uint16_t port() const;
    // "http://127.0.0.1:<port>"
    std::string uri() const;

    // Connections from the browser served so far.
    size_t connectionsServed() const;

private:
    friend class HeldPostHandle;
    struct State;
    std::shared_ptr<State> m_state;
};
