/*
 * Builds an HTTP/1.0 request head and puts it, with any post data, on a socket. ComposeRequestHead
 * gives the head's exact bytes, ending in the empty line. SendAll hands that string and the post
 * data to one gathered send, resumes after short sends, and waits in WaitFor whenever the socket
 * takes nothing. It stops when every byte went out, the stall limit passes or the watch is
 * cancelled.
 */
#include "request/send_request.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <cerrno>
#include <cstdio>

#include "request/exchange_watch.h"
#include "request/request.h"
#include "request/socket.h"

namespace {

const char* const kAcceptLine =
    "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/vnd.ms-excel, "
    "application/msword, application/vnd.ms-powerpoint, */*\r\n";

}  // namespace

long Request::SendText(int socket, const char* text)
{
    // A peer that has gone must not take the program down with SIGPIPE.
    return static_cast<long>(::send(socket, text, std::char_traits<char>::length(text), MSG_NOSIGNAL));
}

std::string ComposeRequestHead(const char* path, const char* host, const char* extraHeaders, bool isPost,
                               size_t postLength)
{
    std::string head;
    head.reserve(512 + std::char_traits<char>::length(path) + (extraHeaders ? std::char_traits<char>::length(extraHeaders) : 0));
    head += isPost ? "POST " : "GET ";
    head += path;
    head += " HTTP/1.0\r\n";
    head += kAcceptLine;
    head += "Accept-Language: en-us\r\n";
    head += "Accept-Encoding: gzip, deflate\r\n";
    head += "User-Agent: Mozilla/4.0\r\n";
    // Example: a POST with postLength 7 gets "Content-Length: 7\r\n"; a POST with 0, or any GET,
    // gets no length line.
    if (isPost && postLength != 0) {
        char lengthLine[64];
        std::snprintf(lengthLine, sizeof lengthLine, "Content-Length: %zu\r\n", postLength);
        head += lengthLine;
    }
    head += "Host: ";
    head += host;
    head += "\r\n";
    // extraHeaders go in unchanged, so their lines need their own CRLF; the CRLF after them is the
    // empty line that ends the head.
    if (extraHeaders && *extraHeaders) head += extraHeaders;
    head += "\r\n";
    return head;
}

SendOutcome SendAll(int fd, const std::string& head, const char* postData, size_t postLength,
                    std::chrono::milliseconds stallLimit, ExchangeWatch* watch)
{
    using Clock = std::chrono::steady_clock;
    SendOutcome outcome;
    iovec pieces[2] = {{const_cast<char*>(head.data()), head.size()},
                       {const_cast<char*>(postData), postData ? postLength : 0}};
    iovec* next = pieces;
    // Without post data only the head piece is sent; iovec needs non-const pointers, but sendmsg
    // only reads through them.
    int left = pieces[1].iov_len ? 2 : 1;
    auto deadline = Clock::now() + stallLimit;
    while (left > 0) {
        if (watch && watch->cancel.load(std::memory_order_relaxed)) {
            outcome.end = SendEnd::Cancelled;
            return outcome;
        }
        msghdr message{};
        message.msg_iov = next;
        message.msg_iovlen = static_cast<size_t>(left);
        // MSG_DONTWAIT keeps even a blocking socket from blocking here, so every wait goes through
        // WaitFor and its cancel checks.
        ssize_t sent = ::sendmsg(fd, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            outcome.sent += static_cast<uint64_t>(sent);
            if (watch) watch->bytesSent.fetch_add(static_cast<uint64_t>(sent), std::memory_order_relaxed);
            // Each send that moves bytes restarts the deadline, so stallLimit bounds a wait for
            // progress, not the whole send.
            deadline = Clock::now() + stallLimit;
            // Step over what went out; a short send leaves the rest for the next round.
            size_t done = static_cast<size_t>(sent);
            // Example: head 300 bytes, post 100, sent 350: the head piece is passed with done 50,
            // then the post piece starts 50 bytes in with 50 left.
            while (left > 0 && done >= next->iov_len) {
                done -= next->iov_len;
                ++next;
                --left;
            }
            if (left > 0) {
                next->iov_base = static_cast<char*>(next->iov_base) + done;
                next->iov_len -= done;
            }
            continue;
        }
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            outcome.end = SendEnd::Failed;
            outcome.error = errno;
            return outcome;
        }
        switch (WaitFor(fd, POLLOUT, deadline, watch)) {
        case WaitResult::Ready: break;
        case WaitResult::TimedOut: outcome.end = SendEnd::Stalled; return outcome;
        case WaitResult::Cancelled: outcome.end = SendEnd::Cancelled; return outcome;
        case WaitResult::Failed: outcome.end = SendEnd::Failed; outcome.error = errno; return outcome;
        }
    }
    return outcome;
}
