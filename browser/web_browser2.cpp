/*
 * Passes navigation, stop and document lookup to the platform's browser calls; a null URL goes as
 * empty text.
 */
#include "browser/web_browser2.h"

#include "platform/text/codepage.h"

void CWebBrowser2::Navigate(const char* url, Variant*, Variant*, Variant*, Variant*)
{
    BrowserNavigate(*this, MultiByteToWide(CP_THREAD_ACP, url ? url : ""));
}

void CWebBrowser2::Stop() { BrowserStop(*this); }

std::optional<DocumentDispatch> CWebBrowser2::GetDocument() const { return BrowserGetDocument(*this); }
