// The response reader fed any server bytes over a socket pair, in pieces of any size that
// arrive one at a time, with the response cap cut short:
// - head + body + what was left unread is exactly what was sent;
// - the head ends behind the LF of the first empty line (a line that holds nothing but CRs),
//   the body is what follows up to the cap, and without an empty line all of it is head;
// - reading ends at the cap when the cap is reached, else at the close;
// - the body's first NUL and the count received are as the bytes say;
// - FindHeader on the head gives the value of the first header line of that name.
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz/support/fuzz_support.h"
#include "request/response_read.h"

namespace {

// Where the head ends: behind the first LF whose line, from the LF before it or the start,
// holds CRs only; npos when there is none.
size_t ReferenceHeadEnd(const std::string& sent)
{
    size_t lineStart = 0;
    for (size_t i = 0; i < sent.size(); ++i) {
        if (sent[i] != '\n') continue;
        if (sent.find_first_not_of('\r', lineStart) >= i) return i + 1;
        lineStart = i + 1;
    }
    return std::string::npos;
}

std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char& ch : lower)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
    return lower;
}

std::string_view Trimmed(std::string_view text)
{
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    size_t last = text.find_last_not_of(" \t\r");
    return last == std::string_view::npos || last < first ? std::string_view() : text.substr(first, last - first + 1);
}

// Line by line from the second line: the first whose part before its first colon, trimmed,
// is the name.
std::string ReferenceHeader(const std::string& head, const std::string& name)
{
    std::vector<std::string_view> lines;
    for (size_t start = 0;;) {
        size_t end = head.find('\n', start);
        lines.push_back(std::string_view(head).substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    for (size_t i = 1; i < lines.size(); ++i) {
        size_t colon = lines[i].find(':');
        if (colon != std::string_view::npos && Lower(Trimmed(lines[i].substr(0, colon))) == Lower(name))
            return std::string(Trimmed(lines[i].substr(colon + 1)));
    }
    return {};
}

// Writes each piece once the reader has taken everything before it, so that receives see the
// pieces apart; stops waiting once the reader has stopped reading.
void Serve(int fd, int readerFd, const std::vector<std::string>& pieces, const std::atomic<bool>& readerDone)
{
    for (const std::string& piece : pieces) {
        for (;;) {
            int queued = 0;
            if (readerDone || ioctl(readerFd, FIONREAD, &queued) != 0 || queued == 0) break;
            std::this_thread::yield();
        }
        if (::send(fd, piece.data(), piece.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(piece.size())) break;
    }
    ::shutdown(fd, SHUT_WR);
}

std::string Drain(int fd)
{
    std::string rest;
    char area[4096];
    ssize_t got;
    while ((got = ::recv(fd, area, sizeof area, 0)) > 0) rest.append(area, static_cast<size_t>(got));
    return rest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const size_t cap = input.ConsumeIntegralInRange<size_t>(0, 6000);
    const std::string name = input.ConsumeBool() ? "Content-Length" : input.ConsumeRandomLengthString(16);
    std::vector<std::string> pieces;
    std::string sent;
    while (input.remaining_bytes() > 0 && sent.size() < 100000) {
        pieces.push_back(input.ConsumeBytesAsString(input.ConsumeIntegralInRange<size_t>(1, 700)));
        sent += pieces.back();
    }

    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) fuzz_support::Fail("no socket pair");
    std::atomic<bool> readerDone{false};
    std::thread server(Serve, pair[1], pair[0], std::cref(pieces), std::cref(readerDone));
    const ResponseRead read = ReadResponse(pair[0], ResponseLimits{std::chrono::seconds(20), cap}, nullptr);
    readerDone = true;
    server.join();
    const std::string rest = Drain(pair[0]);
    ::close(pair[0]);
    ::close(pair[1]);

    FUZZ_CHECK(read.head + read.body + rest == sent);
    const size_t taken = std::min(cap, sent.size());
    const size_t headEnd = ReferenceHeadEnd(sent);
    const bool headComplete = headEnd != std::string::npos && headEnd <= taken;
    FUZZ_CHECK(read.head == sent.substr(0, headComplete ? headEnd : taken));
    FUZZ_CHECK(read.body == (headComplete ? sent.substr(headEnd, taken - headEnd) : std::string()));
    FUZZ_CHECK(read.end == (cap <= sent.size() ? ReadEnd::Cap : ReadEnd::Closed));
    FUZZ_CHECK(read.firstNul == read.body.find('\0'));
    FUZZ_CHECK(read.received == taken);
    FUZZ_CHECK(FindHeader(read.head, name) == ReferenceHeader(read.head, name));
    return 0;
}
