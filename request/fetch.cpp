#include "request/request.h"

#include <cstring>

#include "platform/codepage.h"
#include "platform/message_box.h"
#include "request/heap_block.h"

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
}  // namespace

void Request::Fetch(bool isPost, const char* url, CString& postData, CString& responseHead, CString& responseBody)
{
    OwnedExchangeResult result;
    int failed = 1;
    if (isPost) {
        HeapBlock copy = PrivateCopy(postData);
        if (copy) failed = Exchange(url, kFormContentType, copy.get(), postData.GetLength(), result.record());
    } else {
        failed = Exchange(url, nullptr, nullptr, 0, result.record());
    }
    if (failed) {
        MessageBox(nullptr, LocalText("获取失败").c_str(), "", MB_OK);
        return;
    }
    postData = result->transcript;
    responseHead = result->head;
    responseBody = result->body;
}
