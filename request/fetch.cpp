#include "request/request.h"

#include <cstring>
#include <thread>

#include "platform/codepage.h"
#include "platform/message_box.h"
#include "request/heap_block.h"
#include "request/huge_pages.h"

namespace {
const char* const kFormContentType = "Content-Type: application/x-www-form-urlencoded\r\n";

// Exchange writes a NUL behind the data, so it gets a copy with room for one.
HeapBlock PrivateCopy(const CString& text)
{
    size_t length = static_cast<size_t>(text.GetLength());
    HeapBlock copy(static_cast<char*>(std::malloc(length + 1)));
    if (copy) std::memcpy(copy.get(), text.GetString(), length + 1);
    return copy;
}

// The body taken as NUL-terminated text into a string whose room is reserved, and advised for
// huge pages, before the copy fills it.
void AssignText(CString& target, const char* text)
{
    size_t length = text ? std::strlen(text) : 0;
    std::string& bytes = target.str();
    bytes.clear();
    bytes.reserve(length);
    AdviseHugePages(bytes.data(), length);
    bytes.append(text ? text : "", length);
}
}  // namespace

ExchangeWaiter CurrentExchangeWaiter();
FetchObserver CurrentFetchObserver();

void Request::Fetch(bool isPost, const char* url, CString& postData, CString& responseHead, CString& responseBody)
{
    OwnedExchangeResult result;
    int failed = 1;
    ExchangeWatch watch;
    HeapBlock copy;
    if (isPost) copy = PrivateCopy(postData);
    const int postLength = postData.GetLength();
    // The window's thread only waits; the exchange runs beside it so that the window can paint
    // and cancel meanwhile.
    std::thread worker([&] {
        if (!isPost)
            failed = Exchange(url, nullptr, nullptr, 0, result.record());
        else if (copy)
            failed = Exchange(url, kFormContentType, copy.get(), postLength, result.record());
        watch.finished.store(true);
    });
    if (ExchangeWaiter waiter = CurrentExchangeWaiter()) waiter(watch);
    worker.join();

    FetchOutcome outcome;
    outcome.failed = failed != 0;
    outcome.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - watch.started);
    outcome.bytesSent = watch.bytesSent.load();
    outcome.bytesReceived = watch.bytesReceived.load();
    if (!failed) {
        outcome.bodyBytes = static_cast<uint64_t>(result->bodyLength);
        const char* head = result->head;
        outcome.statusLine.assign(head, std::strcspn(head, "\r\n"));
    }
    if (FetchObserver observer = CurrentFetchObserver()) observer(outcome);
    if (failed) {
        MessageBox(nullptr, LocalText("获取失败").c_str(), "", MB_OK);
        return;
    }
    postData = result->transcript;
    responseHead = result->head;
    AssignText(responseBody, result->body);
}
