// Writing the last response's body into the browser's current page.
#include "app/varnel_dlg.h"
#include "platform/text/codepage.h"

void CVarnelDlg::ShowBodyInBrowser()
{
    std::optional<DocumentDispatch> document = m_browser.GetDocument();
    if (!document) return;
    std::optional<HtmlDocument> html = document->QueryHtmlDocument();
    if (!html) return;
    std::optional<HtmlElement> body = html->get_body();
    if (!body) return;
    // Always read in the local code page, whatever character set the response declares.
    body->put_innerHTML(CP_THREAD_ACP, m_responseBody.str());
}
