#pragma once
// The wrapper over the embedded browser control of the main window.
#include <optional>

#include "platform/framework/web_browser_control.h"
#include "platform/framework/wnd.h"

class CWebBrowser2 : public CWnd {
public:
    // The URL is text in the thread's code page; the four values are never given by this program.
    void Navigate(const char* url, Variant* flags, Variant* targetFrameName, Variant* postData, Variant* headers);
    void Stop();
    // The current document's dispatch interface, or none.
    std::optional<DocumentDispatch> GetDocument() const;
};
