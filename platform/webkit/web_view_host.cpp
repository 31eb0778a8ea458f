#include "platform/webkit/web_view_host.h"

#include <webkit2/webkit2.h>

#include <deque>
#include <utility>

#include "platform/webkit/web_body_writer.h"
#include "platform/webkit/web_bounded_wait.h"
#include "platform/webkit/web_environment.h"
#include "platform/webkit/web_gobject.h"
#include "platform/webkit/web_navigation_announcements.h"
#include "platform/webkit/web_navigation_script.h"
#include "platform/webkit/web_script_message.h"

namespace {

// The page the view comes back on after its web process died.
constexpr const char* kRecoveryPage = "about:blank";

// A load the host started itself, whose navigation navigate() waits to see reported.
struct AwaitedLoad {
    std::string url;
    bool reported = false;
};

// A navigation whose report waits until the host's own call into the page has finished.
struct HeldNavigation {
    NavigationInfo info;
    GObjectRef<WebKitPolicyDecision> decision;
};

GObjectRef<WebKitUserContentManager> NewContentManager()
{
    auto manager = GObjectRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    webkit_user_content_manager_register_script_message_handler_in_world(manager.get(), kNavigationMessageChannel,
                                                                         kNavigationScriptWorld);
    WebKitUserScript* script = webkit_user_script_new_for_world(
        kNavigationScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
        kNavigationScriptWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager.get(), script);
    webkit_user_script_unref(script);
    return manager;
}

bool IsPost(WebKitURIRequest* request)
{
    const char* method = webkit_uri_request_get_http_method(request);
    return method && g_ascii_strcasecmp(method, "POST") == 0;
}

}  // namespace

struct WebViewHost::Impl {
    Impl();
    ~Impl();

    bool decideNavigation(WebKitPolicyDecision* decision, bool newWindow);
    bool isAwaited(const std::string& url) const { return awaited && !awaited->reported && awaited->url == url; }
    NavigationInfo describe(const std::string& url, WebKitURIRequest* request, bool mainFrame);
    void hold(NavigationInfo info, WebKitPolicyDecision* decision);
    void deliver(const NavigationInfo& info, WebKitPolicyDecision* decision);
    void releaseHeld();
    void recover();

    static gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer);
    static void OnScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer);
    static void OnWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer);

    GObjectRef<WebKitUserContentManager> contentManager = NewContentManager();
    GObjectRef<WebKitWebView> view;
    NavigationHandler handler;
    NavigationAnnouncements announcements;
    AwaitedLoad* awaited = nullptr;
    bool recoveryLoadPending = false;
    int holdDepth = 0;
    std::deque<HeldNavigation> held;
    SourceId releaseSource;
    SourceId recoverySource;
};

WebViewHost::Impl::Impl()
{
    view = GObjectRef<WebKitWebView>::adopt(WEBKIT_WEB_VIEW(g_object_ref_sink(NewConfiguredWebView(contentManager.get()))));
    g_signal_connect(view.get(), "decide-policy", G_CALLBACK(OnDecidePolicy), this);
    g_signal_connect(view.get(), "web-process-terminated", G_CALLBACK(OnWebProcessTerminated), this);
    std::string signal = std::string("script-message-received::") + kNavigationMessageChannel;
    g_signal_connect(contentManager.get(), signal.c_str(), G_CALLBACK(OnScriptMessage), this);
}

WebViewHost::Impl::~Impl()
{
    g_signal_handlers_disconnect_by_data(view.get(), this);
    g_signal_handlers_disconnect_by_data(contentManager.get(), this);
    for (HeldNavigation& navigation : held) webkit_policy_decision_ignore(navigation.decision.get());
    gtk_widget_destroy(GTK_WIDGET(view.get()));
}

gboolean WebViewHost::Impl::OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                           WebKitPolicyDecisionType type, gpointer self)
{
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    return static_cast<Impl*>(self)->decideNavigation(decision, type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION);
}

void WebViewHost::Impl::OnScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self)
{
    if (auto announcement = ReadNavigationMessage(webkit_javascript_result_get_js_value(result)))
        static_cast<Impl*>(self)->announcements.add(std::move(*announcement));
}

void WebViewHost::Impl::OnWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self)
{
    // Loading from inside the signal would race WebKit's own clean-up of the dead process.
    auto* impl = static_cast<Impl*>(self);
    impl->recoverySource.set(g_idle_add(
        [](gpointer data) {
            auto* impl = static_cast<Impl*>(data);
            impl->recoverySource.ran();
            impl->recover();
            return G_SOURCE_REMOVE;
        },
        impl));
}

