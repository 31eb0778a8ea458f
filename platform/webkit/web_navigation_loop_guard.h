#pragma once
// Stops a page that keeps navigating by itself (a refresh to itself, a script assigning its
// location over and over) from flooding the program: past a bound, navigations the user did not
// start are turned away until the user acts again.
#include <chrono>
#include <deque>
#include <string>

class NavigationLoopGuard {
public:
    using Clock = std::chrono::steady_clock;

    // More than `repeats` navigations to one address, or more than `total` to any, within `window`.
    explicit NavigationLoopGuard(size_t repeats = 10, size_t total = 50, std::chrono::milliseconds window = std::chrono::seconds(5));

    // Counts a navigation the user did not start; false when it is to be turned away, which it
    // is from the one that passes the bound on, until userActed().
    bool admit(const std::string& url, Clock::time_point now = Clock::now());
    // The user clicked, typed or ran something: navigations are admitted again.
    void userActed();
    bool stopped() const { return m_stopped; }
    size_t repeatBound() const { return m_repeats; }
    std::chrono::milliseconds window() const { return m_window; }

private:
    struct Seen {
        std::string key;
        Clock::time_point at;
    };

    size_t m_repeats;
    size_t m_total;
    std::chrono::milliseconds m_window;
    std::deque<Seen> m_seen;  // oldest first, within the window
    bool m_stopped = false;
};
