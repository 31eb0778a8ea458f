#pragma once
// Writing HTML into the body of the document a WebKit view shows.
#include <chrono>
#include <cstddef>
#include <functional>

typedef struct _WebKitWebView WebKitWebView;

// Gives the next bytes of the HTML into `out`, up to `capacity`; 0 at its end. It is called on
// another thread while the write runs, one call at a time, and never after the write returns.
using HtmlReader = std::function<size_t(char* out, size_t capacity)>;

// Replaces the content of the current document's body by the HTML and waits, up to `bound`,
// until the page has taken it; false when there is no body or the page did not answer.
// The HTML is read a piece at a time, so that no whole copy of it needs to exist, and travels
// as data, never as script text; invalid UTF-8 in it becomes U+FFFD.
bool WriteBodyHtml(WebKitWebView* view, HtmlReader read, std::chrono::milliseconds bound);
