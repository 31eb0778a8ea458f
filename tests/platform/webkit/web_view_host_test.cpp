// The browser host against the real WebKit under a display, with pages from a loopback server.
#include "platform/testing/web_page_script.h"
#include "platform/webkit/web_view_host.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/forgery_page.h"
#include "tests/support/loopback_server.h"

namespace {

using namespace std::chrono_literals;
using testing_support::HttpReply;
using testing_support::LoopbackServer;
using testing_support::Reply;

// The HTML for setBodyHtml(), read out at most `piece` bytes at a time.
std::function<size_t(char*, size_t)> PiecesOf(std::string html, size_t piece = SIZE_MAX)
{
    // The lambda is mutable and carries its own read offset. Each call copies min(piece, capacity,
    // remaining) and returns 0 once all is read. For example, "abcde" with piece 2 yields 2, 2, 1,
    // then 0.
    return [html = std::move(html), piece, at = size_t{0}](char* out, size_t capacity) mutable {
        size_t count = std::min({piece, capacity, html.size() - at});
        html.copy(out, count, at);
        at += count;
        return count;
    };
}

// Runs the main loop until `done` holds; false when `bound` passed first.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds bound = 15s)
{
    auto deadline = std::chrono::steady_clock::now() + bound;
    // The 20 ms timer wakes the blocking main-loop iteration even when nothing else happens, so
    // done() and the deadline are checked at least that often.
    guint tick = g_timeout_add(20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    while (!done() && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(nullptr, TRUE);
    g_source_remove(tick);
    return done();
}

std::string PathOf(const std::string& request)
{
    std::string line = testing_support::RequestLine(request);
    size_t start = line.find(' ');
    size_t end = line.find(' ', start + 1);
    // The second token of the request line; a line without a space gives empty, and a missing
    // second space takes the rest of the line.
    return start == std::string::npos ? std::string() : line.substr(start + 1, end - start - 1);
}

std::string BodyOf(const std::string& request)
{
    size_t head = request.find("\r\n\r\n");
    return head == std::string::npos ? std::string() : request.substr(head + 4);
}

Reply Redirect(const std::string& location)
{
    Reply reply;
    // HTTP/1.0 with "Connection: close" and an empty body, so the browser follows Location after a
    // single response.
    reply.bytes = "HTTP/1.0 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    return reply;
}

// Pages by path (the query is ignored); unknown paths get a small page.
class Site {
public:
    Site()
        : m_server([this](const std::string& request) { return reply(request); })
    {
    }

    void page(const std::string& path, const std::string& html, const std::string& type = "text/html; charset=utf-8")
    {
        std::lock_guard lock(m_mutex);
        m_replies[path] = HttpReply(html, type);
    }
    void redirect(const std::string& path, const std::string& location)
    {
        std::lock_guard lock(m_mutex);
        m_replies[path] = Redirect(location);
    }
    std::string url(const std::string& path) const { return m_server.url(path); }

    // The body of the first request whose request line is `method path`, once it has arrived
    // whole; none when none came.
    std::optional<std::string> received(const std::string& method, const std::string& path) const
    {
        // Only requests that have fully arrived count, so a body still in transit is never
        // returned.
        for (const std::string& request : m_server.requests())
            if (testing_support::RequestIsComplete(request) &&
                testing_support::RequestLine(request).rfind(method + " " + path + " ", 0) == 0)
                return BodyOf(request);
        return std::nullopt;
    }
    bool waitForRequest(const std::string& method, const std::string& path)
    {
        // Pumps the GTK main loop, since the browser only sends while that loop runs.
        return PumpUntil([&] { return received(method, path).has_value(); });
    }

private:
    Reply reply(const std::string& request)
    {
        std::string path = PathOf(request);
        // "/next?x=1" is looked up as "/next".
        path = path.substr(0, path.find('?'));
        std::lock_guard lock(m_mutex);
        auto found = m_replies.find(path);
        return found != m_replies.end() ? found->second : HttpReply("<html><body>page " + path + "</body></html>");
    }

    std::mutex m_mutex;
    std::map<std::string, Reply> m_replies;
    // Declared last, so the server whose callback reads m_replies and m_mutex is constructed after
    // them and destroyed before them.
    LoopbackServer m_server;
};

class WebViewHostTest : public ::testing::Test {
protected:
    // GTK is initialised once for the suite, before any fixture builds a window.
    static void SetUpTestSuite() { gtk_init(nullptr, nullptr); }

    void SetUp() override
    {
        m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(m_window), 800, 600);
        gtk_container_add(GTK_CONTAINER(m_window), m_host.widget());
        gtk_widget_show_all(m_window);
        // Each report is stored with whether it arrived during navigate(), and cancelled when its
        // URL equals m_cancelUrl.
        m_host.setNavigationHandler([this](const NavigationInfo& info, bool& cancel) {
            m_reports.push_back({info, m_insideNavigate});
            cancel = m_cancelUrl == info.url;
        });
        // Records the view's URI at every finished load, frames included. finishedLoading also
        // checks that loading has stopped.
        g_signal_connect(view(), "load-changed", G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
                             if (event == WEBKIT_LOAD_FINISHED)
                                 static_cast<WebViewHostTest*>(self)->m_finished.push_back(webkit_web_view_get_uri(view));
                         }),
                         this);
    }

