/*
 * Fetches from a real nginx started by NginxServer: a 300000-byte binary file, a POST to its fixed
 * /form answer, a missing file, and a gzip-compressed text page. The fixture fails each test at
 * once, showing nginx's error log, when the server did not come up. Logged polls the access log
 * because nginx may write its line only after the client has read the reply. The checks cover
 * exact body bytes, the HTTP/1.0 request the client sent and the status nginx returned.
 */
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/request/nginx_server.h"
#include "tests/request/request_fixtures.h"

using namespace request_testing;

namespace {

class NginxInteropTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(nginx.running()) << nginx.errorLog(); }

    // nginx logs a request as it finishes it, which may come just after the client has read.
    bool Logged(const std::string& line)
    {
        // Up to 100 attempts at 20 ms apart, about 2 s in all.
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (nginx.accessLog().find(line) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    NginxServer nginx;
};

std::string BinaryFile(size_t size)
{
    std::string bytes(size, '\0');
    // Bytes run from 1 to 255 and never hit 0: i=0 gives 1, i=1 gives 32. The i/977 term shifts
    // the pattern so it does not repeat every 255 bytes.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(1 + (i * 31 + i / 977) % 255);
    return bytes;
}

}  // namespace

TEST_F(NginxInteropTest, StaticFileComesBackByteForByte)
{
    const std::string file = BinaryFile(300000);
    nginx.serve("data.bin", file);
    FetchResult got = Get(nginx.url("/data.bin"));
    ASSERT_TRUE(got.boxes.empty());
    // The client asks in HTTP/1.0, while nginx answers in HTTP/1.1.
    EXPECT_EQ(got.sent, ExpectedHead("GET /data.bin HTTP/1.0", "127.0.0.1"));
    EXPECT_EQ(got.head.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << got.head;
    EXPECT_NE(got.head.find("Content-Length: 300000\r\n"), std::string::npos) << got.head;
    // The head is kept up to and including its blank line.
    EXPECT_EQ(got.head.substr(got.head.size() - 4), "\r\n\r\n");
    ASSERT_EQ(got.body.size(), file.size());
    EXPECT_TRUE(got.body == file);
    EXPECT_TRUE(Logged("\"GET /data.bin HTTP/1.0\" 200 300000"));
}

TEST_F(NginxInteropTest, PostIsAcceptedAndMissingFileIsNotFound)
{
    FetchResult posted = Post(nginx.url("/form"), "a=1&b=%E4%B8%AD");
    ASSERT_TRUE(posted.boxes.empty());
    EXPECT_EQ(posted.head.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << posted.head;
    EXPECT_EQ(posted.body, "form received\n");
    EXPECT_TRUE(Logged("\"POST /form HTTP/1.0\" 200"));

    FetchResult missing = Get(nginx.url("/nothing-here"));
    // A 404 is still a response, not a failed fetch.
    ASSERT_TRUE(missing.boxes.empty());  // a 404 is still a response, not a failed fetch
    EXPECT_EQ(missing.head.rfind("HTTP/1.1 404 Not Found\r\n", 0), 0u) << missing.head;
    EXPECT_TRUE(Logged("\"GET /nothing-here HTTP/1.0\" 404"));
}

TEST_F(NginxInteropTest, GzippedTextIsShownDecompressed)
{
    std::string text;
    // 2000 near-identical lines, so gzip shrinks the page well below its size.
    for (int line = 0; line < 2000; ++line) text += "line " + std::to_string(line) + " of a compressible page\n";
    nginx.serve("gz/page.txt", text);
    FetchResult got = Get(nginx.url("/gz/page.txt"));
    ASSERT_TRUE(got.boxes.empty());
    // The head is as nginx sent it, so it still says the body came compressed.
    EXPECT_NE(got.head.find("Content-Encoding: gzip\r\n"), std::string::npos) << got.head;
    EXPECT_EQ(got.sent, ExpectedHead("GET /gz/page.txt HTTP/1.0", "127.0.0.1"));
    // The body equals the original text, so it was decompressed, while the head still names gzip.
    ASSERT_EQ(got.body.size(), text.size());
    EXPECT_TRUE(got.body == text);
}
