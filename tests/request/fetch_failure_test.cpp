/*
 * Checks fetches that fail before any reply: unsupported scheme, unresolvable or empty host,
 * refused or out-of-range port, and a connect that never completes. Each must show one box with
 * the first line and a reason in the locale's character set. Each must also leave head and body as
 * they were and record the failure. A live loopback server stands by to prove none of these
 * fetches connects to it. A separate test checks the box's first line in two locales, and another
 * that the connect limit ends a connect to a listener that never accepts.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/text/codepage.h"
#include "request/request.h"
#include "tests/request/raw_peer.h"
#include "tests/request/request_fixtures.h"
#include "tests/support/loopback_address.h"
#include "tests/support/loopback_server.h"
#include "tests/support/scoped_locale.h"

using namespace request_testing;
using testing_support::HttpReply;
using testing_support::LoopbackServer;
using testing_support::ScopedLocale;

namespace {

// A loopback port that nobody listens on.
uint16_t RefusedPort()
{
    // Binds port 0 to get a free loopback port and returns it; the socket never listens and is
    // closed on return, so connections to it are refused.
    ScopedFd probe(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in address = testing_support::LoopbackAddress(0);
    ::bind(probe.get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    return BoundPort(probe.get());
}


void ExpectOneFailureBox(const FetchResult& got, const std::string& reasonUtf8, const std::string& what)
{
    ASSERT_EQ(got.boxes.size(), 1u) << what;
    // The main text, then one line that says why.
    EXPECT_EQ(got.boxes[0].text, LocalText("获取失败\n" + reasonUtf8)) << what;
    // The box has an empty caption and the plain OK-button type.
    EXPECT_EQ(got.boxes[0].caption, "") << what;
    EXPECT_EQ(got.boxes[0].type, static_cast<unsigned>(MB_OK)) << what;
}

}  // namespace

TEST(FetchFailureTest, EveryFailureShowsOneBoxWithItsReasonAndLeavesTheStringsAlone)
{
    ScopedLocale locale("zh_CN.UTF-8");
    // Its port is one every failing case must not reach; the check follows the loop.
    LoopbackServer server(HttpReply("must not be reached"));
    const std::string port = std::to_string(server.port());
    const std::string refused = std::to_string(RefusedPort());
    struct Case {
        const char* what;
        std::string url;
        std::string reason;
    };
    // In the wrap case, port + 65536 would equal the live port if cut to 16 bits, so the fetch
    // must reject the number instead of connecting.
    const Case cases[] = {
        {"secure-HTTP scheme", "https://127.0.0.1:" + port + "/", "不支持的协议“HTTPS”：只支持 http（不支持 https）"},
        {"no scheme but a port", "127.0.0.1:" + port + "/", "不支持的协议“127.0.0.1”：只支持 http（不支持 https）"},
        {"host that does not resolve", "http://no-such-host.invalid:" + port + "/", "无法解析主机名“NO-SUCH-HOST.INVALID”"},
        {"empty host", "http:///x", "地址中没有主机名"},
        {"refused port", "http://127.0.0.1:" + refused + "/", "连接被拒绝：127.0.0.1:" + refused},
        {"port that would wrap onto a live one", "http://127.0.0.1:" + std::to_string(server.port() + 65536) + "/",
         "端口 " + std::to_string(server.port() + 65536) + " 超出 0..65535 的范围"},
        {"negative port", "http://127.0.0.1:-1/", "端口 -1 超出 0..65535 的范围"},
    };
    for (const Case& c : cases) {
        OutcomeRecorder outcome;
        FetchResult post = Post(c.url, "a=1&b=2");
        ExpectOneFailureBox(post, c.reason, c.what);
        // A failed POST leaves `sent` holding the form data, and bytesSent stays 0.
        EXPECT_EQ(post.sent, "a=1&b=2") << c.what;
        EXPECT_EQ(post.head, "untouched head") << c.what;
        EXPECT_EQ(post.body, "untouched body") << c.what;
        EXPECT_TRUE(outcome.last().failed) << c.what;
        EXPECT_EQ(outcome.last().reason, LocalText(c.reason)) << c.what;
        EXPECT_EQ(outcome.last().bytesSent, 0u) << c.what;

        FetchResult get = Get(c.url);
        ExpectOneFailureBox(get, c.reason, c.what);
        // A failed GET leaves `sent` empty.
        EXPECT_EQ(get.sent, "") << c.what;
        EXPECT_EQ(get.head, "untouched head") << c.what;
    }
    // No connection within 200 ms shows that no failing case reached the server.
    EXPECT_FALSE(server.waitForConnections(1, std::chrono::milliseconds(200))) << "a failed fetch reached the server";
}

TEST(FetchFailureTest, BoxTextIsInTheLocalesCharacterSet)
{
    struct Case {
        const char* locale;
        std::string text;
    };
    // The expected leading bytes of the box in each locale, followed by a newline, so the first
    // line must be encoded in the locale's own character set.
    const Case cases[] = {
        {"zh_CN.GBK", "\xBB\xF1\xC8\xA1\xCA\xA7\xB0\xDC"},
        {"zh_CN.UTF-8", "\xE8\x8E\xB7\xE5\x8F\x96\xE5\xA4\xB1\xE8\xB4\xA5"},
    };
    for (const Case& c : cases) {
        ScopedLocale locale(c.locale);
        // An https address fails at once, without a connection.
        FetchResult got = Get("https://127.0.0.1/");
        ASSERT_EQ(got.boxes.size(), 1u);
        EXPECT_EQ(got.boxes[0].text.substr(0, c.text.size() + 1), c.text + "\n") << c.locale;
    }
}

TEST(FetchFailureTest, ConnectionThatIsNeverAnsweredFailsAtTheConnectLimit)
{
    ScopedLocale locale("zh_CN.UTF-8");
    ExchangeLimits limits = kDefaultExchangeLimits;
    // A connect limit of 300 ms, which the reason shows as "0.3".
    limits.connectTimeout = std::chrono::milliseconds(300);
    ScopedLimits shorter(limits);
    SilentListener silent;
    auto started = std::chrono::steady_clock::now();
    FetchResult got = Post("http://127.0.0.1:" + std::to_string(silent.port) + "/", "a=1");
    // The failure must not come before the connect limit has passed.
    EXPECT_GE(std::chrono::steady_clock::now() - started, limits.connectTimeout);
    ExpectOneFailureBox(got, "0.3 秒内未能连接到 127.0.0.1:" + std::to_string(silent.port), "silent listener");
    EXPECT_EQ(got.sent, "a=1");
}