    void TearDown() override
    {
        // Disconnecting first keeps the load-changed handler from writing to a fixture that is
        // being torn down.
        g_signal_handlers_disconnect_by_data(view(), this);
        gtk_container_remove(GTK_CONTAINER(m_window), m_host.widget());
        gtk_widget_destroy(m_window);
    }

    WebKitWebView* view() { return WEBKIT_WEB_VIEW(m_host.widget()); }

    void navigate(const std::string& url)
    {
        // The flag is true only during the host call, so a report delivered synchronously inside
        // navigate() is marked as such.
        m_insideNavigate = true;
        m_host.navigate(url);
        m_insideNavigate = false;
    }

    bool finishedLoading(const std::string& url)
    {
        return std::find(m_finished.begin(), m_finished.end(), url) != m_finished.end() && !webkit_web_view_is_loading(view());
    }

    // Navigates and waits until the page and its frames have loaded.
    void load(const std::string& url)
    {
        navigate(url);
        ASSERT_TRUE(PumpUntil([&] { return finishedLoading(url); })) << "page did not load: " << url;
    }

    // Runs script in the page's own world and gives its result as text.
    std::string runScript(const std::string& script) { return RunPageScriptIn(m_host.widget(), script); }

    // The first report for `url`, once it has come.
    const NavigationInfo* reportFor(const std::string& url)
    {
        PumpUntil([&] { return findReport(url) != nullptr; });
        // After the up-to-15-second wait this may still be null, which callers assert on.
        return findReport(url);
    }
    const NavigationInfo* findReport(const std::string& url) const
    {
        for (const Report& report : m_reports)
            if (report.info.url == url) return &report.info;
        return nullptr;
    }

    struct Report {
        NavigationInfo info;
        bool insideNavigate;
    };

    WebViewHost m_host;
    GtkWidget* m_window = nullptr;
    Site m_site;
    std::vector<Report> m_reports;
    std::vector<std::string> m_finished;
    std::string m_cancelUrl;
    bool m_insideNavigate = false;
};

// ---- navigate ------------------------------------------------------------------------------

TEST_F(WebViewHostTest, NavigateReportsItsNavigationFromWithinTheCallInWebKitsForm)
{
    struct Case {
        std::string given;
        std::string reported;
    };
    // The server URL with an empty path ends at the port, so cutting the fixed prefix leaves just
    // the port digits.
    std::string port = m_site.url("").substr(std::string("http://127.0.0.1:").size());
    // WebKit's form lowercases the scheme, adds "/" to a bare host, and percent-encodes the space
    // and the UTF-8 bytes of the CJK character.
    std::vector<Case> cases = {
        {"http://127.0.0.1:" + port, "http://127.0.0.1:" + port + "/"},
        {"HTTP://127.0.0.1:" + port + "/A b?q=中", "http://127.0.0.1:" + port + "/A%20b?q=%E4%B8%AD"},
        {"about:blank", "about:blank"},
    };
    for (const Case& c : cases) {
        m_reports.clear();
        navigate(c.given);
        // Exactly one report, delivered before navigate() returns.
        ASSERT_EQ(m_reports.size(), 1u) << c.given;
        EXPECT_TRUE(m_reports[0].insideNavigate) << c.given;
        EXPECT_EQ(m_reports[0].info.url, c.reported);
        EXPECT_TRUE(m_reports[0].info.mainFrame);
        EXPECT_FALSE(m_reports[0].info.postData.has_value());
        // Until the load commits, a cancelled earlier load may still put back the address before it.
        EXPECT_TRUE(PumpUntil([&] { return finishedLoading(c.reported); })) << c.given;
        EXPECT_EQ(m_host.currentUri(), c.reported);
    }
}

