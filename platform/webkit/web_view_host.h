#pragma once
// The embedded browser: a WebKit view that reports every navigation before it starts, takes
// HTML into its current document's body, and comes back on a blank page if its web process
// dies. Only platform/ includes this header.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

typedef struct _GtkWidget GtkWidget;

struct NavigationInfo {
    std::string url;                      // UTF-8, as WebKit reports it (normalised)
    std::optional<std::string> postData;  // urlencoded body of a form POST; none for a GET
    // Known for the host's own loads, new windows, and links and forms aimed at the top-level
    // window; a navigation that no link or form announced (a new frame, a script assigning a
    // location) counts as a frame's.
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

    // Starts loading the URL and returns once its navigation has been reported to the handler,
    // or after kNavigationReportBound when WebKit raises none (a javascript: URL).
    void navigate(const std::string& utf8Url);

    // Replaces the content of the current document's body by the HTML; false when there is no
    // document or no body. Navigations the new content starts (an inline frame) are reported
    // after this returns.
    bool setBodyHtml(std::string utf8Html);

    // Empty before anything has been loaded.
    std::string currentUri() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
