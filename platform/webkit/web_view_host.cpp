#include "platform/webkit/web_view_host.h"

#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/framework/busy_state.h"
#include "platform/webkit/web_body_writer.h"
#include "platform/webkit/web_bounded_wait.h"
#include "platform/webkit/web_environment.h"
#include "platform/webkit/web_form_body.h"
#include "platform/webkit/web_gobject.h"
#include "platform/webkit/web_loopback_proxy.h"
#include "platform/webkit/web_navigation_loop_guard.h"
#include "platform/webkit/web_navigation_announcements.h"
#include "platform/webkit/web_navigation_script.h"
#include "platform/webkit/web_script_message.h"

namespace {

// The page the view comes back on after its web process died, or after a page was stopped
// for navigating in a loop.
constexpr const char* kRecoveryPage = "about:blank";

// A load the host started itself, whose navigation navigate() waits to see reported.
struct AwaitedLoad {
    std::string url;
    bool reported = false;
};

// A navigation whose report waits until the host's own call into the page, or the handler or
// busy wait that runs, has finished; `resolve` lets it go on or stops it once the handler has
// decided. One that was held when the user cancelled a request is dropped with it.
struct HeldNavigation {
    NavigationInfo info;
    std::function<void(bool cancel)> resolve;
    unsigned long cancelsBefore = 0;
};

// A POST navigation WebKit has asked about, waiting for its request to reach the proxy.
struct AwaitedPost {
    std::string key;  // the address without its fragment, as the request line gives it
    NavigationInfo info;
    std::chrono::steady_clock::time_point at;
};

// A POST that never reaches the proxy (the page navigated elsewhere first) is forgotten after this.
constexpr auto kAwaitedPostLifetime = std::chrono::seconds(30);

std::string WithoutFragment(const std::string& url) { return url.substr(0, url.find('#')); }

bool IsHttp(const std::string& url) { return url.rfind("http://", 0) == 0; }

const char* const kLoopStoppedNotice = "此页面在 5 秒内反复自动跳转，已停止并清空该页面；在您再次操作前，不再捕获页面自行发起的跳转。";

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
    NavigationInfo describe(const std::string& url, bool mainFrame);
    void report(NavigationInfo info, std::function<void(bool cancel)> resolve);
    void deliver(const NavigationInfo& info, const std::function<void(bool cancel)>& resolve);
    bool takePost(const std::shared_ptr<HeldPost>& post);
    bool mustHold() const { return holdDepth > 0 || !WindowQuiet(); }
    void scheduleRelease();
    void releaseHeld();
    void dropHeld();
    void recover();
    // Loads the blank page as nobody's navigation.
    void showBlankPage();
    // Calls `Method` once from the main loop, through `Source`, which cancels it with the host.
    template <SourceId Impl::*Source, void (Impl::*Method)()>
    void runWhenIdle()
    {
        (this->*Source).set(g_idle_add(
            [](gpointer data) {
                auto* impl = static_cast<Impl*>(data);
                (impl->*Source).ran();
                (impl->*Method)();
                return G_SOURCE_REMOVE;
            },
            this));
    }
    void notice(const std::string& text)
    {
        if (noticeHandler) noticeHandler(text);
    }

    static gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer);
    static void OnScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer);
    static void OnWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer);

    GObjectRef<WebKitUserContentManager> contentManager =
        GObjectRef<WebKitUserContentManager>::adopt(NewNavigationContentManager());
    GObjectRef<WebKitWebView> view;
    NavigationHandler handler;
    std::function<void(const std::string&)> noticeHandler;
    NavigationAnnouncements announcements;
    NavigationLoopGuard loopGuard;
    SourceId blankSource;
    std::deque<AwaitedPost> awaitedPosts;
    AwaitedLoad* awaited = nullptr;
    // A load navigate() gave up waiting for; when WebKit reports it after all, nobody asked.
    std::string abandonedUrl;
    bool recoveryLoadPending = false;
    int quietListener = 0;
    int holdDepth = 0;
    std::deque<HeldNavigation> held;
    SourceId releaseSource;
    SourceId recoverySource;
};

