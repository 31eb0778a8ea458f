#pragma once
// Writing HTML into the body of the document a WebKit view shows.
#include <chrono>
#include <string>

typedef struct _WebKitWebView WebKitWebView;

// Replaces the content of the current document's body by the HTML and waits, up to `bound`,
// until the page has taken it; false when there is no body or the page did not answer.
// The HTML travels as data, never as script text; invalid UTF-8 in it becomes U+FFFD.
bool WriteBodyHtml(WebKitWebView* view, std::string utf8Html, std::chrono::milliseconds bound);