TEST_F(WebViewHostTest, EmptyAddressIsNeitherReportedNorWaitedFor)
{
    load(m_site.url("/"));
    m_reports.clear();
    auto start = std::chrono::steady_clock::now();
    navigate("");
    // An empty address returns before the report bound.
    EXPECT_LT(std::chrono::steady_clock::now() - start, kNavigationReportBound);
    // The 300 ms pump gives a late report time to show up.
    PumpUntil([] { return false; }, 300ms);
    EXPECT_TRUE(m_reports.empty());
    EXPECT_EQ(m_host.currentUri(), m_site.url("/"));
}

TEST_F(WebViewHostTest, NavigationWithoutAPolicyQuestionEndsTheWaitAtTheBound)
{
    load(m_site.url("/"));
    m_reports.clear();
    auto start = std::chrono::steady_clock::now();
    navigate("javascript:void(0)");
    // No policy question comes for a javascript: address, so navigate() waits out the full bound.
    EXPECT_GE(std::chrono::steady_clock::now() - start, kNavigationReportBound);
    EXPECT_TRUE(m_reports.empty());
}

TEST_F(WebViewHostTest, UserInputIsHeldOffWhileNavigateWaits)
{
    load(m_site.url("/"));
    bool keyArrived = false;
    g_signal_connect(m_window, "key-press-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer arrived) {
                         *static_cast<bool*>(arrived) = true;
                         return FALSE;
                     }),
                     &keyArrived);
    auto pressKey = [&] {
        // The event takes its own reference to the window. gdk_event_free releases that reference
        // along with the event, after gdk_event_put has queued a copy.
        GdkEvent* key = gdk_event_new(GDK_KEY_PRESS);
        key->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(m_window)));
        key->key.keyval = GDK_KEY_a;
        gdk_event_set_device(key, gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())));
        gdk_event_put(key);
        gdk_event_free(key);
    };
    // Queued before the call, the key press is dispatched while the host waits out its bound.
    pressKey();
    navigate("javascript:void(0)");
    // The first key press was dispatched during navigate's wait without reaching the window's
    // handler.
    EXPECT_FALSE(keyArrived);
    pressKey();
    // A key pressed after navigate() returns does reach the handler.
    EXPECT_TRUE(PumpUntil([&] { return keyArrived; }, 3s));
    g_signal_handlers_disconnect_by_data(m_window, &keyArrived);
}

// ---- navigations of the page ---------------------------------------------------------------

TEST_F(WebViewHostTest, LinkClickIsReportedBeforeTheBrowserLoadsIt)
{
    m_site.page("/", R"(<a id="l" href="/next?x=1">next</a>)");
    load(m_site.url("/"));
    m_reports.clear();
    runScript("document.getElementById('l').click()");
    const NavigationInfo* report = reportFor(m_site.url("/next?x=1"));
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->mainFrame);
    EXPECT_FALSE(report->postData.has_value());
    // A navigation started by the page is reported from the main loop, not inside navigate().
    EXPECT_FALSE(m_reports[0].insideNavigate);
    EXPECT_TRUE(PumpUntil([&] { return finishedLoading(m_site.url("/next?x=1")); }));
}

TEST_F(WebViewHostTest, ServerRedirectIsNotANewNavigation)
{
    m_site.redirect("/moved", "/target");
    navigate(m_site.url("/moved"));
    ASSERT_TRUE(PumpUntil([&] { return finishedLoading(m_site.url("/target")); }));
    // The 302 to /target is followed within the same navigation, so only /moved is reported.
    ASSERT_EQ(m_reports.size(), 1u);
    EXPECT_EQ(m_reports[0].info.url, m_site.url("/moved"));
}

