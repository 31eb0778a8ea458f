/*
 * Keeps a bounded queue of what the page script announced, and matches each URL that WebKit
 * reports against the newest fitting announcement, using it and every older one up.
 */
#include "platform/webkit/web_navigation_announcements.h"

#include <algorithm>
#include <utility>

namespace {
// Announcements whose navigation a page cancelled would otherwise pile up.
constexpr size_t kMaxPending = 16;
}  // namespace

void NavigationAnnouncements::add(NavigationAnnouncement announcement)
{
    if (m_pending.size() == kMaxPending) m_pending.pop_front();
    m_pending.push_back(std::move(announcement));
}

std::optional<NavigationAnnouncement> NavigationAnnouncements::take(const std::string& url)
{
    std::string bare = url.substr(0, url.find_first_of("?#"));
    auto newest = std::find_if(m_pending.rbegin(), m_pending.rend(),
                               [&](const NavigationAnnouncement& a) { return a.url == (a.withoutQuery ? bare : url); });
    if (newest == m_pending.rend()) return std::nullopt;
    NavigationAnnouncement found = std::move(*newest);
    // newest.base() points just past the match, so this erases the match and all older entries at
    // once.
    m_pending.erase(m_pending.begin(), newest.base());
    return found;
}
