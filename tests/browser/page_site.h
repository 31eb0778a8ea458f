#pragma once
// A loopback site that serves pages by path to both clients that reach it: our own, which
// speaks HTTP/1.0, and the browser's, which speaks HTTP/1.1. Each side's requests can be
// read on their own.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/loopback_server.h"

namespace browser_testing {

using testing_support::HttpReply;
using testing_support::LoopbackServer;
using testing_support::Reply;
using testing_support::RequestLine;

// The request target as the request line gives it, query included.
inline std::string TargetOf(const std::string& request)
{
    std::string line = RequestLine(request);
    size_t start = line.find(' ');
    size_t end = line.rfind(' ');
    return start == std::string::npos || end <= start ? std::string() : line.substr(start + 1, end - start - 1);
}

inline std::string BodyOf(const std::string& request)
{
    size_t head = request.find("\r\n\r\n");
    return head == std::string::npos ? std::string() : request.substr(head + 4);
}

inline std::string HeadOf(const Reply& reply) { return reply.bytes.substr(0, reply.bytes.find("\r\n\r\n") + 4); }

class PageSite {
public:
    PageSite() : m_server([this](const std::string& request) { return reply(request); }) {}

    // Serves `html` for `path` (the query is ignored), to every method.
    void page(const std::string& path, const std::string& html, const std::string& type = "text/html; charset=utf-8")
    {
        std::lock_guard lock(m_mutex);
        m_replies[path] = HttpReply(html, type);
    }
    // Serves `reply` as it stands (slowly, in pieces) for `path`, to every method.
    void serve(const std::string& path, Reply reply)
    {
        std::lock_guard lock(m_mutex);
        m_replies[path] = std::move(reply);
    }
    // What `path` answers; unknown paths get a small page that names them.
    Reply replyFor(const std::string& path) const
    {
        std::lock_guard lock(m_mutex);
        auto found = m_replies.find(path);
        return found != m_replies.end() ? found->second : HttpReply("<html><body>page " + path + "</body></html>");
    }
    std::string url(const std::string& path) const { return m_server.url(path); }

    // Requests that have arrived whole, from our client and from the browser.
    std::vector<std::string> ours() const { return byProtocol(" HTTP/1.0"); }
    std::vector<std::string> browsers() const { return byProtocol(" HTTP/1.1"); }

private:
    Reply reply(const std::string& request) const
    {
        std::string target = TargetOf(request);
        return replyFor(target.substr(0, target.find('?')));
    }

    std::vector<std::string> byProtocol(const std::string& protocol) const
    {
        std::vector<std::string> found;
        for (const std::string& request : m_server.requests()) {
            std::string line = RequestLine(request);
            if (!testing_support::RequestIsComplete(request)) continue;
            if (line.size() > protocol.size() && line.compare(line.size() - protocol.size(), protocol.size(), protocol) == 0)
                found.push_back(request);
        }
        return found;
    }

    mutable std::mutex m_mutex;
    std::map<std::string, Reply> m_replies;
    LoopbackServer m_server;
};

}  // namespace browser_testing