TEST_F(WebViewHostTest, CancelStopsTheNavigation)
{
    m_site.page("/", R"(<a id="l" href="/blocked">blocked</a>)");
    load(m_site.url("/"));
    m_cancelUrl = m_site.url("/blocked");
    runScript("document.getElementById('l').click()");
    ASSERT_NE(reportFor(m_site.url("/blocked")), nullptr);
    // Loading another page gives any stray request for /blocked time to reach the server before
    // the check.
    load(m_site.url("/after"));
    EXPECT_FALSE(m_site.received("GET", "/blocked").has_value());
}

TEST_F(WebViewHostTest, NewWindowLinkIsReported)
{
    m_site.page("/", R"(<a id="l" target="_blank" href="/popup">popup</a>)");
    load(m_site.url("/"));
    runScript("document.getElementById('l').click()");
    const NavigationInfo* report = reportFor(m_site.url("/popup"));
    ASSERT_NE(report, nullptr);
    // A target="_blank" link is still reported as main-frame.
    EXPECT_TRUE(report->mainFrame);
}

// ---- frames --------------------------------------------------------------------------------

TEST_F(WebViewHostTest, FrameNavigationsAreReportedAsNotTheMainFrame)
{
    m_site.page("/", R"(<iframe name="f" src="/frame"></iframe><a id="into" target="f" href="/aimed">in frame</a>)");
    m_site.page("/frame", R"(<a id="inner" href="/inner">inner</a>)");
    m_site.page("/aimed", R"(<a id="up" target="_top" href="/up">up</a>)");
    load(m_site.url("/"));
    // The iframe's own initial load is reported as well, as not the main frame.
    const NavigationInfo* frame = reportFor(m_site.url("/frame"));
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(frame->mainFrame);

    runScript("frames[0].document.getElementById('inner').click()");
    const NavigationInfo* inner = reportFor(m_site.url("/inner"));
    ASSERT_NE(inner, nullptr);
    EXPECT_FALSE(inner->mainFrame);

    runScript("frames[0].location = '/scripted'");
    const NavigationInfo* scripted = reportFor(m_site.url("/scripted"));
    ASSERT_NE(scripted, nullptr);
    EXPECT_FALSE(scripted->mainFrame);

    runScript("document.getElementById('into').click()");
    const NavigationInfo* aimed = reportFor(m_site.url("/aimed"));
    ASSERT_NE(aimed, nullptr);
    EXPECT_FALSE(aimed->mainFrame);

    // A link of the frame aimed at the top-level window.
    ASSERT_TRUE(PumpUntil([&] { return runScript("!!frames[0].document.getElementById('up')") == "true"; }));
    runScript("frames[0].document.getElementById('up').click()");
    const NavigationInfo* up = reportFor(m_site.url("/up"));
    ASSERT_NE(up, nullptr);
    // A frame's link targeting _top navigates the main frame.
    EXPECT_TRUE(up->mainFrame);
}

// ---- forms ---------------------------------------------------------------------------------

struct FormCase {
    std::string name;
    std::string contentType;  // of the page holding the form
    std::string page;
    std::string submit;       // script that fills in and submits the form
    std::string postPath;     // where the browser sends it
};

class FormSubmitTest : public WebViewHostTest, public ::testing::WithParamInterface<FormCase> {};

// The body reported is the one the browser sent, byte for byte.
TEST_P(FormSubmitTest, PostIsReportedWithTheBodyTheBrowserSends)
{
    const FormCase& c = GetParam();
    m_site.page("/form", c.page, c.contentType);
    load(m_site.url("/form"));
    runScript(c.submit);
    ASSERT_TRUE(m_site.waitForRequest("POST", c.postPath));
    const NavigationInfo* report = reportFor(m_site.url(c.postPath));
    ASSERT_NE(report, nullptr);
    ASSERT_TRUE(report->postData.has_value());
    // The report is compared with the bytes the server actually received, not with a fixed string.
    // The non-empty check below keeps two empty bodies from matching.
    EXPECT_EQ(*report->postData, *m_site.received("POST", c.postPath));
    EXPECT_FALSE(report->postData->empty());
    EXPECT_TRUE(report->mainFrame);
}

