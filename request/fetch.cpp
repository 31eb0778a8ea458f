#include "request/request.h"

#include <cstring>
#include <new>
#include <string>

#include "platform/framework/message_box.h"
#include "platform/text/codepage.h"
#include "request/decompress.h"
#include "request/exchange_run.h"
#include "request/exchange_worker.h"

namespace {
const char* const kFormContentType = "Content-Type: application/x-www-form-urlencoded\r\n";

// The caller's strings take texts: each ends at its first NUL.
void CutAtNul(std::string& text)
{
    if (const void* nul = std::memchr(text.data(), 0, text.size()))
        text.resize(static_cast<size_t>(static_cast<const char*>(nul) - text.data()));
}

// The body as text: decompressed when the head says it was compressed, then cut at its first
// NUL. A body that does not decompress stays as it came, and the notice says so.
void TakeBodyAsText(ExchangeRun& run, size_t cap, const ExchangeWatch& watch)
{
    ResponseRead& response = run.response;
    std::string_view coding = FindHeader(response.head, "Content-Encoding");
    ContentCoding kind = CodingOf(coding);
    if ((kind == ContentCoding::Gzip || kind == ContentCoding::Deflate) && !response.body.empty()) {
        std::string plain;
        DecompressStatus status = Decompress(kind, response.body, cap, plain, &watch.cancel);
        if (status == DecompressStatus::Ok) {
            response.body.swap(plain);
            CutAtNul(response.body);
            return;
        }
        if (status == DecompressStatus::Stopped) {
            run.failure = ExchangeFailure::Cancelled;
            run.reason = exchange_text::Cancelled();
            return;
        }
        if (!run.notice.empty()) run.notice += "\n";
        run.notice += exchange_text::NotDecompressed(std::string(coding), static_cast<int>(status), cap);
    }
    // The reader noted where the first NUL arrived, so the body needs no second scan.
    if (response.firstNul != std::string::npos) response.body.resize(response.firstNul);
}
}  // namespace

void Request::Fetch(bool isPost, const char* url, CString& postData, CString& responseHead, CString& responseBody)
{
    ExchangeWatch watch;
    ExchangeRun run;
    // The worker only reads the form data: the window's thread changes nothing while it waits.
    const std::string& form = postData.str();
    // The window's thread only waits; the exchange runs beside it so that the window can paint
    // and cancel meanwhile.
    const size_t cap = Limits().responseBytes;
    RunBeside(
        [&] {
            try {
                run = RunExchange(url, isPost ? kFormContentType : nullptr, isPost ? form.data() : nullptr,
                                  isPost ? form.size() : 0, isPost, &watch);
                if (run.failure == ExchangeFailure::None) TakeBodyAsText(run, cap, watch);
            } catch (const std::bad_alloc&) {
                run = ExchangeRun{};
                run.failure = ExchangeFailure::OutOfMemory;
                run.reason = exchange_text::OutOfMemory();
            }
            watch.finished.store(true);
        },
        [&] {
            if (ExchangeWaiter waiter = CurrentExchangeWaiter()) waiter(watch);
        });

    const bool failed = run.failure != ExchangeFailure::None;
    std::string& body = run.response.body;

    FetchOutcome outcome;
    outcome.failed = failed;
    outcome.reason = run.reason;
    outcome.notice = run.notice;
    outcome.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - watch.started);
    outcome.bytesSent = watch.bytesSent.load();
    outcome.bytesReceived = watch.bytesReceived.load();
    if (!failed) {
        const std::string& head = run.response.head;
        outcome.statusLine = head.substr(0, head.find_first_of("\r\n"));
        outcome.bodyBytes = body.size();
    }
    if (FetchObserver observer = CurrentFetchObserver()) observer(outcome);
    if (failed) {
        std::string text = LocalText("获取失败") + "\n" + run.reason;
        MessageBox(nullptr, text.c_str(), "", MB_OK);
        return;
    }
    CutAtNul(run.transcript);
    CutAtNul(run.response.head);
    postData.str() = std::move(run.transcript);
    responseHead.str() = std::move(run.response.head);
    // The block the body was received into becomes the caller's string, without a copy.
    responseBody.str() = std::move(body);
}
