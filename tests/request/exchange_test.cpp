/*
 * Tests the HTTP exchange against a loopback server. The Get and Post fixtures return a
 * FetchResult holding the request as sent, the response head and body, and any failure boxes.
 * Request::Exchange, called directly, fills an ExchangeResult with blocks the caller must free.
 * The cases cover the HTTP/1.0 request line, the upper-cased host line, where the head ends, how
 * the body is cut at a NUL or at the byte limit, and large bodies.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/text/codepage.h"
#include "request/request.h"
#include "tests/request/request_fixtures.h"
#include "tests/support/loopback_server.h"

using namespace request_testing;
using testing_support::HttpReply;
using testing_support::LoopbackServer;
using testing_support::Reply;

namespace {

// The port as decimal text, for URLs built by hand.
std::string PortOf(const LoopbackServer& server) { return std::to_string(server.port()); }

// A reply that sends exactly these bytes, with no added headers.
Reply Raw(const std::string& bytes)
{
    Reply reply;
    reply.bytes = bytes;
    return reply;
}

// A body of `size` bytes with every byte value but NUL.
std::string PatternBody(size_t size)
{
    std::string body(size, '\0');
    // The values always fall between 1 and 255, so a cut at NUL cannot shorten the body. The i /
    // 251 term shifts the cycle, for example i = 251 gives 1 + 1758 % 255 = 229.
    for (size_t i = 0; i < size; ++i) body[i] = static_cast<char>(1 + (i * 7 + i / 251) % 255);
    return body;
}

// The streamed message runs only when the expectation fails, so boxes[0] is read only when at
// least one box exists.
void ExpectNoFailure(const FetchResult& got) { EXPECT_TRUE(got.boxes.empty()) << got.boxes[0].text; }

}  // namespace

// The port goes to the socket, not into the host line. The host is upper-cased but the path keeps
// its case, and got.sent matches byte for byte what the server received.
TEST(ExchangeTest, GetSendsAnHttp10RequestWithHostAndTheTranscriptIsWhatArrived)
{
    LoopbackServer server(HttpReply("<p>hi</p>"));
    FetchResult got = Get("http://localhost:" + PortOf(server) + "/Path/Index.html?q=A");
    ExpectNoFailure(got);
    ASSERT_TRUE(server.waitForConnections(1));
    // The port goes to the socket, not into the host line; the host is upper-cased, the path not.
    EXPECT_EQ(server.requests().at(0), ExpectedHead("GET /Path/Index.html?q=A HTTP/1.0", "LOCALHOST"));
    EXPECT_EQ(got.sent, server.requests().at(0));
    EXPECT_EQ(got.head, "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: 9\r\n"
                        "Connection: close\r\n\r\n");
    EXPECT_EQ(got.body, "<p>hi</p>");
}

TEST(ExchangeTest, UrlWithoutPathAsksForTheRoot)
{
    LoopbackServer server(HttpReply("root"));
    FetchResult got = Get("http://127.0.0.1:" + PortOf(server));
    ExpectNoFailure(got);
    EXPECT_EQ(got.sent, ExpectedHead("GET / HTTP/1.0", "127.0.0.1"));
    EXPECT_EQ(got.body, "root");
}

TEST(ExchangeTest, PostCarriesLengthTypeAndExactlyTheFormData)
{
    struct Case {
        std::string formData;
        std::string lengthLine;
    };
    // The lengths count bytes: 2 + 6000 + 12 = 6014. Empty form data still sends POST, but with
    // neither a length line nor a body.
    const Case cases[] = {
        {"a=1", "Content-Length: 3\r\n"},
        {"k=" + std::string(6000, 'v') + "&x=%E4%B8%AD", "Content-Length: 6014\r\n"},
        {"", ""},  // POST all the same: no length line and no body
    };
    for (const Case& c : cases) {
        LoopbackServer server(HttpReply("ok"));
        FetchResult got = Post(server.url("/form"), c.formData);
        ExpectNoFailure(got);
        ASSERT_TRUE(server.waitForConnections(1));
        std::string expected = ExpectedHead("POST /form HTTP/1.0", "127.0.0.1", c.lengthLine, kFormType) + c.formData;
        EXPECT_EQ(server.requests().at(0), expected) << c.formData.size() << " bytes of form data";
        EXPECT_EQ(got.sent, expected);
        EXPECT_EQ(got.body, "ok");
    }
}

// A path and query of more than 5000 bytes goes out unshortened.
TEST(ExchangeTest, LongPathGoesOutWhole)
{
    LoopbackServer server(HttpReply("long"));
    const std::string path = "/" + std::string(3000, 'P') + "?q=" + std::string(2000, 'q');
    FetchResult got = Get(server.url(path));
    ExpectNoFailure(got);
    ASSERT_TRUE(server.waitForConnections(1));
    EXPECT_EQ(server.requests().at(0), ExpectedHead("GET " + path + " HTTP/1.0", "127.0.0.1"));
    EXPECT_EQ(got.sent, server.requests().at(0));
}

// The head ends at the first line made only of carriage returns. A bare LF line counts, and so
// does a line of two CRs. A reply that opens with LF has a head of just "\n". A reply with no
// empty line is all head, and an immediate close gives an empty head and body without a failure
// box. Slow 3-byte pieces split the same way. The body shown stops at a NUL, and high bytes pass
// unchanged when there is no Content-Encoding header.
TEST(ExchangeTest, HeadEndsAtTheFirstLineOfNothingButCarriageReturns)
{
    struct Case {
        const char* what;
        Reply reply;
        std::string head;
        std::string body;
    };
    Reply pieces = Raw("HTTP/1.0 200 OK\r\nX-A: 1\r\n\r\nslow body in pieces");
    pieces.mode = Reply::Mode::Pieces;
    pieces.pieceSize = 3;
    pieces.pieceDelay = std::chrono::milliseconds(2);
    Reply closed;
    closed.mode = Reply::Mode::CloseAtOnce;
    const Case cases[] = {
        {"CR LF lines", Raw("HTTP/1.0 200 OK\r\nA: b\r\n\r\nbody\r\n\r\nmore"), "HTTP/1.0 200 OK\r\nA: b\r\n\r\n",
         "body\r\n\r\nmore"},
        {"bare LF lines", Raw("HTTP/1.0 200 OK\nA: b\n\nbody\n\nmore"), "HTTP/1.0 200 OK\nA: b\n\n", "body\n\nmore"},
        {"LF first", Raw("\nHTTP/1.0 200 OK\r\n\r\nx"), "\n", "HTTP/1.0 200 OK\r\n\r\nx"},
        {"line of two CRs", Raw("HTTP/1.0 200 OK\r\n\r\r\nbody"), "HTTP/1.0 200 OK\r\n\r\r\n", "body"},
        {"closed without an empty line", Raw("HTTP/1.0 200 OK\r\nX: y"), "HTTP/1.0 200 OK\r\nX: y", ""},
        {"closed without a word", closed, "", ""},
        {"slow, in pieces", pieces, "HTTP/1.0 200 OK\r\nX-A: 1\r\n\r\n", "slow body in pieces"},
        {"NUL in the body", Raw("HTTP/1.0 200 OK\r\n\r\n" + std::string("ab\0cd", 5)), "HTTP/1.0 200 OK\r\n\r\n", "ab"},
        {"high bytes pass unchanged", Raw("HTTP/1.0 200 OK\r\n\r\n\x1f\x8b\x08\xD6\xD0\xFF"), "HTTP/1.0 200 OK\r\n\r\n",
         "\x1f\x8b\x08\xD6\xD0\xFF"},
    };
    for (const Case& c : cases) {
        LoopbackServer server(c.reply);
        FetchResult got = Get(server.url("/"));
        ExpectNoFailure(got);
        EXPECT_EQ(got.head, c.head) << c.what;
        EXPECT_EQ(got.body, c.body) << c.what;
        EXPECT_EQ(got.sent, ExpectedHead("GET / HTTP/1.0", "127.0.0.1")) << c.what;
    }
}

// Called directly, Exchange counts all 3005 body bytes, including the NUL at offset 2, and adds
// one NUL after the last byte. Passing form data makes the request a POST with Content-Length: 3,
// and the transcript comes back as a NUL-terminated string.
TEST(ExchangeTest, ExchangeCountsEveryBodyByteAndHandsOverNulTerminatedBlocks)
{
    const std::string body = std::string("ab\0cd", 5) + PatternBody(3000);
    LoopbackServer server(Raw("HTTP/1.0 200 OK\r\n\r\n" + body));
    Request request;
    ExchangeResult result{nullptr, nullptr, nullptr, -1};
    char formData[] = "a=1";
    ASSERT_EQ(request.Exchange(server.url("/x").c_str(), nullptr, formData, 3, result), 0);
    EXPECT_STREQ(result.head, "HTTP/1.0 200 OK\r\n\r\n");
    ASSERT_EQ(result.bodyLength, static_cast<int32_t>(body.size()));
    EXPECT_EQ(std::string(result.body, body.size() + 1), body + '\0');
    EXPECT_EQ(std::string(result.transcript),
              ExpectedHead("POST /x HTTP/1.0", "127.0.0.1", "Content-Length: 3\r\n") + "a=1");
    std::free(result.transcript);
    std::free(result.head);
    std::free(result.body);
}

// An https URL fails with 1, and the result keeps its starting values, including bodyLength -7.
TEST(ExchangeTest, ResultIsUntouchedWhenTheExchangeFails)
{
    Request request;
    ExchangeResult result{nullptr, nullptr, nullptr, -7};
    EXPECT_EQ(request.Exchange("https://127.0.0.1/", nullptr, nullptr, 0, result), 1);
    EXPECT_EQ(result.transcript, nullptr);
    EXPECT_EQ(result.bodyLength, -7);
}

// 40u << 20 is 41943040 bytes, which must arrive whole under the default limits.
TEST(ExchangeTest, BodyOfTensOfMegabytesIsCollectedWhole)
{
    const std::string body = PatternBody(40u << 20);
    LoopbackServer server(HttpReply(body, "application/octet-stream"));
    FetchResult got = Get(server.url("/big"));
    ExpectNoFailure(got);
    ASSERT_EQ(got.body.size(), body.size());
    EXPECT_TRUE(got.body == body);
}

TEST(ExchangeTest, ResponseStopsAtItsByteLimitAsThoughClosed)
{
    // The limit counts head and body together. With a 19-byte head, 81 body bytes are kept. With
    // no blank line in the first 100 bytes, those 100 bytes are all head and the body is empty.
    // Neither case adds a failure box.
    ExchangeLimits limits = kDefaultExchangeLimits;
    limits.responseBytes = 100;
    ScopedLimits shorter(limits);
    const std::string head = "HTTP/1.0 200 OK\r\n\r\n";
    const std::string body = PatternBody(5000);
    struct Case {
        std::string reply;
        std::string head;
        std::string body;
    };
    const Case cases[] = {
        {head + body, head, body.substr(0, 100 - head.size())},
        {"HTTP/1.0 200 OK\r\n" + std::string(200, 'h'), ("HTTP/1.0 200 OK\r\n" + std::string(200, 'h')).substr(0, 100), ""},
    };
    for (const Case& c : cases) {
        LoopbackServer server(Raw(c.reply));
        FetchResult got = Get(server.url("/"));
        ExpectNoFailure(got);
        EXPECT_EQ(got.head, c.head);
        EXPECT_EQ(got.body, c.body);
    }
}
