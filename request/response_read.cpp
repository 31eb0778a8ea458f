#include "request/response_read.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "request/exchange_watch.h"
#include "request/huge_pages.h"
#include "request/socket.h"

namespace {

using Clock = std::chrono::steady_clock;

// The head is read in pieces of this size; what follows it in the last piece starts the body.
constexpr size_t kHeadPiece = 16 * 1024;
// Largest single receive into the body: big enough for few calls, small enough that the zero
// fill before it stays in the cache that the receive then writes.
constexpr size_t kBodyPiece = 256 * 1024;
// Below this much free room the body's block grows.
constexpr size_t kLeastRoom = 512;
// Room kept behind an announced length, so that the receive that sees the close needs no growth.
constexpr size_t kCloseRoom = 4096;

bool EqualIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// The announced body length, when the head gives a plain decimal one.
size_t AnnouncedLength(std::string_view head)
{
    std::string_view value = FindHeader(head, "Content-Length");
    if (value.empty() || value.size() > 18) return 0;
    size_t length = 0;
    for (char ch : value) {
        if (ch < '0' || ch > '9') return 0;
        length = length * 10 + static_cast<size_t>(ch - '0');
    }
    return length;
}

// Sizes the body's block. A large block is filled once from end to end: huge pages save most
// of the page faults that filling fresh memory costs (measured in bench/fetch_bench: 24,500
// faults for 100 MB without the advice, under 1,000 with it).
void Reserve(std::string& body, size_t capacity)
{
    if (capacity <= body.capacity()) return;
    body.reserve(capacity);
    AdviseHugePages(body.data(), body.capacity());
}

// Makes room for at least kLeastRoom more bytes, within what the cap still allows.
void Grow(std::string& body, size_t budget)
{
    size_t wanted = std::max<size_t>(body.capacity() * 2, 64 * 1024);
    Reserve(body, std::min(wanted, body.size() + budget + 1));
}

void NoteNul(ResponseRead& read, size_t from)
{
    if (read.firstNul != std::string::npos || from >= read.body.size()) return;
    const void* nul = std::memchr(read.body.data() + from, 0, read.body.size() - from);
    if (nul) read.firstNul = static_cast<size_t>(static_cast<const char*>(nul) - read.body.data());
}

}  // namespace

size_t HeadScanner::Scan(const char* bytes, size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        char byte = bytes[i];
        if (byte == '\n') {
            if (m_lineLength == 0) return i + 1;
            m_lineLength = 0;
        } else if (byte != '\r') {
            ++m_lineLength;
        }
    }
    return kNotYet;
}

std::string_view FindHeader(std::string_view head, std::string_view name)
{
    size_t lineStart = head.find('\n');
    while (lineStart != std::string_view::npos && lineStart + 1 < head.size()) {
        ++lineStart;
        size_t lineEnd = head.find('\n', lineStart);
        std::string_view line = head.substr(lineStart, lineEnd == std::string_view::npos ? head.npos : lineEnd - lineStart);
        size_t colon = line.find(':');
        if (colon != std::string_view::npos && EqualIgnoringCase(Trim(line.substr(0, colon)), name))
            return Trim(line.substr(colon + 1));
        lineStart = lineEnd;
    }
    return {};
}

ResponseRead ReadResponse(int fd, const ResponseLimits& limits, ExchangeWatch* watch)
{
    ResponseRead read;
    // Bytes go straight into the block that ends up as the body; while the head is read they
    // collect there too, and once its end is found the head is taken out from the front.
    std::string& bytes = read.body;
    size_t budget = limits.bytes;
    HeadScanner scanner;
    bool inHead = true;
    auto deadline = Clock::now() + limits.idle;
    try {
        for (;;) {
            if (watch && watch->cancel.load(std::memory_order_relaxed)) {
                read.end = ReadEnd::Cancelled;
                break;
            }
            if (budget == 0) {
                read.end = ReadEnd::Cap;
                break;
            }
            size_t want = kHeadPiece;
            if (!inHead) {
                if (bytes.capacity() - bytes.size() < kLeastRoom) Grow(bytes, budget);
                want = std::min(bytes.capacity() - bytes.size(), kBodyPiece);
            }
            want = std::min(want, budget);
            const size_t held = bytes.size();
            bytes.resize(held + want);
            ssize_t got = ::recv(fd, bytes.data() + held, want, MSG_DONTWAIT);
            int error = errno;
            bytes.resize(held + static_cast<size_t>(std::max<ssize_t>(got, 0)));
            if (got > 0) {
                const size_t count = static_cast<size_t>(got);
                budget -= count;
                read.received += count;
                if (watch) watch->bytesReceived.fetch_add(count, std::memory_order_relaxed);
                deadline = Clock::now() + limits.idle;
                if (inHead) {
                    size_t headPart = scanner.Scan(bytes.data() + held, count);
                    if (headPart == HeadScanner::kNotYet) continue;
                    read.head.assign(bytes, 0, held + headPart);
                    bytes.erase(0, held + headPart);
                    inHead = false;
                    // An announced length sizes the block once; it is only a hint: the body
                    // still ends where the connection does.
                    if (size_t announced = AnnouncedLength(read.head))
                        Reserve(bytes, std::min(announced, bytes.size() + budget) + kCloseRoom);
                    NoteNul(read, 0);
                } else {
                    NoteNul(read, held);
                }
                continue;
            }
            if (got == 0) {
                read.end = ReadEnd::Closed;
                break;
            }
            if (error == EINTR) continue;
            if (error != EAGAIN && error != EWOULDBLOCK) {
                read.end = ReadEnd::Reset;
                read.error = error;
                break;
            }
            WaitResult waited = WaitFor(fd, POLLIN, deadline, watch);
            if (waited == WaitResult::Ready) continue;
            read.end = waited == WaitResult::TimedOut ? ReadEnd::IdleLimit
                       : waited == WaitResult::Cancelled ? ReadEnd::Cancelled
                                                          : ReadEnd::Reset;
            read.error = waited == WaitResult::Failed ? errno : 0;
            break;
        }
    } catch (const std::bad_alloc&) {
        read.end = ReadEnd::OutOfMemory;
    }
    if (inHead) {
        // No empty line came: everything received is head.
        read.head.swap(bytes);
        bytes.clear();
        bytes.shrink_to_fit();
    } else if (bytes.capacity() > 2 * bytes.size() + (1u << 20)) {
        // A length announced far above what came should not stay reserved.
        bytes.shrink_to_fit();
    }
    return read;
}
