// Bodies that the server compressed because the request asked for it.
#include <atomic>
#include <string>

#include <gtest/gtest.h>

#include "platform/text/codepage.h"
#include "request/decompress.h"
#include "request/request.h"
#include "tests/request/compress_fixtures.h"
#include "tests/request/request_fixtures.h"
#include "tests/support/loopback_server.h"
#include "tests/support/scoped_locale.h"

using namespace request_testing;
using testing_support::LoopbackServer;
using testing_support::Reply;
using testing_support::ScopedLocale;

namespace {

// The 3000 repeated bytes compress well. The trailing high bytes must come back byte for byte
// after decompression and display.
const std::string kPage = "<html><body>" + std::string(3000, 'x') + " \xE4\xB8\xAD\xE6\x96\x87 end</body></html>";

// XORs 8 bytes starting a third of the way into the stream, which leaves a stream of the right
// kind with damaged contents.
std::string Damaged(std::string stream)
{
    // Inside the compressed blocks, past any header.
    for (size_t i = stream.size() / 3; i < stream.size() / 3 + 8; ++i) stream[i] = static_cast<char>(stream[i] ^ 0x5A);
    return stream;
}

// What the body box shows of bytes taken as text.
std::string AsText(const std::string& bytes) { return bytes.substr(0, bytes.find('\0')); }

}  // namespace

// Every case checks three things: the returned status, that out never exceeds the cap even on
// failure, and that out matches exactly when the status is Ok. Damaged or foreign input gives
// Corrupt. A stream that stops early, including empty input and a gzip stream with part of its
// trailer cut off, gives Truncated.
TEST(DecompressTest, CodingsStatusesAndTheCap)
{
    // 4u << 20 is 4194304 bytes of one letter. With the cap at exactly that size the result is Ok,
    // while a cap one byte lower gives TooLarge.
    const std::string bomb(4u << 20, 'z');
    struct Case {
        const char* what;
        ContentCoding coding;
        std::string in;
        size_t cap;
        DecompressStatus status;
        std::string out;  // when Ok
    };
    const Case cases[] = {
        {"gzip", ContentCoding::Gzip, Gzipped(kPage), kResponseCap, DecompressStatus::Ok, kPage},
        {"zlib deflate", ContentCoding::Deflate, ZlibDeflated(kPage), kResponseCap, DecompressStatus::Ok, kPage},
        {"raw deflate", ContentCoding::Deflate, RawDeflated(kPage), kResponseCap, DecompressStatus::Ok, kPage},
        {"identity copies", ContentCoding::Identity, "as is", kResponseCap, DecompressStatus::Ok, "as is"},
        {"empty gzip stream", ContentCoding::Gzip, Gzipped(""), kResponseCap, DecompressStatus::Ok, ""},
        {"output exactly at the cap", ContentCoding::Gzip, Gzipped(bomb), bomb.size(), DecompressStatus::Ok, bomb},
        {"one byte past the cap", ContentCoding::Gzip, Gzipped(bomb), bomb.size() - 1, DecompressStatus::TooLarge, ""},
        {"bomb past a small cap", ContentCoding::Deflate, ZlibDeflated(bomb), 1000, DecompressStatus::TooLarge, ""},
        {"corrupt gzip", ContentCoding::Gzip, Damaged(Gzipped(kPage)), kResponseCap, DecompressStatus::Corrupt, ""},
        {"not gzip at all", ContentCoding::Gzip, "plain text", kResponseCap, DecompressStatus::Corrupt, ""},
        {"truncated gzip", ContentCoding::Gzip, Gzipped(kPage).substr(0, 40), kResponseCap, DecompressStatus::Truncated, ""},
        {"gzip without its trailer", ContentCoding::Gzip, Gzipped(kPage).substr(0, Gzipped(kPage).size() - 4),
         kResponseCap, DecompressStatus::Truncated, ""},
        {"truncated raw deflate", ContentCoding::Deflate, RawDeflated(kPage).substr(0, 20), kResponseCap,
         DecompressStatus::Truncated, ""},
        {"nothing at all", ContentCoding::Gzip, "", kResponseCap, DecompressStatus::Truncated, ""},
    };
    for (const Case& c : cases) {
        // out starts non-empty. Because the Ok cases compare it exactly, Decompress must replace
        // what was there, not append to it.
        std::string out = "stale";
        EXPECT_EQ(Decompress(c.coding, c.in, c.cap, out), c.status) << c.what;
        EXPECT_LE(out.size(), c.cap) << c.what;
        if (c.status == DecompressStatus::Ok) {
            EXPECT_TRUE(out == c.out) << c.what;
        }
    }
}

// With the stop flag already set, Decompress returns Stopped rather than inflating 16 MiB. With
// the flag cleared, the same input inflates fully to 16777216 bytes, which fits under
// kResponseCap.
TEST(DecompressTest, StopEndsALongExpansion)
{
    const std::string bomb = Gzipped(std::string(16u << 20, 'z'));
    std::atomic<bool> stop{true};
    std::string out;
    EXPECT_EQ(Decompress(ContentCoding::Gzip, bomb, kResponseCap, out, &stop), DecompressStatus::Stopped);
    stop = false;
    EXPECT_EQ(Decompress(ContentCoding::Gzip, bomb, kResponseCap, out, &stop), DecompressStatus::Ok);
    EXPECT_EQ(out.size(), 16u << 20);
}