namespace {

// Hosts alive on the main thread, which the proxy's held posts are offered to.
std::vector<WebViewHost::Impl*>& Hosts()
{
    static std::vector<WebViewHost::Impl*> hosts;
    return hosts;
}

// POSTs held at the proxy, handed from its threads to the main loop.
struct ArrivedPosts {
    std::mutex mutex;
    std::deque<std::shared_ptr<HeldPost>> posts;
};

ArrivedPosts& Arrived()
{
    static ArrivedPosts* arrived = new ArrivedPosts;  // proxy threads may outlive static destruction
    return *arrived;
}

gboolean OfferArrivedPosts(gpointer)
{
    for (;;) {
        std::shared_ptr<HeldPost> post;
        {
            std::lock_guard lock(Arrived().mutex);
            if (Arrived().posts.empty()) break;
            post = std::move(Arrived().posts.front());
            Arrived().posts.pop_front();
        }
        bool taken = false;
        for (WebViewHost::Impl* host : std::vector<WebViewHost::Impl*>(Hosts()))
            if ((taken = host->takePost(post))) break;
        // One nobody asked about: a POST a server redirected, which continues a navigation
        // already reported.
        if (!taken) post->forward();
    }
    return G_SOURCE_REMOVE;
}

struct SharedProxy {
    std::unique_ptr<LoopbackProxy> proxy;
    std::string error;  // why it is not running
};

// One proxy for the process, as all views share WebKit's one network session.
SharedProxy& StartedProxy()
{
    static SharedProxy* shared = [] {
        auto* started = new SharedProxy;
        started->proxy = std::make_unique<LoopbackProxy>([](std::shared_ptr<HeldPost> post) {
            {
                std::lock_guard lock(Arrived().mutex);
                Arrived().posts.push_back(std::move(post));
            }
            g_idle_add(OfferArrivedPosts, nullptr);
        });
        if (!started->proxy->start(&started->error)) {
            started->proxy.reset();
            return started;
        }
        WebKitWebsiteDataManager* data = webkit_web_context_get_website_data_manager(ProgramWebContext());
        WebKitNetworkProxySettings* settings = webkit_network_proxy_settings_new(nullptr, nullptr);
        webkit_network_proxy_settings_add_proxy_for_scheme(settings, "http", started->proxy->uri().c_str());
        webkit_website_data_manager_set_network_proxy_settings(data, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, settings);
        webkit_network_proxy_settings_free(settings);
        return started;
    }();
    return *shared;
}

}  // namespace

WebViewHost::Impl::Impl()
{
    StartedProxy();
    view = GObjectRef<WebKitWebView>::adopt(WEBKIT_WEB_VIEW(g_object_ref_sink(NewConfiguredWebView(contentManager.get()))));
    g_signal_connect(view.get(), "decide-policy", G_CALLBACK(OnDecidePolicy), this);
    g_signal_connect(view.get(), "web-process-terminated", G_CALLBACK(OnWebProcessTerminated), this);
    std::string signal = std::string("script-message-received::") + kNavigationMessageChannel;
    g_signal_connect(contentManager.get(), signal.c_str(), G_CALLBACK(OnScriptMessage), this);
    Hosts().push_back(this);
    quietListener = AddQuietListener([this] { scheduleRelease(); });
}

WebViewHost::Impl::~Impl()
{
    Hosts().erase(std::remove(Hosts().begin(), Hosts().end(), this), Hosts().end());
    RemoveQuietListener(quietListener);
    g_signal_handlers_disconnect_by_data(view.get(), this);
    g_signal_handlers_disconnect_by_data(contentManager.get(), this);
    for (HeldNavigation& navigation : held) navigation.resolve(true);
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
    static_cast<Impl*>(self)->runWhenIdle<&Impl::recoverySource, &Impl::recover>();
}

void WebViewHost::Impl::recover()
{
    announcements.clear();
    awaitedPosts.clear();
    showBlankPage();
}

void WebViewHost::Impl::showBlankPage()
{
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
    if (!abandonedUrl.empty() && std::exchange(abandonedUrl, std::string()) == url) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    bool ownLoad = isAwaited(url);
    bool gesture = webkit_navigation_action_is_user_gesture(action);
    if (ownLoad || gesture) {
        if (loopGuard.stopped()) notice("");
        loopGuard.userActed();
    } else if (!loopGuard.stopped() && !loopGuard.admit(url)) {
        // The page goes, with its timers: one that navigated while the user's own load was on
        // its way would replace that load.
        runWhenIdle<&Impl::blankSource, &Impl::showBlankPage>();
        notice(kLoopStoppedNotice);
        webkit_policy_decision_ignore(decision);
        return TRUE;
    } else if (loopGuard.stopped()) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    NavigationInfo info = describe(url, newWindow || ownLoad);
    if (ownLoad) awaited->reported = true;
    if (IsPost(request)) {
        if (IsHttp(url) && StartedProxy().proxy) {
            // Reported once its request, body and all, reaches the proxy.
            auto now = std::chrono::steady_clock::now();
            while (!awaitedPosts.empty() && now - awaitedPosts.front().at > kAwaitedPostLifetime) awaitedPosts.pop_front();
            awaitedPosts.push_back({WithoutFragment(url), std::move(info), now});
            webkit_policy_decision_use(decision);
            return TRUE;
        }
        // Not sent through our proxy (https, or no proxy): its body cannot be known, and none is
        // reported rather than one guessed.
        info.postData = std::string();
    }
    auto keep = std::make_shared<GObjectRef<WebKitPolicyDecision>>(GObjectRef<WebKitPolicyDecision>::share(decision));
    auto resolve = [keep](bool cancel) {
        if (cancel)
            webkit_policy_decision_ignore(keep->get());
        else
            webkit_policy_decision_use(keep->get());
    };
    if (ownLoad)
        deliver(info, resolve);
    else
        report(std::move(info), std::move(resolve));
    return TRUE;
}

