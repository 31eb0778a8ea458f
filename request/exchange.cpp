/*
 * Runs one plain-HTTP request over a socket and turns each way it can end into an ExchangeRun: a
 * failure code with a reason, or a notice when a response arrived incomplete. RunExchange parses
 * the URL, resolves the host on a helper thread it can abandon, connects, sends the head and body,
 * reads the response and then judges how reading ended. When a watch is given, each step polls its
 * cancel flag. Request::Exchange runs it without a watch and hands out the transcript, head and
 * body as NUL-terminated malloc'd copies.
 */
#include "request/request.h"

#include <arpa/inet.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "request/exchange_run.h"
#include "request/exchange_watch.h"
#include "request/heap_block.h"
#include "request/send_request.h"
#include "request/socket.h"

namespace {

constexpr int kSchemeCapacity = 20;
constexpr int kHostCapacity = 256;

// Copies with one extra byte for a terminating NUL, so embedded NULs survive but callers need the
// length; the block is empty when malloc fails.
HeapBlock CopyToHeap(const std::string& bytes)
{
    HeapBlock copy(static_cast<char*>(std::malloc(bytes.size() + 1)));
    if (copy) {
        std::memcpy(copy.get(), bytes.data(), bytes.size());
        copy.get()[bytes.size()] = '\0';
    }
    return copy;
}

enum class Lookup { Found, NotFound, Cancelled };

// Name resolution cannot be interrupted, so a name goes to a helper thread that the exchange may
// abandon when cancelled; it ends on its own once the resolver answers. A dotted address needs
// no resolver and no thread.
Lookup ResolveCancellable(const char* host, const ExchangeWatch* watch, uint32_t& address)
{
    in_addr dotted{};
    if (::inet_pton(AF_INET, host, &dotted) == 1) {
        address = dotted.s_addr;
        return address != 0 ? Lookup::Found : Lookup::NotFound;
    }
    struct Shared {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        uint32_t address = 0;
        std::string name;
    };
    // Shared lives as long as either side holds it, so a resolver thread that outlives a cancelled
    // wait still writes into valid memory; the name is copied because `host` belongs to the
    // caller.
    auto shared = std::make_shared<Shared>();
    shared->name = host;
    std::thread([shared] {
        uint32_t found = Request::ResolveHost(shared->name.c_str());
        std::lock_guard lock(shared->mutex);
        shared->address = found;
        shared->finished = true;
        shared->done.notify_all();
    }).detach();
    std::unique_lock lock(shared->mutex);
    // Waits in kCancelTick slices and looks at the cancel flag between them; with no watch it
    // waits until the resolver answers.
    while (!shared->done.wait_for(lock, kCancelTick, [&] { return shared->finished; }))
        if (watch && watch->cancel.load()) return Lookup::Cancelled;
    address = shared->address;
    return address != 0 ? Lookup::Found : Lookup::NotFound;
}

// Takes the run by value, so whatever it already holds, such as the request head after a failed
// send, goes back with the failure.
ExchangeRun Failed(ExchangeRun run, ExchangeFailure failure, std::string reason)
{
    run.failure = failure;
    run.reason = std::move(reason);
    return run;
}

// Turns how reading ended into a failure (nothing arrived) or a notice (some did).
void JudgeResponse(ExchangeRun& run, const ExchangeLimits& limits)
{
    const ResponseRead& read = run.response;
    // A cancel is a failure even when part of the response arrived.
    if (read.end == ReadEnd::Cancelled) {
        run.failure = ExchangeFailure::Cancelled;
        run.reason = exchange_text::Cancelled();
        return;
    }
    if (read.received == 0) {
        switch (read.end) {
        case ReadEnd::IdleLimit:
            run.failure = ExchangeFailure::NothingReceived;
            run.reason = exchange_text::NothingReceived(limits.receiveTimeout);
            return;
        case ReadEnd::Reset:
            run.failure = ExchangeFailure::ReceiveFailed;
            run.reason = exchange_text::ReceiveFailed(read.error);
            return;
        case ReadEnd::OutOfMemory:
            run.failure = ExchangeFailure::OutOfMemory;
            run.reason = exchange_text::OutOfMemory();
            return;
        case ReadEnd::Closed:
            // An orderly close without a word is still the server's answer.
            run.notice = exchange_text::ClosedWithoutData();
            return;
        default: break;
        }
    }
    // Something arrived, so the run stays a success and a cut by idle limit, cap, reset or memory
    // only adds a notice; zero bytes ended by the cap also land here.
    switch (read.end) {
    case ReadEnd::IdleLimit: run.notice = exchange_text::CutByIdleLimit(limits.receiveTimeout); break;
    case ReadEnd::Cap: run.notice = exchange_text::CutByCap(limits.responseBytes); break;
    case ReadEnd::Reset: run.notice = exchange_text::CutByFailure(read.error); break;
    case ReadEnd::OutOfMemory: run.notice = exchange_text::CutByMemory(); break;
    default: break;
    }
}

}  // namespace

