#pragma once
// What the request tests share: a recorder for message boxes, a way to shorten the limits for
// one test, a Fetch with its outcome, and the request bytes a case should put on the wire.
#include <string>
#include <vector>

#include "platform/framework/message_box.h"
#include "request/request.h"

namespace request_testing {

class BoxRecorder {
public:
    BoxRecorder()
    {
        m_previous = SetMessageBoxPresenter([this](CWnd*, const MessageBoxCall& call) {
            calls.push_back(call);
            return IDOK;
        });
    }
    ~BoxRecorder() { SetMessageBoxPresenter(std::move(m_previous)); }
    BoxRecorder(const BoxRecorder&) = delete;
    BoxRecorder& operator=(const BoxRecorder&) = delete;

    std::vector<MessageBoxCall> calls;

private:
    MessageBoxPresenter m_previous;
};

// Keeps what the last Fetch told its observer.
class OutcomeRecorder {
public:
    OutcomeRecorder() : m_previous(SetFetchObserver(&Record)) { Last() = ::FetchOutcome{}; Count() = 0; }
    ~OutcomeRecorder() { SetFetchObserver(m_previous); }
    OutcomeRecorder(const OutcomeRecorder&) = delete;
    OutcomeRecorder& operator=(const OutcomeRecorder&) = delete;

    const ::FetchOutcome& last() const { return Last(); }
    int count() const { return Count(); }

private:
    static ::FetchOutcome& Last()
    {
        static ::FetchOutcome last;
        return last;
    }
    static int& Count()
    {
        static int count = 0;
        return count;
    }
    static void Record(const ::FetchOutcome& outcome)
    {
        Last() = outcome;
        ++Count();
    }
    FetchObserver m_previous;
};

class ScopedLimits {
public:
    explicit ScopedLimits(const ExchangeLimits& limits) : m_previous(Request::SetLimits(limits)) {}
    ~ScopedLimits() { Request::SetLimits(m_previous); }
    ScopedLimits(const ScopedLimits&) = delete;
    ScopedLimits& operator=(const ScopedLimits&) = delete;

private:
    ExchangeLimits m_previous;
};

struct FetchResult {
    std::vector<MessageBoxCall> boxes;
    std::string sent;  // what postData held afterwards: the transcript on success
    std::string head;
    std::string body;
};

// Fetch as the main window calls it: POST when there is form data, fresh strings for the rest.
inline FetchResult RunFetch(const std::string& url, const std::string& formData, bool isPost)
{
    BoxRecorder boxes;
    CString postData(formData);
    CString head("untouched head");
    CString body("untouched body");
    Request request;
    request.Fetch(isPost, url.c_str(), postData, head, body);
    return {boxes.calls, postData.str(), head.str(), body.str()};
}
inline FetchResult Get(const std::string& url) { return RunFetch(url, "", false); }
inline FetchResult Post(const std::string& url, const std::string& formData) { return RunFetch(url, formData, true); }

// The request head as the engine composes it; `lengthLine` and `extraLines` may be empty.
inline std::string ExpectedHead(const std::string& requestLine, const std::string& host,
                                const std::string& lengthLine = "", const std::string& extraLines = "")
{
    return requestLine + "\r\n" +
           "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/vnd.ms-excel, "
           "application/msword, application/vnd.ms-powerpoint, */*\r\n"
           "Accept-Language: en-us\r\n"
           "Accept-Encoding: gzip, deflate\r\n"
           "User-Agent: Mozilla/4.0\r\n" +
           lengthLine + "Host: " + host + "\r\n" + extraLines + "\r\n";
}

inline constexpr const char* kFormType = "Content-Type: application/x-www-form-urlencoded\r\n";

}  // namespace request_testing
