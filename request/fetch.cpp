#include "request/request.h"

#include <cstring>

#include "platform/framework/message_box.h"
#include "platform/text/codepage.h"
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
    AssignText(responseBody, result->body);
}
