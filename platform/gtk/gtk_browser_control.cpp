// The browser control: the WebKit host behind a dialog's ActiveX slot, its navigation
// reports turned into the dialog's BeforeNavigate2 event, and the document's body.
#include "platform/gtk/gtk_internal.h"

#include <chrono>
#include <cstring>
#include <string>

#include "platform/framework/exception.h"
#include "platform/framework/web_browser_control.h"
#include "platform/text/codepage.h"
#include "platform/webkit/web_view_host.h"

namespace {

constexpr const char* kWebBrowserClassId = "{8856F961-340A-11D0-A96B-00C04FD705A2}";

std::string BrowserBusyMessage()
{
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(kNavigationReportBound).count();
    return LocalText("获取失败") + "\n" +
           LocalText("浏览器忙：" + std::to_string(seconds) + " 秒内没有开始导航，请求未发送");
}

class BrowserSite : public ControlSite {
public:
    explicit BrowserSite(WindowImpl& impl) : m_impl(impl)
    {
        m_overlay = GTK_WIDGET(g_object_ref_sink(gtk_overlay_new()));
        gtk_container_add(GTK_CONTAINER(m_overlay), m_host.widget());
        // One line across the top of the page for what the browser did on its own.
        m_notice = gtk_label_new(nullptr);
        gtk_widget_set_name(m_notice, "browser-notice");
        gtk_label_set_xalign(GTK_LABEL(m_notice), 0.0f);
        gtk_label_set_ellipsize(GTK_LABEL(m_notice), PANGO_ELLIPSIZE_END);
        gtk_widget_set_valign(m_notice, GTK_ALIGN_START);
        gtk_widget_set_halign(m_notice, GTK_ALIGN_FILL);
        gtk_widget_set_no_show_all(m_notice, TRUE);
        GtkCssProvider* css = gtk_css_provider_new();
        gtk_css_provider_load_from_data(css, "label { background-color: #fff2c0; color: #000; padding: 3px 6px; }", -1, nullptr);
        gtk_style_context_add_provider(gtk_widget_get_style_context(m_notice), GTK_STYLE_PROVIDER(css),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        g_object_unref(css);
        gtk_overlay_add_overlay(GTK_OVERLAY(m_overlay), m_notice);
        m_host.setNavigationHandler([this](const NavigationInfo& info, bool& cancel) { Report(info, cancel); });
        m_host.setNoticeHandler([this](const std::string& line) {
            gtk_label_set_text(GTK_LABEL(m_notice), line.c_str());
            gtk_widget_set_visible(m_notice, !line.empty());
        });
    }
    ~BrowserSite() override { g_object_unref(m_overlay); }

    GtkWidget* widget() const override { return m_host.widget(); }
    GtkWidget* outer() const override { return m_overlay; }
    void Navigate(const std::string& utf8Url) override
    {
        // The handler that asked would go on as if the request had gone out; the message
        // dispatch reports this instead and skips the rest of it.
        if (!m_host.navigate(utf8Url)) throw CException(BrowserBusyMessage());
    }
    void Stop() override { m_host.stop(); }
    bool HasDocument() const override { return !m_host.currentUri().empty(); }
    bool SetBodyHtml(std::function<size_t(char*, size_t)> readUtf8) override
    {
        return m_host.setBodyHtml(std::move(readUtf8));
    }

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
    GtkWidget* m_overlay = nullptr;
    GtkWidget* m_notice = nullptr;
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

void BrowserStop(const CWnd& control)
{
    if (ControlSite* site = SiteOf(control)) site->Stop();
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

bool HtmlElement::put_innerHTML(CodePage codePage, std::string_view html) const
{
    if (!m_control || !m_control->browser) return false;
    // Converted as the page reads it: a body of hundreds of megabytes needs no converted copy.
    Utf8Reader reader(codePage, html);
    return m_control->browser->SetBodyHtml([&reader](char* out, size_t capacity) { return reader.read(out, capacity); });
}