const char* const kUtf8 = "text/html; charset=utf-8";
// Covers reserved characters, a non-ASCII name, a multi-line textarea, checked and unchecked
// boxes, a select, a _charset_ field, an empty file input and two buttons. What each contributes
// is left to the browser.
const char* const kFullForm = R"(
<form id="f" method="post" action="/post">
  <input name="text" value="a b&amp;c=d+e%f">
  <input name="名" value="中文 ü ~!*'()._-">
  <textarea name="area">line1
line2</textarea>
  <input type="checkbox" name="on" value="yes" checked>
  <input type="checkbox" name="off" value="no">
  <select name="pick"><option>one</option><option selected>two</option></select>
  <input type="hidden" name="_charset_">
  <input type="file" name="upload">
  <button name="go" value="Go!">go</button>
  <button name="other" value="x">other</button>
</form>)";

// Each case's name field becomes the test's name.
INSTANTIATE_TEST_SUITE_P(
    Forms, FormSubmitTest,
    ::testing::Values(
        FormCase{"ButtonClick", kUtf8, kFullForm, "document.querySelector('button[name=go]').click()", "/post"},
        FormCase{"ScriptSubmitWithoutSubmitter", kUtf8, kFullForm, "document.getElementById('f').submit()", "/post"},
        FormCase{"LoneSurrogateAndCarriageReturn", kUtf8, kFullForm,
                 "document.querySelector('[name=text]').value = 'x\\uD800y\\rz\\r\\n'; document.getElementById('f').requestSubmit()",
                 "/post"},
        FormCase{"SubmitterOverridesActionAndMethod", kUtf8,
                 R"(<form id="f" method="get" action="/get"><input name="q" value="1">
                    <button formmethod="post" formaction="/elsewhere" name="b" value="2">go</button></form>)",
                 "document.querySelector('button').click()", "/elsewhere"},
        FormCase{"ControlsShadowingFormMembers", kUtf8,
                 R"(<form id="f" method="post" action="/post"><input name="action" value="/wrong">
                    <input name="method" value="get"><input name="getAttribute" value="x"><input name="target" value="_top"></form>)",
                 "document.getElementById('f').submit()", "/post"},
        FormCase{"GbkPage", "text/html; charset=gbk",
                 R"(<form id="f" method="post" action="/post"><input id="v" name="v"></form>)",
                 "document.getElementById('v').value = '\\u4e2d\\u6587 \\u00e9 \\ud83d\\ude00 a&b'; document.getElementById('f').submit()",
                 "/post"}),
    [](const ::testing::TestParamInfo<FormCase>& info) { return info.param.name; });