// CodingOf ignores surrounding spaces and case and treats x-gzip as gzip. Empty or identity means
// Identity. An unknown coding, or a list of codings, gives Other.
TEST(DecompressTest, CodingNames)
{
    EXPECT_EQ(CodingOf("gzip"), ContentCoding::Gzip);
    EXPECT_EQ(CodingOf(" X-GZIP "), ContentCoding::Gzip);
    EXPECT_EQ(CodingOf("Deflate"), ContentCoding::Deflate);
    EXPECT_EQ(CodingOf(""), ContentCoding::Identity);
    EXPECT_EQ(CodingOf("identity"), ContentCoding::Identity);
    EXPECT_EQ(CodingOf("br"), ContentCoding::Other);
    EXPECT_EQ(CodingOf("gzip, deflate"), ContentCoding::Other);
}

// A full fetch through a loopback server. The head is kept exactly as sent, Content-Encoding line
// included. The body is decompressed, with no failure box. If decompression fails, the raw wire
// body is shown up to its first NUL, with a notice naming the coding and the reason.
TEST(DecompressTest, FetchShowsTheDecompressedBodyAndKeepsTheHeadAsSent)
{
    // The expected notices are written for this locale and pass through LocalText before
    // comparison.
    ScopedLocale locale("zh_CN.UTF-8");
    // 12 bytes with a NUL in the middle. After decompression the displayed body ends at that NUL,
    // leaving "before".
    const std::string withNul = std::string("before\0after", 12);
    const std::string bomb(2u << 20, 'b');
    struct Case {
        const char* what;
        std::string encoding;  // the header's value; empty: no header
        std::string wireBody;
        size_t cap;
        std::string body;
        std::string notice;
    };
    const Case cases[] = {
        {"gzip", "gzip", Gzipped(kPage), kResponseCap, kPage, ""},
        {"x-gzip", "x-gzip", Gzipped(kPage), kResponseCap, kPage, ""},
        {"zlib deflate", "deflate", ZlibDeflated(kPage), kResponseCap, kPage, ""},
        {"raw deflate", "deflate", RawDeflated(kPage), kResponseCap, kPage, ""},
        {"identity", "identity", "plain <b>page</b>", kResponseCap, "plain <b>page</b>", ""},
        {"compressed without saying so", "", Gzipped(kPage), kResponseCap, AsText(Gzipped(kPage)), ""},
        {"NUL after decompression", "gzip", Gzipped(withNul), kResponseCap, "before", ""},
        {"corrupt", "gzip", Damaged(Gzipped(kPage)), kResponseCap, AsText(Damaged(Gzipped(kPage))),
         "正文无法解压缩（gzip）：数据已损坏；显示的是收到的原始数据"},
        {"truncated", "deflate", ZlibDeflated(kPage).substr(0, 30), kResponseCap, AsText(ZlibDeflated(kPage).substr(0, 30)),
         "正文无法解压缩（deflate）：数据不完整；显示的是收到的原始数据"},
        {"inflates past a shortened cap", "gzip", Gzipped(bomb), 100000, AsText(Gzipped(bomb)),
         "正文无法解压缩（gzip）：解压后超过 100000 字节 的上限；显示的是收到的原始数据"},
    };
    for (const Case& c : cases) {
        ExchangeLimits limits = kDefaultExchangeLimits;
        // The cap for decompressed output comes from the response byte limit. The 2 MiB body
        // inflates past 100000 bytes, and the notice quotes that figure.
        limits.responseBytes = c.cap;
        ScopedLimits shorter(limits);
        Reply reply;
        reply.bytes = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n" +
                      (c.encoding.empty() ? "" : "Content-Encoding: " + c.encoding + "\r\n") + "\r\n" + c.wireBody;
        // Everything up to and including the blank line that ends the head.
        const std::string wireHead = reply.bytes.substr(0, reply.bytes.find("\r\n\r\n") + 4);
        LoopbackServer server(reply);
        OutcomeRecorder outcome;
        FetchResult got = Get(server.url("/page"));
        EXPECT_TRUE(got.boxes.empty()) << c.what;
        EXPECT_EQ(got.head, wireHead) << c.what;
        EXPECT_EQ(got.sent, ExpectedHead("GET /page HTTP/1.0", "127.0.0.1")) << c.what;
        EXPECT_TRUE(got.body == c.body) << c.what << ": " << got.body.size() << " bytes";
        EXPECT_EQ(outcome.last().notice, LocalText(c.notice)) << c.what;
        // Counts the wire bytes, meaning the compressed body plus the head, not the decompressed
        // size.
        EXPECT_EQ(outcome.last().bytesReceived, reply.bytes.size()) << c.what;
    }
}

// Exchange returns the gzip body byte for byte. Decoding happens later, on the Get path.
TEST(DecompressTest, ExchangeHandsOverTheBytesAsReceived)
{
    Reply reply;
    reply.bytes = "HTTP/1.0 200 OK\r\nContent-Encoding: gzip\r\n\r\n" + Gzipped(kPage);
    LoopbackServer server(reply);
    Request request;
    ExchangeResult result{nullptr, nullptr, nullptr, 0};
    // Zero means success. The caller owns the three returned blocks and frees each one with free.
    ASSERT_EQ(request.Exchange(server.url("/").c_str(), nullptr, nullptr, 0, result), 0);
    EXPECT_EQ(std::string(result.body, static_cast<size_t>(result.bodyLength)), Gzipped(kPage));
    std::free(result.transcript);
    std::free(result.head);
    std::free(result.body);
}
