#pragma once
// The embedded browser: a WebKit view that reports every navigation before it starts, takes
// HTML into its current document's body, and comes back on a blank page if its web process
// dies. Only platform/ includes this header.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

typedef struct _GtkWidget GtkWidget;

struct NavigationInfo {
    std::string url;                      // UTF-8, as WebKit reports it (normalised)
    // The urlencoded body of a form POST, made from what the browser sent; none for a GET.
    std::optional<std::string> postData;
    // Known for the host's own loads, new windows, POSTs, and links and forms aimed at the
    // top-level window; a navigation that no link announced (a new frame, a script assigning
    // a location) counts as a frame's.
    bool mainFrame = true;
};

// How long navigate() waits for WebKit to ask about its navigation. The first load starts
// the web process, which takes about half a second.
inline constexpr std::chrono::milliseconds kNavigationReportBound{5000};
// How long setBodyHtml() waits for the page to take the body.
inline constexpr std::chrono::milliseconds kBodyWriteBound{5000};

class WebViewHost {
public:
    // Setting `cancel` stops the navigation; leaving it lets the navigation go on.
    using NavigationHandler = std::function<void(const NavigationInfo&, bool& cancel)>;

    WebViewHost();
    ~WebViewHost();
    WebViewHost(const WebViewHost&) = delete;
    WebViewHost& operator=(const WebViewHost&) = delete;

    GtkWidget* widget() const;
    void setNavigationHandler(NavigationHandler handler);
    // One line for the user about what the browser did on its own (a page stopped for
    // navigating in a loop, a proxy that could not start).
    void setNoticeHandler(std::function<void(const std::string& utf8Line)> handler);

    // Stops whatever the page is loading, and the navigations it has scheduled.
    void stop();

    // Starts loading the URL and returns once its navigation has been reported to the handler:
    // true. False after kNavigationReportBound when WebKit raised none, because its web process
    // was too busy to start it or because the URL starts no navigation (a javascript: URL); a
    // report that comes later after all is refused, as nobody waits for it any more.
    bool navigate(const std::string& utf8Url);

    // Replaces the content of the current document's body by the HTML, which `readUtf8` gives a
    // piece at a time (up to `capacity` bytes into `out`, 0 at the end) on another thread while
    // the write runs, never after it returns; false when there is no document or no body.
    // Navigations the new content starts (an inline frame) are reported after this returns.
    //
    // Navigations other than navigate()'s own that come while a handler of the program runs or
    // a busy wait is on are held and reported afterwards, one at a time from the main loop;
    // those held when the user cancels a busy wait are refused.
    bool setBodyHtml(std::function<size_t(char* out, size_t capacity)> readUtf8);

    // Empty before anything has been loaded.
    std::string currentUri() const;

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};
