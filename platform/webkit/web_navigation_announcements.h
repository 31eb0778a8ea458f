#pragma once
// What the page script tells the host about the window a navigation it is about to start
// lands in, kept until WebKit asks whether that navigation may go ahead.
#include <deque>
#include <optional>
#include <string>

struct NavigationAnnouncement {
    std::string url;            // as the page resolved it, which is how WebKit reports it
    bool withoutQuery = false;  // a GET form: `url` is the address without query and fragment
    bool mainFrame = false;     // the navigation lands in the top-level window
};

class NavigationAnnouncements {
public:
    void add(NavigationAnnouncement announcement);
    // The newest announcement for `url`. It and every older one are used up: a navigation
    // follows its own announcement, so older ones were for navigations that never happened.
    std::optional<NavigationAnnouncement> take(const std::string& url);
    void clear() { m_pending.clear(); }

private:
    std::deque<NavigationAnnouncement> m_pending;  // oldest first
};