TEST_F(WebViewHostTest, GetFormIsReportedWithItsQueryAndNoBody)
{
    m_site.page("/", R"(<form id="f" action="/search?old=1#frag"><input name="q" value="中 &x"><input name="n" value=""></form>)");
    load(m_site.url("/"));
    runScript("document.getElementById('f').submit()");
    // A GET form replaces the action's query with its fields but keeps the fragment. The space
    // becomes '+', '&' becomes %26, the character its UTF-8 escapes, and the empty field stays as
    // "n=".
    std::string expected = m_site.url("/search?q=%E4%B8%AD+%26x&n=#frag");
    const NavigationInfo* report = reportFor(expected);
    // On failure, prints the last reported URL for diagnosis.
    ASSERT_NE(report, nullptr) << (m_reports.empty() ? "" : m_reports.back().info.url);
    EXPECT_FALSE(report->postData.has_value());
    EXPECT_TRUE(report->mainFrame);
}

// The body is reported urlencoded whatever the form's encoding type, since that is how it is sent again.
TEST_F(WebViewHostTest, MultipartFormIsReportedUrlencoded)
{
    m_site.page("/", R"(<form id="f" method="post" enctype="multipart/form-data" action="/upload">
                        <input name="a" value="1 2"><input name="b" value="中"></form>)");
    load(m_site.url("/"));
    runScript("document.getElementById('f').submit()");
    const NavigationInfo* report = reportFor(m_site.url("/upload"));
    ASSERT_NE(report, nullptr);
    // Multipart fields come out urlencoded, with the CJK character as its UTF-8 escapes.
    EXPECT_EQ(report->postData, std::optional<std::string>("a=1+2&b=%E4%B8%AD"));
}

TEST_F(WebViewHostTest, FormInAFrameIsReportedAsNotTheMainFrame)
{
    m_site.page("/", R"(<iframe src="/frame"></iframe>)");
    m_site.page("/frame", R"(<form method="post" action="/framepost"><input name="a" value="1"></form>)");
    load(m_site.url("/"));
    runScript("frames[0].document.forms[0].submit()");
    const NavigationInfo* report = reportFor(m_site.url("/framepost"));
    ASSERT_NE(report, nullptr);
    EXPECT_FALSE(report->mainFrame);
    EXPECT_EQ(report->postData, std::optional<std::string>("a=1"));
}

// A page can neither post to the host's channel nor change what the host's script relies on.
TEST_F(WebViewHostTest, PageCannotForgeOrAlterTheReportedForm)
{
    m_site.page("/", testing_support::kFormForgeryPage);
    load(m_site.url("/"));
    // The page's own script finds the host's channel unreachable.
    EXPECT_EQ(runScript("window.channelReachable"), "false");
    runScript("document.getElementById('real').submit(); forge();");
    ASSERT_TRUE(m_site.waitForRequest("POST", "/post"));
    const NavigationInfo* report = reportFor(m_site.url("/post"));
    ASSERT_NE(report, nullptr);
    // Both the report and the server see only the real form's body, although forge() ran right
    // after the submit.
    EXPECT_EQ(report->postData, std::optional<std::string>("real=yes"));
    EXPECT_EQ(m_site.received("POST", "/post"), std::optional<std::string>("real=yes"));
}

// What holding a POST at the proxy until it is reported costs a navigation, next to a GET form
// reported straight from WebKit's question: from the submit to the report, medians of a few.
TEST_F(WebViewHostTest, CostOfReportingAPostFromTheProxy)
{
    m_site.page("/", R"(<form id="p" method="post" action="/posted"><input name="a" value="1"></form>
                        <form id="g" action="/got"><input name="a" value="1"></form>)");
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::vector<double> post, get;
    for (int round = 0; round < 5; ++round) {
        for (const char* form : {"p", "g"}) {
            // Every round reloads the page, so each submit starts from the same state.
            load(m_site.url("/"));
            m_reports.clear();
            // A GET form report carries the field in its query, so its URL is "/got?a=1".
            std::string wanted = m_site.url(form == std::string("p") ? "/posted" : "/got?a=1");
            auto start = std::chrono::steady_clock::now();
            runScript(std::string("document.getElementById('") + form + "').submit()");
            ASSERT_NE(reportFor(wanted), nullptr);
            double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            (form == std::string("p") ? post : get).push_back(ms);
        }
    }
    std::cout << "[ measure  ] submit to report: POST through the proxy " << median(post) << " ms, GET " << median(get) << " ms\n";
    RecordProperty("post_report_ms", static_cast<int>(median(post)));
    RecordProperty("get_report_ms", static_cast<int>(median(get)));
}

// ---- writing the body ----------------------------------------------------------------------

TEST_F(WebViewHostTest, BodyArrivesAsTextWhateverItHolds)
{
    m_site.page("/", "<html><head><title>t</title></head><body><p>old</p></body></html>");
    load(m_site.url("/"));
    struct Case {
        std::string html;
        std::string text;  // the body's text afterwards
    };
    std::vector<Case> cases = {
        {"<p>a'b\"c\\d</script>e\u2028f\uFFFDg</p>", "a'b\"c\\de\u2028f\uFFFDg"},
        {"'); document.title = 'pwned'; ('", "'); document.title = 'pwned'; ('"},
        {"\"]}); document.title = 'pwned'; //", "\"]}); document.title = 'pwned'; //"},
        {"a\xff\xfe" "b", "a\uFFFD\uFFFD" "b"},
        {std::string("a\0b", 3), "ab"},  // the HTML parser drops a NUL in text
        {"", ""},
        {"{\"json\": [1, 2]}", "{\"json\": [1, 2]}"},
    };
    // A big body too, read in pieces below.
    cases.push_back({"<p>" + std::string(300000, 'x') + "\u4E2D</p>", std::string(300000, 'x') + "\u4E2D"});
    for (const Case& c : cases) {
        EXPECT_TRUE(m_host.setBodyHtml(PiecesOf(c.html)));
        // EXPECT_TRUE rather than EXPECT_EQ, so a failure prints only the 40-byte prefix and not a
        // 300000-character body.
        EXPECT_TRUE(runScript("document.body.textContent") == c.text) << c.html.substr(0, 40);
        // An unchanged title shows that none of the written text ran as script.
        EXPECT_EQ(runScript("document.title"), "t");
        // The same read piece by piece, a character's bytes split between reads.
        for (size_t piece : {size_t{1}, size_t{4096}}) {
            // One-byte reads are limited to the short rows; 4096-byte reads also cover the
            // 300000-byte body.
            if (piece == 1 && c.html.size() > 1000) continue;  // a read per byte is for the short ones
            EXPECT_TRUE(m_host.setBodyHtml(PiecesOf(c.html, piece)));
            EXPECT_TRUE(runScript("document.body.textContent") == c.text) << c.html.substr(0, 40) << " in pieces of " << piece;
        }
    }
    // Markup is parsed as HTML, not escaped into text.
    EXPECT_TRUE(m_host.setBodyHtml(PiecesOf("<b id=\"x\">bold</b>")));
    EXPECT_EQ(runScript("document.getElementById('x').tagName"), "B");
    // Writing the body does not navigate.
    EXPECT_EQ(m_host.currentUri(), m_site.url("/"));
}

TEST_F(WebViewHostTest, BodyCannotBeWrittenWithoutOne)
{
    WebViewHost fresh;
    // A host with nothing loaded has no body, so the write fails.
    EXPECT_FALSE(fresh.setBodyHtml(PiecesOf("<p>x</p>")));

    m_site.page("/image.svg", R"(<svg xmlns="http://www.w3.org/2000/svg"><rect width="5" height="5"/></svg>)",
                "image/svg+xml");
    load(m_site.url("/image.svg"));
    // An SVG document has no HTML body, so the write fails here too.
    EXPECT_FALSE(m_host.setBodyHtml(PiecesOf("<p>x</p>")));
}

TEST_F(WebViewHostTest, FrameInAWrittenBodyIsReportedAfterTheWriteReturns)
{
    load(m_site.url("/"));
    m_reports.clear();
    ASSERT_TRUE(m_host.setBodyHtml(PiecesOf("<iframe src=\"/written\"></iframe>")));
    // The frame's navigation is not reported during setBodyHtml; it arrives afterwards through the
    // main loop.
    EXPECT_TRUE(m_reports.empty());
    const NavigationInfo* report = reportFor(m_site.url("/written"));
    ASSERT_NE(report, nullptr);
    EXPECT_FALSE(report->mainFrame);
    EXPECT_TRUE(m_site.waitForRequest("GET", "/written"));
}

// ---- web process -----------------------------------------------------------------------------

TEST_F(WebViewHostTest, ViewComesBackOnABlankPageAfterItsWebProcessDies)
{
    load(m_site.url("/"));
    m_reports.clear();
    webkit_web_view_terminate_web_process(view());
    ASSERT_TRUE(PumpUntil([&] { return finishedLoading("about:blank"); }));
    // The recovery onto about:blank is not reported as a navigation.
    EXPECT_TRUE(m_reports.empty());
    EXPECT_EQ(m_host.currentUri(), "about:blank");

    navigate(m_site.url("/again"));
    ASSERT_EQ(m_reports.size(), 1u);
    // After recovery, navigate() again reports synchronously, and a body can be written as before.
    EXPECT_TRUE(m_reports[0].insideNavigate);
    ASSERT_TRUE(PumpUntil([&] { return finishedLoading(m_site.url("/again")); }));
    EXPECT_TRUE(m_host.setBodyHtml(PiecesOf("<p id=\"back\">back</p>")));
    EXPECT_EQ(runScript("document.getElementById('back').textContent"), "back");
}

}  // namespace
