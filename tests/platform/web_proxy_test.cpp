// The browser host's loopback proxy over real sockets, the form bodies it reports, and the
// bound on self-navigating pages.
#include "platform/webkit/web_form_body.h"
#include "platform/webkit/web_loopback_proxy.h"
#include "platform/webkit/web_navigation_loop_guard.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <iostream>
#include <thread>

#include "tests/support/loopback_server.h"

namespace {

using namespace std::chrono_literals;
using testing_support::HttpReply;
using testing_support::LoopbackServer;

// Sends `request` to the proxy and reads the whole answer.
std::string Exchange(uint16_t port, const std::string& request)
{
    // The socket is opened without error checks. A failed connect returns the text "connect
    // failed" as the answer, which no caller's expected reply matches.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return "connect failed";
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer;
    char buffer[4096];
    // Reads until the peer closes or recv fails, so this returns only after the proxy ends the
    // connection.
    for (ssize_t got; (got = recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<size_t>(got));
    close(fd);
    return answer;
}

std::string NavigationPost(const LoopbackServer& server, const std::string& body)
{
    // Absolute-form target, as a browser sends to its proxy. "Sec-Fetch-Mode: navigate" is what
    // makes the proxy hold the POST, and the Proxy-Connection header is later checked to be gone
    // upstream.
    return "POST " + server.url("/post") + " HTTP/1.1\r\nHost: x\r\nSec-Fetch-Mode: navigate\r\nProxy-Connection: keep-alive\r\n"
           "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

TEST(LoopbackProxy, HoldsANavigationPostUntilDecidedAndPassesTheRestThrough)
{
    LoopbackServer server(HttpReply("<p>hi</p>"));
    std::promise<std::shared_ptr<HeldPost>> arrived;
    // A promise can be fulfilled only once, so each held POST needs a fresh one. The pointer is
    // swapped under the same mutex the proxy's callback takes, because the callback runs on
    // another thread.
    auto next = std::make_shared<std::promise<std::shared_ptr<HeldPost>>>();
    std::mutex mutex;
    LoopbackProxy proxy([&](std::shared_ptr<HeldPost> post) {
        std::lock_guard lock(mutex);
        next->set_value(std::move(post));
    });
    std::string why;
    ASSERT_TRUE(proxy.start(&why)) << why;

    // Refused: the server never sees it, the browser gets "204".
    auto answer = std::async(std::launch::async, [&] { return Exchange(proxy.port(), NavigationPost(server, "a=1&b=%E4")); });
    std::shared_ptr<HeldPost> held = next->get_future().get();
    EXPECT_EQ(held->request().body, "a=1&b=%E4");
    EXPECT_EQ(held->request().url, server.url("/post"));
    // Waiting 200 ms with no answer shows the proxy sends nothing while the POST is held.
    EXPECT_EQ(answer.wait_for(200ms), std::future_status::timeout) << "held until decided";  // nothing may come meanwhile
    held->refuse();
    EXPECT_EQ(answer.get().rfind("HTTP/1.1 204 ", 0), 0u);
    // Zero upstream connections shows the refused POST never reached the server.
    EXPECT_EQ(server.connectionCount(), 0u);

    // Forwarded: the server gets the very body, in origin form, and the answer comes back.
    {
        std::lock_guard lock(mutex);
        next = std::make_shared<std::promise<std::shared_ptr<HeldPost>>>();
    }
    answer = std::async(std::launch::async, [&] { return Exchange(proxy.port(), NavigationPost(server, "x=%0D%0A+")); });
    // forward() releases the held request upstream, and the origin's reply is relayed back to the
    // browser connection.
    next->get_future().get()->forward();
    EXPECT_NE(answer.get().find("<p>hi</p>"), std::string::npos);
    ASSERT_TRUE(server.waitForConnections(1));
    std::string sent = server.requests()[0];
    EXPECT_EQ(sent.substr(0, sent.find("\r\n")), "POST /post HTTP/1.1");
    // The body arrives byte for byte, percent escapes and '+' included, and the hop header below
    // is stripped.
    EXPECT_EQ(sent.substr(sent.find("\r\n\r\n") + 4), "x=%0D%0A+");
    EXPECT_EQ(sent.find("Proxy-Connection"), std::string::npos);

    // A script's POST is no navigation and is not held; nor is anything asked of the proxy itself.
    std::string fetch = "POST " + server.url("/api") + " HTTP/1.1\r\nSec-Fetch-Mode: cors\r\nContent-Length: 1\r\n\r\nz";
    // A cors-mode POST passes straight through without invoking the callback.
    EXPECT_NE(Exchange(proxy.port(), fetch).find("<p>hi</p>"), std::string::npos);
    // A request aimed at the proxy's own address gets 403, and CONNECT gets 501.
    EXPECT_EQ(Exchange(proxy.port(), "GET " + proxy.uri() + "/ HTTP/1.1\r\n\r\n").rfind("HTTP/1.1 403 ", 0), 0u);
    EXPECT_EQ(Exchange(proxy.port(), "CONNECT example.org:443 HTTP/1.1\r\n\r\n").rfind("HTTP/1.1 501 ", 0), 0u);
}

TEST(LoopbackProxy, ReadsRequestsAsTheBrowserSendsThemToItsProxy)
{
    struct Case {
        std::string head;
        std::string url;     // empty: refused
        std::string target;
    };
    // The second case shows normalisation: scheme and host are lowercased, default port 80 is
    // dropped and an empty path becomes "/". The third drops the fragment. The refused cases are
    // CONNECT, an origin-form target, https, user info, a port above 65535 and a folded header
    // line.
    std::vector<Case> cases = {
        {"POST http://127.0.0.1:8080/a/b?q=1 HTTP/1.1\r\nHost: x\r\n\r\n", "http://127.0.0.1:8080/a/b?q=1", "/a/b?q=1"},
        {"GET HTTP://Example.ORG:80?q HTTP/1.1\r\n\r\n", "http://example.org/?q", "/?q"},
        {"GET http://h/p#frag HTTP/1.1\r\n\r\n", "http://h/p", "/p"},
        {"CONNECT h:443 HTTP/1.1\r\n\r\n", "", ""},
        {"GET /origin-form HTTP/1.1\r\n\r\n", "", ""},
        {"GET https://h/ HTTP/1.1\r\n\r\n", "", ""},
        {"GET http://user@h/ HTTP/1.1\r\n\r\n", "", ""},
        {"GET http://h:99999/ HTTP/1.1\r\n\r\n", "", ""},
        {"GET http://h/ HTTP/1.1\r\nA: 1\r\n folded\r\n\r\n", "", ""},
    };
    for (const Case& c : cases) {
        std::string why;
        std::optional<ProxyRequest> request = ParseProxyRequestHead(c.head, &why);
        if (c.url.empty()) {
            EXPECT_FALSE(request.has_value()) << c.head;
            // Every refusal comes with a reason.
            EXPECT_FALSE(why.empty());
            continue;
        }
        ASSERT_TRUE(request.has_value()) << c.head << why;
        EXPECT_EQ(request->url, c.url);
        EXPECT_EQ(request->target, c.target);
    }

    // Passing nullptr for the reason is accepted.
    ProxyRequest request = *ParseProxyRequestHead(
        "POST http://h/p HTTP/1.1\r\nHost: h\r\nProxy-Connection: keep-alive\r\nConnection: keep-alive, X-Hop\r\n"
        "X-Hop: 1\r\nTransfer-Encoding: chunked\r\nCookie: c=1\r\n\r\n", nullptr);
    request.body = "a=1";
    // Proxy-Connection, Connection, the X-Hop header that Connection names, and Transfer-Encoding
    // are dropped; Host and Cookie keep their order. Content-Length is set from the body (3 bytes)
    // and "Connection: close" is appended.
    EXPECT_EQ(OriginRequestHead(request), "POST /p HTTP/1.1\r\nHost: h\r\nCookie: c=1\r\nContent-Length: 3\r\nConnection: close\r\n\r\n");

    size_t consumed = 0;
    bool malformed = false;
    // The chunk extension ";ext=1" and the trailer are skipped. The chunks "a=1" and "&b" are
    // joined, and consumed stops just before "NEXT".
    std::string chunked = "3;ext=1\r\na=1\r\n2\r\n&b\r\n0\r\nTrailer: x\r\n\r\nNEXT";
    EXPECT_EQ(DecodeChunked(chunked, &consumed, &malformed), std::optional<std::string>("a=1&b"));
    EXPECT_EQ(chunked.substr(consumed), "NEXT");
    // Input cut off mid-chunk returns nothing without setting malformed, so a caller can wait for
    // more bytes. A size that is not hex sets malformed.
    EXPECT_FALSE(DecodeChunked("3\r\na=", &consumed, &malformed).has_value());
    EXPECT_FALSE(malformed) << "incomplete, not malformed";
    EXPECT_FALSE(DecodeChunked("zz\r\n", &consumed, &malformed).has_value());
    EXPECT_TRUE(malformed);
}

// A web socket's switch of protocol keeps its connection, both ways, through the proxy.
TEST(LoopbackProxy, RelaysAProtocolSwitchBothWays)
{
    // Port 0 from the zeroed address lets the system choose a free port, which getsockname then
    // reads back.
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    listen(listener, 1);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::string serverSaw;
    std::thread echo([&] {
        int fd = accept(listener, nullptr, nullptr);
        char buffer[4096];
        // Reads until the end of the request head. Bytes after the blank line may come in the same
        // read.
        while (serverSaw.find("\r\n\r\n") == std::string::npos) {
            ssize_t got = recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            serverSaw.append(buffer, static_cast<size_t>(got));
        }
        std::string switched = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n";
        send(fd, switched.data(), switched.size(), MSG_NOSIGNAL);
        std::string early = serverSaw.substr(serverSaw.find("\r\n\r\n") + 4);
        // Drops those early bytes from serverSaw so it holds only the head. The same bytes are
        // echoed back after the 101.
        serverSaw.resize(serverSaw.size() - early.size());
        // If nothing came with the head, one more read waits for the bytes the client sends after
        // it.
        if (early.empty()) {
            ssize_t got = recv(fd, buffer, sizeof buffer, 0);
            if (got > 0) early.assign(buffer, static_cast<size_t>(got));
        }
        send(fd, early.data(), early.size(), MSG_NOSIGNAL);
        close(fd);
    });
    // No callback is needed, since this test sends no POST.
    LoopbackProxy proxy(nullptr);
    ASSERT_TRUE(proxy.start(nullptr));
    std::string request = "GET http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) +
                          "/ws HTTP/1.1\r\nHost: h\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\nping";
    std::string answer = Exchange(proxy.port(), request);
    echo.join();
    close(listener);
    EXPECT_NE(serverSaw.find("GET /ws HTTP/1.1\r\n"), std::string::npos);
    EXPECT_NE(serverSaw.find("Upgrade: websocket\r\nConnection: Upgrade\r\n"), std::string::npos);
    // "ping" travelled through the proxy to the server after the 101 and back again, so the
    // connection stayed open in both directions.
    EXPECT_EQ(answer, "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\nping");
}

// What a GET costs through the proxy compared with going straight to the server.
TEST(LoopbackProxy, CostPerRequest)
{
    LoopbackServer server(HttpReply(std::string(2000, 'x')));
    // Any held POST is forwarded at once, so the proxy adds only its relaying cost.
    LoopbackProxy proxy([](std::shared_ptr<HeldPost> post) { post->forward(); });
    ASSERT_TRUE(proxy.start(nullptr));
    // Taken in turns, and the median of each, since the machine is shared.
    constexpr int kRounds = 400;
    std::vector<double> direct, proxied;
    auto once = [](uint16_t port, const std::string& target) {
        auto start = std::chrono::steady_clock::now();
        // "Connection: close" makes the server end the exchange, which is what lets Exchange
        // return.
        Exchange(port, "GET " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    };
    // Direct and proxied requests alternate, so slow spells on the machine hit both series alike.
    for (int i = 0; i < kRounds; ++i) {
        direct.push_back(once(server.port(), "/p"));
        proxied.push_back(once(proxy.port(), server.url("/p")));
    }
    auto median = [](std::vector<double> v) {
        // The vector is taken by value, so nth_element reorders only a copy. Element size/2 is the
        // median, the upper middle one for an even count such as 400.
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    std::cout << "[ measure  ] GET direct " << median(direct) << " us, through the proxy " << median(proxied) << " us (medians)\n";
    // RecordProperty puts the values into gtest's XML output, truncated to whole microseconds.
    RecordProperty("direct_us", static_cast<int>(median(direct)));
    RecordProperty("proxied_us", static_cast<int>(median(proxied)));
}

TEST(FormBody, IsUrlencodedFromTheBytesTheBrowserSent)
{
    struct Case {
        const char* name;
        std::string type, body, expected;
    };
    // Multipart parts become name=value pairs. Space becomes '+' and '&', '=', '+', '%' and CR LF
    // are escaped. The UTF-8 name's bytes are percent-escaped, and a file part gives its filename.
    // In text/plain, each CR LF starting a line with an '=' begins a new pair, and "l2" without
    // one continues the value as %0D%0A.
    std::vector<Case> cases = {
        {"urlencoded unchanged", "application/x-www-form-urlencoded", "a=1+2&b=%26", "a=1+2&b=%26"},
        {"multipart", "multipart/form-data; boundary=XyZ",
         "--XyZ\r\nContent-Disposition: form-data; name=\"t\"\r\n\r\na b&c=d+e%f\r\n"
         "--XyZ\r\nContent-Disposition: form-data; name=\"\xE5\x90\x8D\"\r\n\r\nl1\r\nl2\r\n"
         "--XyZ\r\nContent-Disposition: form-data; name=\"q%22\"; filename=\"f.txt\"\r\nContent-Type: text/plain\r\n\r\nDATA\r\n--XyZ--\r\n",
         "t=a+b%26c%3Dd%2Be%25f&%E5%90%8D=l1%0D%0Al2&q%22=f.txt"},
        {"plain text", "text/plain", "t=a b&c=d\r\narea=l1\r\nl2\r\n", "t=a+b%26c%3Dd&area=l1%0D%0Al2"},
    };
    for (const Case& c : cases) EXPECT_EQ(UrlencodedFormBody(c.type, c.body), c.expected) << c.name;
}

TEST(NavigationLoopGuard, StopsPastTheBoundUntilTheUserActs)
{
    NavigationLoopGuard guard;
    auto t = NavigationLoopGuard::Clock::now();
    // Ten navigations 100 ms apart are admitted; the eleventh, at one second, is refused.
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(guard.admit("http://h/loop?" + std::to_string(i), t + i * 100ms));
    EXPECT_FALSE(guard.admit("http://h/loop", t + 1s));
    // Once stopped, the guard refuses even another address a minute later, until userActed().
    EXPECT_FALSE(guard.admit("http://h/elsewhere", t + 60s)) << "stays stopped";
    guard.userActed();
    EXPECT_TRUE(guard.admit("http://h/loop", t + 61s));

    NavigationLoopGuard slow;
    // Thirty navigations 600 ms apart never trip it.
    for (int i = 0; i < 30; ++i) EXPECT_TRUE(slow.admit("http://h/loop", t + i * 600ms)) << "one a little over the bound's pace";
    NavigationLoopGuard wide;
    // Fifty distinct addresses at the same instant are admitted, and the fifty-first is refused.
    for (int i = 0; i < 50; ++i) EXPECT_TRUE(wide.admit("http://h/p" + std::to_string(i), t));
    EXPECT_FALSE(wide.admit("http://h/p50", t)) << "many addresses at once";
}

}  // namespace
