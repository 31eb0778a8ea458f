// The response reader against a plain reference of the head/body rule, over a socketpair, with
// the reply written in pieces of every size: the buffered reader must split exactly as reading
// the head one byte at a time did.
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "request/exchange_watch.h"
#include "request/response_read.h"
#include "tests/request/raw_peer.h"

using namespace request_testing;
using std::chrono::milliseconds;

namespace {

// The rule as written: the head ends with the LF of the first line holding nothing but CRs.
std::pair<std::string, std::string> ReferenceSplit(const std::string& reply)
{
    size_t lineLength = 0;
    for (size_t i = 0; i < reply.size(); ++i) {
        if (reply[i] == '\n') {
            if (lineLength == 0) return {reply.substr(0, i + 1), reply.substr(i + 1)};
            lineLength = 0;
        } else if (reply[i] != '\r') {
            ++lineLength;
        }
    }
    return {reply, ""};
}

std::string Binary(size_t size, bool withNul)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((withNul ? 0 : 1) + (i * 13 + i / 509) % 255);
    return bytes;
}

// Writes `reply` into one end in pieces of `piece` bytes, then closes it unless told to hold.
ResponseRead ReadThroughPair(const std::string& reply, size_t piece, const ResponseLimits& limits,
                             milliseconds pause = milliseconds(0), bool hold = false)
{
    int ends[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    ScopedFd reader(ends[0]);
    std::thread writer([&, fd = ends[1]] {
        for (size_t at = 0; at < reply.size(); at += piece) {
            SendEvery(fd, reply.substr(at, piece));
            if (pause.count() > 0) std::this_thread::sleep_for(pause);
        }
        if (hold) std::this_thread::sleep_for(limits.idle * 3);
        ::close(fd);
    });
    ExchangeWatch watch;
    ResponseRead read = ReadResponse(reader.get(), limits, &watch);
    writer.join();
    EXPECT_EQ(watch.bytesReceived.load(), read.received);
    return read;
}

}  // namespace

TEST(ResponseReaderTest, SplitsExactlyAsTheByteByByteRuleAcrossPieceSizes)
{
    const std::string head = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n";
    struct Case {
        const char* what;
        std::string reply;
    };
    const Case cases[] = {
        {"CR LF lines", "HTTP/1.0 200 OK\r\nA: b\r\n\r\nbody\r\n\r\nmore"},
        {"bare LF lines", "HTTP/1.0 200 OK\nA: b\n\nbody\n\nmore"},
        {"LF first", "\nHTTP/1.0 200 OK\r\n\r\nx"},
        {"line of two CRs", "HTTP/1.0 200 OK\r\n\r\r\nbody"},
        {"no empty line", "HTTP/1.0 200 OK\r\nX: y"},
        {"nothing", ""},
        {"NUL in head and body", std::string("HTTP/1.0 200 OK\r\nX: a\0b\r\n\r\nab\0cd", 30)},
        {"1 KB body", head + Binary(1000, false)},
        {"1 MB body with NULs", head + Binary(1u << 20, true)},
        {"10 MB body, announced", "HTTP/1.0 200 OK\r\nContent-Length: 10000000\r\n\r\n" + Binary(10'000'000, false)},
        {"announced longer than sent", "HTTP/1.0 200 OK\r\nContent-Length: 900000000\r\n\r\nshort"},
        {"head longer than one read", "HTTP/1.0 200 OK\r\nX: " + std::string(40000, 'h') + "\r\n\r\nafter"},
    };
    const size_t pieces[] = {1, 7, 4096, 1u << 30};
    for (const Case& c : cases) {
        auto [wantHead, wantBody] = ReferenceSplit(c.reply);
        for (size_t piece : pieces) {
            if (piece < 4096 && c.reply.size() > 100000) continue;  // byte-wise writes of megabytes prove nothing more
            ResponseRead read = ReadThroughPair(c.reply, piece, ResponseLimits{milliseconds(5000), size_t{1} << 30});
            EXPECT_EQ(read.end, ReadEnd::Closed) << c.what << ", pieces of " << piece;
            EXPECT_TRUE(read.head == wantHead) << c.what << ", pieces of " << piece;
            EXPECT_TRUE(read.body == wantBody) << c.what << ", pieces of " << piece << ": " << read.body.size();
            EXPECT_EQ(read.firstNul, wantBody.find('\0')) << c.what << ", pieces of " << piece;
            EXPECT_EQ(read.received, c.reply.size()) << c.what;
        }
    }
}

TEST(ResponseReaderTest, CapAndIdleLimitEndReadingWithWhatArrived)
{
    const std::string reply = "HTTP/1.0 200 OK\r\n\r\n" + Binary(50000, false);
    for (size_t cap : {size_t{5}, size_t{19}, size_t{20}, size_t{30000}}) {
        ResponseRead read = ReadThroughPair(reply, 4096, ResponseLimits{milliseconds(5000), cap});
        auto [wantHead, wantBody] = ReferenceSplit(reply.substr(0, cap));
        EXPECT_EQ(read.end, ReadEnd::Cap) << cap;
        EXPECT_EQ(read.head, wantHead) << cap;
        EXPECT_TRUE(read.body == wantBody) << cap;
    }
    // Slow pieces well inside the idle limit keep the reading alive; silence ends it.
    ResponseRead slow = ReadThroughPair("HTTP/1.0 200 OK\r\n\r\nslow", 3, ResponseLimits{milliseconds(300), 1u << 20},
                                        milliseconds(60), true);
    EXPECT_EQ(slow.end, ReadEnd::IdleLimit);
    EXPECT_EQ(slow.head, "HTTP/1.0 200 OK\r\n\r\n");
    EXPECT_EQ(slow.body, "slow");
}

TEST(ResponseReaderTest, FindHeaderReadsHeaderLinesOnly)
{
    const std::string head = "HTTP/1.0 200 Content-Encoding: no\r\ncontent-encoding:  gzip \r\nX-B: 2\nContent-Length: 12\r\n\r\n";
    EXPECT_EQ(FindHeader(head, "Content-Encoding"), "gzip");
    EXPECT_EQ(FindHeader(head, "content-length"), "12");
    EXPECT_EQ(FindHeader(head, "X-B"), "2");
    EXPECT_EQ(FindHeader(head, "X-Missing"), "");
    EXPECT_EQ(FindHeader("", "X"), "");
}