void WebViewHost::Impl::recover()
{
    announcements.clear();
    recoveryLoadPending = true;
    webkit_web_view_load_uri(view.get(), kRecoveryPage);
}

bool WebViewHost::Impl::decideNavigation(WebKitPolicyDecision* decision, bool newWindow)
{
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    // A server redirect continues the navigation already reported; WebKit's default lets it go on.
    if (webkit_navigation_action_is_redirect(action)) return FALSE;
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    std::string url = TextOrEmpty(webkit_uri_request_get_uri(request));
    // The host's own way back after a crash is nobody's navigation.
    if (std::exchange(recoveryLoadPending, false) && url == kRecoveryPage) return FALSE;
    bool ownLoad = isAwaited(url);
    NavigationInfo info = describe(url, request, newWindow || ownLoad);
    if (ownLoad) {
        awaited->reported = true;
        deliver(info, decision);
    } else if (holdDepth > 0) {
        hold(std::move(info), decision);
    } else {
        deliver(info, decision);
    }
    return TRUE;
}

NavigationInfo WebViewHost::Impl::describe(const std::string& url, WebKitURIRequest* request, bool mainFrame)
{
    NavigationInfo info;
    info.url = url;
    std::optional<NavigationAnnouncement> announced = announcements.take(url);
    info.mainFrame = mainFrame || (announced && announced->mainFrame);
    if (IsPost(request)) info.postData = announced && announced->post ? announced->body : std::string();
    return info;
}

void WebViewHost::Impl::hold(NavigationInfo info, WebKitPolicyDecision* decision)
{
    held.push_back({std::move(info), GObjectRef<WebKitPolicyDecision>::share(decision)});
}

void WebViewHost::Impl::deliver(const NavigationInfo& info, WebKitPolicyDecision* decision)
{
    // The handler may run nested loops of its own; the decision must outlive them.
    auto keep = GObjectRef<WebKitPolicyDecision>::share(decision);
    bool cancel = false;
    if (handler) handler(info, cancel);
    if (cancel)
        webkit_policy_decision_ignore(decision);
    else
        webkit_policy_decision_use(decision);
}

void WebViewHost::Impl::releaseHeld()
{
    while (!held.empty()) {
        HeldNavigation navigation = std::move(held.front());
        held.pop_front();
        deliver(navigation.info, navigation.decision.get());
    }
}

WebViewHost::WebViewHost() : m_impl(std::make_unique<Impl>()) {}

WebViewHost::~WebViewHost() = default;

GtkWidget* WebViewHost::widget() const { return GTK_WIDGET(m_impl->view.get()); }

void WebViewHost::setNavigationHandler(NavigationHandler handler) { m_impl->handler = std::move(handler); }

void WebViewHost::navigate(const std::string& utf8Url)
{
    // WebKit neither loads nor asks about an empty address; waiting for it would only freeze
    // the window for the whole bound.
    if (utf8Url.empty()) return;
    WebKitWebView* view = m_impl->view.get();
    webkit_web_view_load_uri(view, utf8Url.c_str());
    // The view already shows the address in the form WebKit will report it.
    AwaitedLoad load{TextOrEmpty(webkit_web_view_get_uri(view)), false};
    AwaitedLoad* outer = std::exchange(m_impl->awaited, &load);
    WaitWithoutInput([&] { return load.reported; }, kNavigationReportBound);
    m_impl->awaited = outer;
}

bool WebViewHost::setBodyHtml(const std::string& utf8Html)
{
    if (currentUri().empty()) return false;
    // Navigations the new body starts are reported from the main loop afterwards, as they
    // would be for a page that wrote its own body.
    ++m_impl->holdDepth;
    bool written = WriteBodyHtml(m_impl->view.get(), utf8Html, kBodyWriteBound);
    if (--m_impl->holdDepth == 0 && !m_impl->held.empty()) {
        m_impl->releaseSource.set(g_idle_add(
            [](gpointer data) {
                auto* impl = static_cast<Impl*>(data);
                impl->releaseSource.ran();
                impl->releaseHeld();
                return G_SOURCE_REMOVE;
            },
            m_impl.get()));
    }
    return written;
}

std::string WebViewHost::currentUri() const { return TextOrEmpty(webkit_web_view_get_uri(m_impl->view.get())); }
