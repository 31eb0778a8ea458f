// The response reader fed any server bytes over a socket pair, in pieces of any size that
// arrive one at a time, with the response cap cut short:
// - head + body + what was left unread is exactly what was sent;
// - the head ends behind the LF of the first empty line (a line that holds nothing but CRs),
//   or where the cap or the bytes run out, and the body is what follows, up to the cap.
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz/support/fuzz_support.h"
#include "request/heap_block.h"
#include "request/response_read.h"
#include "request/socket.h"

namespace {

// Where the head ends: behind the first LF whose line, from the LF before it or the start,
// holds CRs only.
size_t ReferenceHeadEnd(const std::string& sent)
{
    size_t lineStart = 0;
    for (size_t i = 0; i < sent.size(); ++i) {
        if (sent[i] != '\n') continue;
        if (sent.find_first_not_of('\r', lineStart) >= i) return i + 1;
        lineStart = i + 1;
    }
    return sent.size();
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
    long got;
    while ((got = ReceiveSome(fd, area, sizeof area)) > 0) rest.append(area, static_cast<size_t>(got));
    return rest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const size_t cap = input.ConsumeIntegralInRange<size_t>(0, 6000);
    std::vector<std::string> pieces;
    std::string sent;
    while (input.remaining_bytes() > 0 && sent.size() < 100000) {
        pieces.push_back(input.ConsumeBytesAsString(input.ConsumeIntegralInRange<size_t>(1, 700)));
        sent += pieces.back();
    }

    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) fuzz_support::Fail("no socket pair");
    SetReceiveTimeout(pair[0], std::chrono::seconds(20));
    std::atomic<bool> readerDone{false};
    std::thread server(Serve, pair[1], pair[0], std::cref(pieces), std::cref(readerDone));

    size_t budget = cap;
    OwnedBuffer head;
    ReadHead(pair[0], head.get(), budget);
    OwnedBuffer body;
    ReadBody(pair[0], body.get(), budget);
    readerDone = true;
    server.join();
    const std::string rest = Drain(pair[0]);
    ::close(pair[0]);
    ::close(pair[1]);

    const std::string headText(reinterpret_cast<char*>(head.get().begin), head.size());
    const std::string bodyText(reinterpret_cast<char*>(body.get().begin), body.size());
    FUZZ_CHECK(headText + bodyText + rest == sent);
    const size_t headEnd = std::min(ReferenceHeadEnd(sent), cap);
    FUZZ_CHECK(headText == sent.substr(0, headEnd));
    FUZZ_CHECK(bodyText == sent.substr(headEnd, std::min(cap, sent.size()) - headEnd));
    FUZZ_CHECK(budget == cap - headEnd - bodyText.size());
    return 0;
}