ExchangeRun RunExchange(const char* url, const char* extraHeaders, const char* postData, size_t postLength,
                        bool isPost, ExchangeWatch* watch)
{
    ExchangeRun run;
    try {
        char scheme[kSchemeCapacity];
        char host[kHostCapacity];
        // The path is kept whole, however long: room for all of the URL.
        std::vector<char> path(std::strlen(url) + 1);
        int port;
        Request::ParseUrl(url, scheme, kSchemeCapacity, host, kHostCapacity, path.data(),
                          static_cast<int>(path.size()), port);
        // Only a scheme written exactly as "HTTP" passes; any other, https included, fails as
        // Scheme.
        if (std::strcmp(scheme, "HTTP") != 0)
            return Failed(std::move(run), ExchangeFailure::Scheme, exchange_text::Scheme(scheme));
        // A port that would wrap to some other port must not reach anyone.
        if (port < 0 || port > 65535) return Failed(std::move(run), ExchangeFailure::Port, exchange_text::Port(port));
        if (host[0] == '\0') return Failed(std::move(run), ExchangeFailure::NoHost, exchange_text::NoHost());
        const std::string hostPort = std::string(host) + ":" + std::to_string(port);
        const ExchangeLimits limits = Request::Limits();

        uint32_t address = 0;
        switch (ResolveCancellable(host, watch, address)) {
        case Lookup::Found: break;
        case Lookup::NotFound: return Failed(std::move(run), ExchangeFailure::Resolve, exchange_text::Resolve(host));
        case Lookup::Cancelled: return Failed(std::move(run), ExchangeFailure::Cancelled, exchange_text::Cancelled());
        }
        ScopedSocket socket;
        if (!socket.valid()) return Failed(std::move(run), ExchangeFailure::NoSocket, exchange_text::NoSocket());
        int error = 0;
        switch (ConnectWithin(socket.get(), address, static_cast<uint16_t>(port), limits.connectTimeout, watch, error)) {
        case ConnectResult::Connected: break;
        // ConnectWithin can still find no usable address, which is reported as a resolve failure.
        case ConnectResult::NoAddress:
            return Failed(std::move(run), ExchangeFailure::Resolve, exchange_text::Resolve(host));
        case ConnectResult::Refused:
            return Failed(std::move(run), ExchangeFailure::Refused, exchange_text::Refused(hostPort));
        case ConnectResult::TimedOut:
            return Failed(std::move(run), ExchangeFailure::ConnectTimeout,
                          exchange_text::ConnectTimeout(hostPort, limits.connectTimeout));
        case ConnectResult::Cancelled:
            return Failed(std::move(run), ExchangeFailure::Cancelled, exchange_text::Cancelled());
        case ConnectResult::Failed:
            return Failed(std::move(run), ExchangeFailure::ConnectFailed, exchange_text::ConnectFailed(hostPort, error));
        }

        const char* pathText = path[0] ? path.data() : "/";
        // Without POST no body goes out, whatever postData holds.
        if (!isPost) postLength = 0;
        run.transcript = ComposeRequestHead(pathText, host, extraHeaders, isPost, postLength);
        // The total bytes due, in 64 bits, for the progress figures in send failure messages.
        const uint64_t total = run.transcript.size() + postLength;
        SendOutcome sent = SendAll(socket.get(), run.transcript, postData, postLength, limits.sendTimeout, watch);
        switch (sent.end) {
        case SendEnd::Done: break;
        case SendEnd::Stalled:
            return Failed(std::move(run), ExchangeFailure::SendStalled,
                          exchange_text::SendStalled(limits.sendTimeout, sent.sent, total));
        case SendEnd::Failed:
            return Failed(std::move(run), ExchangeFailure::SendFailed, exchange_text::SendFailed(sent.error, sent.sent, total));
        case SendEnd::Cancelled:
            return Failed(std::move(run), ExchangeFailure::Cancelled, exchange_text::Cancelled());
        }
        // Only now, with every byte gone out, does the transcript show the post data.
        if (postLength != 0) run.transcript.append(postData, postLength);

        // The receive idle timeout and the response byte cap may each end the read early.
        run.response = ReadResponse(socket.get(), ResponseLimits{limits.receiveTimeout, limits.responseBytes}, watch);
        JudgeResponse(run, limits);
    } catch (const std::bad_alloc&) {
        // An allocation failure anywhere discards the partial transcript and response.
        run = ExchangeRun{};
        run.failure = ExchangeFailure::OutOfMemory;
        run.reason = exchange_text::OutOfMemory();
    }
    return run;
}

int Request::Exchange(const char* url, const char* extraHeaders, char* postData, int postLength,
                      ExchangeResult& result)
{
    // A negative length counts as no body; a non-null postData alone makes the request a POST,
    // even when it is empty.
    if (postLength < 0) postLength = 0;
    // Callers hand a spare byte behind the data for this NUL.
    if (postData) postData[postLength] = '\0';
    // With no watch, nothing can cancel this exchange.
    ExchangeRun run = RunExchange(url, extraHeaders, postData, static_cast<size_t>(postLength), postData != nullptr, nullptr);
    // Only failures return 1; a response that was cut short and carries a notice still succeeds,
    // and the notice is not passed on.
    if (run.failure != ExchangeFailure::None) return 1;
    HeapBlock transcript = CopyToHeap(run.transcript);
    HeapBlock head = CopyToHeap(run.response.head);
    HeapBlock body = CopyToHeap(run.response.body);
    // If any copy fails, nothing is handed out and `result` is left untouched.
    if (!transcript || !head || !body) return 1;
    // The body may contain NULs, so its length is given, narrowed to 32 bits.
    result.bodyLength = static_cast<int32_t>(run.response.body.size());
    // Ownership of the three malloc'd blocks passes to the caller.
    result.transcript = transcript.release();
    result.head = head.release();
    result.body = body.release();
    return 0;
}
