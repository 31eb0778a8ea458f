// Pages that try to make us send something other than what the browser sent, or to keep the
// program busy following their own navigations.
#include <chrono>
#include <iostream>
#include <map>
#include <optional>

#include "tests/browser/browser_window_fixture.h"
#include "tests/support/scoped_locale.h"

namespace browser_testing {
namespace {

using testing_support::ScopedLocale;

// The browser's own request with this request line, once it has arrived whole.
std::optional<std::string> BrowsersRequest(const PageSite& site, const std::string& line)
{
    for (const std::string& request : site.browsers())
        if (RequestLine(request) == line) return request;
    return std::nullopt;
}

struct HostileFormCase {
    std::string name;
    std::map<std::string, std::string> pages;  // path to HTML; "/" is loaded first
    std::string trigger;                       // script run in the top page
    // What our client posts to /post. Empty: the very bytes of the browser's body.
    std::string ours;
    // Bytes the browser's body holds, for encodings our client does not send.
    std::vector<std::string> browserHolds;
};

void PrintTo(const HostileFormCase& c, std::ostream* out) { *out << c.name; }

class HostileFormTest : public BrowserWindowTest, public ::testing::WithParamInterface<HostileFormCase> {};

TEST_P(HostileFormTest, WeSendWhatTheBrowserSent)
{
    const HostileFormCase& c = GetParam();
    ScopedLocale locale("zh_CN.UTF-8");
    for (const auto& [path, html] : c.pages) site.page(path, html);
    OpenWindow();
    Load("/");
    ui_testing::PumpEvents(200);  // frames of the page settle; nothing else is expected
    size_t before = site.ours().size();
    ui_testing::RunPageScript(Browser(), c.trigger);
    ASSERT_TRUE(WaitForOurs(before + 1));
    ASSERT_TRUE(ui_testing::PumpUntil([&] { return BrowsersRequest(site, "POST /post HTTP/1.1").has_value(); }))
        << "the browser's own POST goes on to the server";
    std::string browsers = *BrowsersRequest(site, "POST /post HTTP/1.1");
    ui_testing::PumpEvents(300);  // a second capture would come now; none is expected
    ASSERT_EQ(OurLinesFrom(before), std::vector<std::string>{"POST /post HTTP/1.0"});
    std::string ours = site.ours().back();

    if (c.ours.empty()) {
        EXPECT_EQ(BodyOf(ours), BodyOf(browsers)) << "byte for byte";
    } else {
        EXPECT_EQ(BodyOf(ours), c.ours);
        for (const std::string& part : c.browserHolds) EXPECT_NE(BodyOf(browsers).find(part), std::string::npos) << part;
    }
    EXPECT_EQ(Text(IDC_EDIT_POSTDATA), BodyOf(ours));
    EXPECT_EQ(Text(IDC_EDIT_URL), site.url("/post"));
}

// Fields that need every kind of escaping: the form's own delimiters, Chinese, a line break.
std::string FieldsForm(const std::string& enctype)
{
    return R"(<form id="f" method="post" action="/post" enctype=")" + enctype + R"(">
      <input name="text" value="a b&amp;c=d+e%f"><input name="名" value="中文">
      <textarea name="area">line1
line2</textarea></form>)";
}

const char* const kFieldsUrlencoded = "text=a+b%26c%3Dd%2Be%25f&%E5%90%8D=%E4%B8%AD%E6%96%87&area=line1%0D%0Aline2";

INSTANTIATE_TEST_SUITE_P(
    Pages, HostileFormTest,
    ::testing::Values(
        // The main world submits a decoy, takes it away once its data is built, and lets a
        // sandboxed frame post the real form to the same address.
        HostileFormCase{"DecoyFormAndSandboxedFrame",
                        {{"/", R"(<form id="decoy" method="post" action="/post"><input name="forged" value="1"></form>
                                  <iframe sandbox="allow-forms allow-scripts" srcdoc='<form method="post" action="/post">
                                    <input name="real" value="yes"></form>
                                    <script>onmessage = () => document.forms[0].submit()</script>'></iframe>
                                  <script>
                                    const decoy = document.getElementById("decoy");
                                    decoy.addEventListener("formdata", () => decoy.remove());
                                  </script>)"}},
                        "document.getElementById('decoy').requestSubmit(); frames[0].postMessage('go', '*')",
                        "real=yes",
                        {"real=yes"}},
        // A listener changes the entry list: the browser posts the changed list, and so do we.
        HostileFormCase{"EntryListTampering",
                        {{"/", R"(<form id="f" method="post" action="/post"><input name="real" value="yes"></form>
                                  <script>addEventListener("formdata", (e) => {
                                    e.formData.set("real", "tampered"); e.formData.append("extra", "1"); });</script>)"}},
                        "document.getElementById('f').submit()",
                        "real=tampered&extra=1",
                        {"real=tampered&extra=1"}},
        HostileFormCase{"FrameThatRunsNoScript",
                        {{"/", R"(<iframe sandbox="allow-forms allow-same-origin" src="/frame"></iframe>)"},
                         {"/frame", R"(<form method="post" action="/post"><input name="real" value="yes"><button>go</button></form>)"}},
                        "frames[0].document.querySelector('button').click()",
                        "real=yes",
                        {"real=yes"}},
        HostileFormCase{"FormSubmittedFromAnotherFrame",
                        {{"/", R"(<form id="f" method="post" action="/post"><input name="real" value="yes"></form>
                                  <iframe src="/frame"></iframe>)"},
                         {"/frame", R"(<script>onmessage = () => parent.document.getElementById("f").submit()</script>)"}},
                        "frames[0].postMessage('go', '*')",
                        "real=yes",
                        {"real=yes"}},
        HostileFormCase{"UrlencodedFields", {{"/", FieldsForm("application/x-www-form-urlencoded")}},
                        "document.getElementById('f').submit()", "", {}},
        HostileFormCase{"UrlencodedFieldsAreTheExpectedBytes", {{"/", FieldsForm("application/x-www-form-urlencoded")}},
                        "document.getElementById('f').submit()", kFieldsUrlencoded, {kFieldsUrlencoded}},
        HostileFormCase{"MultipartFields", {{"/", FieldsForm("multipart/form-data")}},
                        "document.getElementById('f').submit()", kFieldsUrlencoded,
                        {"\r\n\r\na b&c=d+e%f\r\n", "\r\n\r\n中文\r\n", "\r\n\r\nline1\r\nline2\r\n"}},
        HostileFormCase{"PlainTextFields", {{"/", FieldsForm("text/plain")}},
                        "document.getElementById('f').submit()", kFieldsUrlencoded,
                        {"text=a b&c=d+e%f\r\n名=中文\r\narea=line1\r\nline2\r\n"}}),
    [](const ::testing::TestParamInfo<HostileFormCase>& info) { return info.param.name; });

// ---- pages that navigate by themselves -------------------------------------------------------

struct LoopCase {
    std::string name;
    std::string html;  // served at /loop
};

void PrintTo(const LoopCase& c, std::ostream* out) { *out << c.name; }

class NavigationLoopTest : public BrowserWindowTest, public ::testing::WithParamInterface<LoopCase> {};

size_t CountLines(const std::vector<std::string>& lines, const std::string& prefix)
{
    size_t count = 0;
    for (const std::string& line : lines) count += line.rfind(prefix, 0) == 0;
    return count;
}

// The loop is followed up to the bound, then stopped with a line that says so; Run of another
// address is sent and shown at once, and the line goes.
TEST_P(NavigationLoopTest, StopsPastTheBoundAndRunStillWins)
{
    const LoopCase& c = GetParam();
    ScopedLocale locale("zh_CN.UTF-8");
    site.page("/loop", c.html);
    site.page("/", R"(<a id="in" href="/loop">loop</a>)");
    OpenWindow();
    // Entered by a link, since Run writes what it fetched into the page it leaves, where a
    // refresh would start on its own.
    Load("/");
    ui_testing::RunPageScript(Browser(), "document.getElementById('in').click()");
    ASSERT_TRUE(ui_testing::PumpUntil([&] { return !ui_testing::BrowserNotice(Browser()).empty(); }))
        << "the window says the page was stopped";
    EXPECT_NE(ui_testing::BrowserNotice(Browser()).find("反复自动跳转"), std::string::npos);
    ASSERT_TRUE(WaitForPage("about:blank")) << "the looping page is cleared away";
    ui_testing::PumpEvents(1500);  // a page still running would navigate again within this
    std::vector<std::string> lines = OurLinesFrom(0);
    // The link, then at most ten the page started.
    EXPECT_LE(CountLines(lines, "GET /loop"), 11u);
    EXPECT_GE(CountLines(lines, "GET /loop"), 2u);
    size_t browsersBefore = site.browsers().size();
    ui_testing::PumpEvents(1000);  // nothing more is expected from the stopped page
    EXPECT_EQ(lines.size(), site.ours().size()) << "no capture after the stop";
    EXPECT_LE(site.browsers().size(), browsersBefore + 1) << "the browser itself stops loading too";

    // The stopped page was cleared away; a POST Run shows its answer in the blank page left.
    site.page("/posted", "<p id=\"shown\">posted</p>");
    Run(site.url("/posted"), "w=1");
    ASSERT_TRUE(ui_testing::PumpUntil([&] { return CountLines(OurLinesFrom(0), "POST /posted") == 1; }));
    EXPECT_EQ(ui_testing::RunPageScript(Browser(), "document.getElementById('shown').textContent"), "posted");
    EXPECT_FALSE(ui_testing::BrowserNotice(Browser()).empty()) << "still stopped: no page of the user's was loaded";
    EXPECT_EQ(ui_testing::PageUri(Browser()), "about:blank");

    auto start = std::chrono::steady_clock::now();
    Run(site.url("/other"));
    ASSERT_TRUE(ui_testing::PumpUntil([&] {
        return CountLines(OurLinesFrom(0), "GET /other") == 1 && Text(IDC_EDIT_SENT).rfind("GET /other", 0) == 0 &&
               Text(IDC_EDIT_URL) == site.url("/other");
    })) << "URL box: " << Text(IDC_EDIT_URL) << "; our GETs of /other: " << CountLines(OurLinesFrom(0), "GET /other")
        << "; sent: " << RequestLine(Text(IDC_EDIT_SENT));
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    RecordProperty("run_during_loop_ms", static_cast<int>(took.count()));
    std::cout << "[ measure  ] Run of another address during the loop was sent and shown in " << took.count() << " ms\n";
    EXPECT_TRUE(ui_testing::BrowserNotice(Browser()).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Pages, NavigationLoopTest,
    ::testing::Values(LoopCase{"MetaRefresh", R"(<meta http-equiv="refresh" content="0"><p>again</p>)"},
                      LoopCase{"LocationAssign", R"(<script>location.assign("/loop?" + Math.random())</script>)"},
                      LoopCase{"IntervalReload", R"(<script>setInterval(() => location.reload(), 20)</script>)"}),
    [](const ::testing::TestParamInfo<LoopCase>& info) { return info.param.name; });

}  // namespace
}  // namespace browser_testing
