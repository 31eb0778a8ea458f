// The browser control: the WebKit host behind a dialog's ActiveX slot, its navigation
// reports turned into the dialog's BeforeNavigate2 event, and the document's body.
#include "platform/gtk/gtk_internal.h"

#include <cstring>

#include "platform/framework/web_browser_control.h"
#include "platform/text/codepage.h"
#include "platform/webkit/web_view_host.h"

namespace {

constexpr const char* kWebBrowserClassId = "{8856F961-340A-11D0-A96B-00C04FD705A2}";

class BrowserSite : public ControlSite {
public:
    explicit BrowserSite(WindowImpl& impl) : m_impl(impl)
    {
        m_host.setNavigationHandler([this](const NavigationInfo& info, bool& cancel) { Report(info, cancel); });
    }

    GtkWidget* widget() const override { return m_host.widget(); }
    void Navigate(const std::string& utf8Url) override { m_host.navigate(utf8Url); }
    bool HasDocument() const override { return !m_host.currentUri().empty(); }
    bool SetBodyHtml(const std::string& utf8Html) override { return m_host.setBodyHtml(utf8Html); }

private:
    void Report(const NavigationInfo& info, bool& cancel)
    {
        DialogState* dialog = m_impl.dialog;
        if (!dialog || !dialog->owner) return;
        NavigateEventArgs args;
        // Identities of the navigating browser or frame; the handler only passes them along.
        args.disp = reinterpret_cast<IDispatch*>(info.mainFrame ? static_cast<void*>(&m_host) : static_cast<void*>(&m_frames));
        args.url = Variant::String(MultiByteToWide(CP_UTF8, info.url));
        if (info.postData) args.postData = Variant::Bytes({info.postData->begin(), info.postData->end()});
        args.cancel = cancel;
        dialog->owner->DispatchControlEvent(m_impl.id, DISPID_BEFORENAVIGATE2, args);
        cancel = args.cancel;
    }

    WindowImpl& m_impl;
    WebViewHost m_host;
    char m_frames = 0;
};

ControlSite* SiteOf(const CWnd& control)
{
    WindowImpl* impl = control.impl();
    return impl && impl->kind == WindowImpl::Kind::Browser ? impl->browser.get() : nullptr;
}

}  // namespace

std::unique_ptr<ControlSite> CreateBrowserControl(const char* classId, WindowImpl& impl)
{
    if (!classId || std::strcmp(classId, kWebBrowserClassId) != 0) return nullptr;
    return std::make_unique<BrowserSite>(impl);
}

void BrowserNavigate(const CWnd& control, std::u16string_view url)
{
    if (ControlSite* site = SiteOf(control)) site->Navigate(WideToMultiByte(CP_UTF8, url));
}

std::optional<DocumentDispatch> BrowserGetDocument(const CWnd& control)
{
    ControlSite* site = SiteOf(control);
    if (!site || !site->HasDocument()) return std::nullopt;
    return DocumentDispatch(control.impl());
}

// A document comes only from BrowserGetDocument, for a browser control that has one, and
// the WebKit host's documents are always HTML with a body: these two always succeed.
std::optional<HtmlDocument> DocumentDispatch::QueryHtmlDocument() const { return HtmlDocument(m_control); }

std::optional<HtmlElement> HtmlDocument::get_body() const { return HtmlElement(m_control); }

bool HtmlElement::put_innerHTML(std::u16string_view html) const
{
    if (!m_control || !m_control->browser) return false;
    return m_control->browser->SetBodyHtml(WideToMultiByte(CP_UTF8, html));
}
