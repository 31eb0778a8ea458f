#include <arpa/inet.h>

#include <climits>
#include <string>

#include <gtest/gtest.h>

#include "request/request.h"

namespace {

struct Split {
    std::string scheme;
    std::string host;
    int port;
    std::string path;
};

// Capacities as the exchange passes them, unless a case asks for another path capacity.
Split SplitUrl(const std::string& url, int pathCapacity = 1024)
{
    char scheme[20], host[256];
    std::string path(static_cast<size_t>(pathCapacity), 'x');
    int port = -12345;
    Request::ParseUrl(url.c_str(), scheme, sizeof scheme, host, sizeof host, path.data(), pathCapacity, port);
    return {scheme, host, port, path.c_str()};
}

struct SplitCase {
    std::string url;
    Split expected;
};

void ExpectSplits(const SplitCase& c)
{
    Split got = SplitUrl(c.url);
    EXPECT_EQ(got.scheme, c.expected.scheme) << c.url;
    EXPECT_EQ(got.host, c.expected.host) << c.url;
    EXPECT_EQ(got.port, c.expected.port) << c.url;
    EXPECT_EQ(got.path, c.expected.path) << c.url;
}

}  // namespace

TEST(ParseUrlTest, TypedUrlsSplitIntoSchemeHostPortAndPathUpperCasingSchemeAndHost)
{
    const SplitCase cases[] = {
        {"http://alpha/index.html?x=1", {"HTTP", "ALPHA", 80, "/index.html?x=1"}},
        {"HTTP://Alpha:8080/A/b", {"HTTP", "ALPHA", 8080, "/A/b"}},
        {"alpha/x", {"HTTP", "ALPHA", 80, "/x"}},
        {"alpha", {"HTTP", "ALPHA", 80, ""}},
        {"http://alpha?q=1", {"HTTP", "ALPHA", 80, "?q=1"}},
        {"http:alpha/x", {"HTTP", "ALPHA", 80, "/x"}},
        {"http:/alpha/x", {"HTTP", "", 80, "/alpha/x"}},
        {"http://alpha:81:82/", {"HTTP", "ALPHA", 81, "/"}},
        {"alpha:8080/x", {"ALPHA", "8080", 80, "/x"}},
        {"https://alpha/", {"HTTPS", "ALPHA", 80, "/"}},
        {"alpha/x?t=12:30", {"ALPHA/X?T=12", "30", 80, ""}},
    };
    for (const SplitCase& c : cases) ExpectSplits(c);
}

TEST(ParseUrlTest, EdgesOfTheScan)
{
    const std::string longHost(300, 'a');
    const SplitCase cases[] = {
        // user name as host, port read from the password, path from the "@" on
        {"http://user:secret@alpha/x", {"HTTP", "USER", 0, "@alpha/x"}},
        {"http://user:8080@alpha/", {"HTTP", "USER", 8080, "@alpha/"}},
        // the path keeps its case and whatever byte ended the host
        {"http://alpha/MiXeD#Frag", {"HTTP", "ALPHA", 80, "/MiXeD#Frag"}},
        {"http://alpha#top", {"HTTP", "ALPHA", 80, "#top"}},
        {"http://[::1]/", {"HTTP", "", 80, "[::1]/"}},
        // high bytes are never host characters and reach the path unchanged
        {"http://\xD6\xD0wen/x", {"HTTP", "", 80, "\xD6\xD0wen/x"}},
        {"http://al\xD6\xD0pha/", {"HTTP", "AL", 80, "\xD6\xD0pha/"}},
        {"http://alpha/\xE4\xB8\xAD?q=\xFF", {"HTTP", "ALPHA", 80, "/\xE4\xB8\xAD?q=\xFF"}},
        // leading blanks: part of the scheme, or they end an empty host at once
        {" http://alpha/", {" HTTP", "ALPHA", 80, "/"}},
        {"  alpha/x", {"HTTP", "", 80, "  alpha/x"}},
        // a host longer than 255 is cut before the port is split off
        {"http://" + longHost + ":8080/x", {"HTTP", std::string(255, 'A'), 80, "/x"}},
        // the scheme keeps 19 characters
        {"abcdefghijklmnopqrstuvwxyz:x", {"ABCDEFGHIJKLMNOPQRS", "X", 80, ""}},
        // the port is read as atoi reads it, and saturates instead of overflowing
        {"http://alpha:/", {"HTTP", "ALPHA", 0, "/"}},
        {"http://alpha:8o/", {"HTTP", "ALPHA", 8, "/"}},
        {"http://alpha:-1/", {"HTTP", "ALPHA", -1, "/"}},
        {"http://alpha:65616/", {"HTTP", "ALPHA", 65616, "/"}},
        {"http://alpha:99999999999999999999/", {"HTTP", "ALPHA", INT_MAX, "/"}},
        {"http://alpha:-99999999999999999999/", {"HTTP", "ALPHA", INT_MIN, "/"}},
        {"", {"HTTP", "", 80, ""}},
        {"http://", {"HTTP", "", 80, ""}},
    };
    for (const SplitCase& c : cases) ExpectSplits(c);
}

TEST(ParseUrlTest, PathIsCutToItsCapacity)
{
    const std::string path = "/" + std::string(1500, 'p');
    EXPECT_EQ(SplitUrl("http://alpha" + path).path, path.substr(0, 1023));
    EXPECT_EQ(SplitUrl("http://alpha" + path, 2000).path, path);
}

TEST(IsHostCharTest, OnlyAsciiLettersDigitsDashDotColon)
{
    const std::string hostBytes = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-.:";
    for (int value = 0; value < 256; ++value) {
        char ch = static_cast<char>(value);
        int expected = value != 0 && hostBytes.find(ch) != std::string::npos ? 1 : 0;
        EXPECT_EQ(Request::IsHostChar(ch), expected) << "byte " << value;
    }
}

TEST(ResolveHostTest, GivesTheFirstIpv4AddressOrZero)
{
    const uint32_t loopback = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(Request::ResolveHost("127.0.0.1"), loopback);
    EXPECT_EQ(Request::ResolveHost("LOCALHOST"), loopback);  // names arrive upper-cased
    EXPECT_EQ(Request::ResolveHost("10.1.2.3"), inet_addr("10.1.2.3"));
    EXPECT_EQ(Request::ResolveHost("no-such-host.invalid"), 0u);
}
