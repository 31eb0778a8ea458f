// Every navigation of the browser is copied into the boxes and sent again by our own client.
#include <map>
#include <optional>

#include "platform/text/codepage.h"
#include "tests/browser/browser_window_fixture.h"
#include "tests/support/forgery_page.h"
#include "tests/support/scoped_locale.h"

namespace browser_testing {
namespace {

using testing_support::ScopedLocale;

struct CaptureCase {
    std::string name;
    std::map<std::string, std::string> pages;  // path to HTML
    std::vector<std::string> loadSent;         // what loading "/" (and entering) sends, in order
    // A link of "/" clicked to reach the page under test (path `entered`), since what Run writes
    // into the blank page would load that page's frames a second time.
    std::string enter;
    std::string entered;
    // Script run in the page; empty: Run a POST to /body, whose body the page takes in.
    std::string trigger;
    std::vector<std::string> triggerSent;      // what the trigger sends, in order
    std::string lastUrl;                       // path of the last one, as the browser reports it
    const char* locale = "zh_CN.UTF-8";
};

void PrintTo(const CaptureCase& c, std::ostream* out) { *out << c.name; }

class CaptureTest : public BrowserWindowTest, public ::testing::WithParamInterface<CaptureCase> {};

// The browser's own request for the last captured navigation; none when it has not come.
std::optional<std::string> BrowsersRequestFor(const PageSite& site, const std::string& ourRequest)
{
    std::string line = RequestLine(ourRequest);
    std::string wanted = line.substr(0, line.rfind(' ')) + " HTTP/1.1";
    for (const std::string& request : site.browsers())
        if (RequestLine(request) == wanted) return request;
    return std::nullopt;
}

TEST_P(CaptureTest, IsSentAgainAndTheBoxesShowTheLastOne)
{
    const CaptureCase& c = GetParam();
    ScopedLocale locale(c.locale);
    for (const auto& [path, html] : c.pages) site.page(path, html);
    OpenWindow();
    Load("/");
    if (!c.enter.empty()) {
        ui_testing::RunPageScript(Browser(), c.enter);
        ASSERT_TRUE(WaitForPage(site.url(c.entered)));
    }
    ui_testing::PumpEvents(200);  // a fixed wait: no further request may arrive in it
    ASSERT_EQ(OurLinesFrom(0), c.loadSent);
    ExpectBoxesShow(site.ours().back(), site.url(TargetOf(site.ours().back())), "");

    size_t before = site.ours().size();
    if (c.trigger.empty())
        Run(site.url("/body"), "w=1");
    else
        ui_testing::RunPageScript(Browser(), c.trigger);
    ASSERT_TRUE(WaitForOurs(before + c.triggerSent.size()));
    std::string last = site.ours().back();
    ASSERT_TRUE(ui_testing::PumpUntil([&] { return BrowsersRequestFor(site, last).has_value(); }))
        << "the browser goes on with its own navigation";
    ui_testing::PumpEvents(300);  // a fixed wait: no further request may arrive in it
    EXPECT_EQ(OurLinesFrom(before), c.triggerSent);

    std::string formData = BodyOf(last);
    EXPECT_EQ(formData, BodyOf(*BrowsersRequestFor(site, last))) << "the same form data as the browser's";
    ExpectBoxesShow(last, site.url(c.lastUrl), formData);
    EXPECT_TRUE(boxes.empty());
}

const char* const kForm = R"html(<form method="post" action="/posted">
  <input name="text" value="a b&amp;c=d+e%f"><input name="名" value="中文 ~!*'()">
  <textarea name="area">line1
line2</textarea><button id="go" name="go" value="1">go</button></form>)html";

INSTANTIATE_TEST_SUITE_P(
    Navigations, CaptureTest,
    ::testing::Values(
        CaptureCase{"LinkClick",
                    {{"/", R"(<a id="x" href="/linked?q=1">next</a>)"}},
                    {"GET / HTTP/1.0"},
                    "",
                    "",
                    "document.getElementById('x').click()",
                    {"GET /linked?q=1 HTTP/1.0"},
                    "/linked?q=1"},
        // The browser percent-encodes the address, so that is what lands in the URL box.
        CaptureCase{"ChineseLinkUnderGbk",
                    {{"/", R"(<a id="x" href="/中文?q=值">next</a>)"}},
                    {"GET / HTTP/1.0"},
                    "",
                    "",
                    "document.getElementById('x').click()",
                    {"GET /%E4%B8%AD%E6%96%87?q=%E5%80%BC HTTP/1.0"},
                    "/%E4%B8%AD%E6%96%87?q=%E5%80%BC",
                    "zh_CN.GBK"},
        CaptureCase{"PostForm",
                    {{"/", kForm}},
                    {"GET / HTTP/1.0"},
                    "",
                    "",
                    "document.getElementById('go').click()",
                    {"POST /posted HTTP/1.0"},
                    "/posted"},
        CaptureCase{"LinkInAFrame",
                    {{"/", R"(<a id="in" href="/framed">framed</a>)"},
                     {"/framed", R"(<iframe src="/frame"></iframe>)"},
                     {"/frame", R"(<a id="x" href="/inner">in</a>)"}},
                    {"GET / HTTP/1.0", "GET /framed HTTP/1.0", "GET /frame HTTP/1.0"},
                    "document.getElementById('in').click()",
                    "/framed",
                    "frames[0].document.getElementById('x').click()",
                    {"GET /inner HTTP/1.0"},
                    "/inner"},
        CaptureCase{"FrameInTheWrittenBody",
                    {{"/body", R"(<iframe src="/written"></iframe>)"}},
                    {"GET / HTTP/1.0"},
                    "",
                    "",
                    "",
                    {"POST /body HTTP/1.0", "GET /written HTTP/1.0"},
                    "/written"}),
    [](const ::testing::TestParamInfo<CaptureCase>& info) { return info.param.name; });

// The form data box gets the very bytes that the browser posted, and so does our POST.
TEST_F(BrowserWindowTest, PostedFormDataIsTheBrowsersByteForByte)
{
    site.page("/", kForm);
    OpenWindow();
    Load("/");
    ui_testing::RunPageScript(Browser(), "document.getElementById('go').click()");
    ASSERT_TRUE(WaitForOurs(2));
    std::string ours = site.ours()[1];
    ASSERT_TRUE(ui_testing::PumpUntil([&] { return BrowsersRequestFor(site, ours).has_value(); }));
    EXPECT_EQ(BodyOf(ours), "text=a+b%26c%3Dd%2Be%25f&%E5%90%8D=%E4%B8%AD%E6%96%87+%7E%21*%27%28%29&area=line1%0D%0Aline2&go=1");
    EXPECT_EQ(BodyOf(ours), BodyOf(*BrowsersRequestFor(site, ours)));
    EXPECT_NE(ours.find("Content-Type: application/x-www-form-urlencoded\r\n"), std::string::npos);
}

// A page can neither post to the host's channel nor change what its script relies on, so our
// client sends what the form really holds.
TEST_F(BrowserWindowTest, PageCannotForgeTheFormDataWeSend)
{
    site.page("/", testing_support::kFormForgeryPage);
    OpenWindow();
    Load("/");
    ui_testing::RunPageScript(Browser(), "document.getElementById('real').submit(); forge();");
    ASSERT_TRUE(WaitForOurs(2));
    ui_testing::PumpEvents(300);  // a fixed wait: no further request may arrive in it
    ASSERT_EQ(OurLinesFrom(1), std::vector<std::string>{"POST /post HTTP/1.0"});
    EXPECT_EQ(BodyOf(site.ours()[1]), "real=yes");
    EXPECT_EQ(Text(IDC_EDIT_POSTDATA), "real=yes");
}

// The event as the browser raises it, given straight to the handler: the URL variant read in the
// thread's code page, the post data up to its first zero byte.
struct EventCase {
    std::string name;
    const char* locale;
    std::u16string path;
    std::optional<std::string> postData;  // none: the variant holds no array
    std::string localPath;                // what lands in the URL box and goes out
    std::string formData;                 // what lands in the form-data box and goes out
};

TEST_F(BrowserWindowTest, CaptureReadsTheEventsVariants)
{
    std::vector<EventCase> cases = {
        {"no array", "zh_CN.UTF-8", u"/get", std::nullopt, "/get", ""},
        {"no zero byte", "zh_CN.UTF-8", u"/post", std::string("a=1&b=2"), "/post", "a=1&b=2"},
        {"zero byte inside", "zh_CN.UTF-8", u"/post", std::string("a=1\0b=2", 7), "/post", "a=1"},
        {"zero byte first", "zh_CN.UTF-8", u"/post", std::string("\0a=1", 4), "/post", ""},
        {"empty array", "zh_CN.UTF-8", u"/post", std::string(), "/post", ""},
        {"url in GBK", "zh_CN.GBK", u"/中文\u0E01", std::nullopt, "/\xD6\xD0\xCE\xC4?", ""},
        {"url in UTF-8", "zh_CN.UTF-8", u"/中文\u0E01", std::nullopt, "/中文\u0E01", ""},
    };
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedLocale locale(c.locale);
        OpenWindow();
        size_t before = site.ours().size();
        NavigateEventArgs event;
        event.url = Variant::String(MultiByteToWide(CP_UTF8, site.url("")) + c.path);
        if (c.postData) event.postData = Variant::Bytes({c.postData->begin(), c.postData->end()});
        dlg->OnBeforeNavigate2(nullptr, &event.url, &event.flags, &event.targetFrameName, &event.postData,
                               &event.headers, &event.cancel);

        EXPECT_FALSE(event.cancel) << "the browser carries on";
        EXPECT_EQ(dlg->m_url.str(), site.url(c.localPath));
        EXPECT_EQ(dlg->m_postData.str(), c.formData);
        ASSERT_EQ(site.ours().size(), before + 1);
        std::string sent = site.ours().back();
        EXPECT_EQ(RequestLine(sent), (c.formData.empty() ? "GET " : "POST ") + c.localPath + " HTTP/1.0");
        EXPECT_EQ(BodyOf(sent), c.formData);
        EXPECT_EQ(Text(IDC_EDIT_SENT), sent);
        dlg.reset();
    }
}

}  // namespace
}  // namespace browser_testing