NavigationInfo WebViewHost::Impl::describe(const std::string& url, bool mainFrame)
{
    NavigationInfo info;
    info.url = url;
    std::optional<NavigationAnnouncement> announced = announcements.take(url);
    info.mainFrame = mainFrame || (announced && announced->mainFrame);
    return info;
}

bool WebViewHost::Impl::takePost(const std::shared_ptr<HeldPost>& post)
{
    const ProxyRequest& request = post->request();
    auto found = std::find_if(awaitedPosts.begin(), awaitedPosts.end(),
                              [&](const AwaitedPost& awaited) { return awaited.key == request.url; });
    if (found == awaitedPosts.end()) return false;
    NavigationInfo info = std::move(found->info);
    awaitedPosts.erase(found);
    info.postData = UrlencodedFormBody(request.header("Content-Type").value_or(""), request.body);
    // The browser's request for a frame says so, where no page can change it.
    if (std::optional<std::string> destination = request.header("Sec-Fetch-Dest"))
        info.mainFrame = *destination == "document";
    report(std::move(info), [post](bool cancel) {
        if (cancel)
            post->refuse();
        else
            post->forward();
    });
    return true;
}

void WebViewHost::Impl::report(NavigationInfo info, std::function<void(bool cancel)> resolve)
{
    if (mustHold() || !held.empty()) {
        held.push_back({std::move(info), std::move(resolve), BusyCancelCount()});
        scheduleRelease();
    } else {
        deliver(info, resolve);
    }
}

void WebViewHost::Impl::deliver(const NavigationInfo& info, const std::function<void(bool cancel)>& resolve)
{
    // The handler may run nested loops of its own; what resolves the navigation outlives them.
    bool cancel = false;
    if (handler) handler(info, cancel);
    resolve(cancel);
}

void WebViewHost::Impl::scheduleRelease()
{
    if (held.empty() || mustHold() || releaseSource.pending()) return;
    runWhenIdle<&Impl::releaseSource, &Impl::releaseHeld>();
}

// One at a time, each from the main loop with no handler running, so that each exchange it
// starts can be cancelled on its own; a cancel drops all that waited with it.
void WebViewHost::Impl::releaseHeld()
{
    if (mustHold()) return;
    while (!held.empty() && held.front().cancelsBefore != BusyCancelCount()) {
        held.front().resolve(true);
        held.pop_front();
    }
    if (held.empty()) return;
    HeldNavigation navigation = std::move(held.front());
    held.pop_front();
    unsigned long cancels = BusyCancelCount();
    deliver(navigation.info, navigation.resolve);
    if (BusyCancelCount() != cancels) dropHeld();
    scheduleRelease();
}

void WebViewHost::Impl::dropHeld()
{
    for (HeldNavigation& navigation : held) navigation.resolve(true);
    held.clear();
}

WebViewHost::WebViewHost() : m_impl(std::make_unique<Impl>()) {}

WebViewHost::~WebViewHost() = default;

GtkWidget* WebViewHost::widget() const { return GTK_WIDGET(m_impl->view.get()); }

void WebViewHost::setNavigationHandler(NavigationHandler handler) { m_impl->handler = std::move(handler); }

void WebViewHost::setNoticeHandler(std::function<void(const std::string&)> handler)
{
    m_impl->noticeHandler = std::move(handler);
    if (!StartedProxy().proxy) m_impl->notice(StartedProxy().error);
}

void WebViewHost::stop()
{
    webkit_web_view_stop_loading(m_impl->view.get());
}

bool WebViewHost::navigate(const std::string& utf8Url)
{
    // WebKit neither loads nor asks about an empty address; waiting for it would only freeze
    // the window for the whole bound.
    if (utf8Url.empty()) return true;
    WebKitWebView* view = m_impl->view.get();
    webkit_web_view_load_uri(view, utf8Url.c_str());
    // The view already shows the address in the form WebKit will report it.
    AwaitedLoad load{TextOrEmpty(webkit_web_view_get_uri(view)), false};
    AwaitedLoad* outer = std::exchange(m_impl->awaited, &load);
    bool reported = WaitWithoutInput([&] { return load.reported; }, kNavigationReportBound);
    m_impl->awaited = outer;
    if (!reported) m_impl->abandonedUrl = load.url;
    return reported;
}

bool WebViewHost::setBodyHtml(std::function<size_t(char*, size_t)> readUtf8)
{
    if (currentUri().empty()) return false;
    // Navigations the new body starts are reported from the main loop afterwards, as they
    // would be for a page that wrote its own body.
    ++m_impl->holdDepth;
    bool written = WriteBodyHtml(m_impl->view.get(), std::move(readUtf8), kBodyWriteBound);
    --m_impl->holdDepth;
    m_impl->scheduleRelease();
    return written;
}

std::string WebViewHost::currentUri() const { return TextOrEmpty(webkit_web_view_get_uri(m_impl->view.get())); }
