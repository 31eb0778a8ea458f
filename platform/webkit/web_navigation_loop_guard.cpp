/*
 * Counts navigations the user did not start in a sliding window, keyed by address without query or
 * fragment, and latches a stop once a bound is passed until userActed() lifts it.
 */
#include "platform/webkit/web_navigation_loop_guard.h"

#include <algorithm>

namespace {

// A loop that walks through queries or fragments of one page is still one address.
std::string KeyOf(const std::string& url) { return url.substr(0, url.find_first_of("?#")); }

}  // namespace

NavigationLoopGuard::NavigationLoopGuard(size_t repeats, size_t total, std::chrono::milliseconds window)
    : m_repeats(repeats), m_total(total), m_window(window)
{
}

bool NavigationLoopGuard::admit(const std::string& url, Clock::time_point now)
{
    if (m_stopped) return false;
    while (!m_seen.empty() && now - m_seen.front().at > m_window) m_seen.pop_front();
    std::string key = KeyOf(url);
    // The navigation is recorded before the check, so the one that passes a bound is itself
    // refused.
    m_seen.push_back({key, now});
    size_t repeats = static_cast<size_t>(std::count_if(m_seen.begin(), m_seen.end(), [&](const Seen& s) { return s.key == key; }));
    // With the defaults, the 11th navigation to one key or the 51st in all within five seconds
    // trips it.
    if (repeats > m_repeats || m_seen.size() > m_total) {
        m_stopped = true;
        m_seen.clear();
        return false;
    }
    return true;
}

void NavigationLoopGuard::userActed()
{
    m_stopped = false;
    m_seen.clear();
}
