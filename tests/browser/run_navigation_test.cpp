// Start-up and Run as they meet the browser: which requests go out, from where, and what the
// page and the boxes show afterwards.
#include "platform/text/codepage.h"
#include "tests/browser/browser_window_fixture.h"
#include "tests/support/scoped_locale.h"

namespace browser_testing {
namespace {

TEST_F(BrowserWindowTest, StartUpShowsTheBlankPageInTheUrlBoxAndSendsNothing)
{
    OpenWindow();
    EXPECT_EQ(Text(IDC_EDIT_URL), "about:blank");
    EXPECT_EQ(Text(IDC_EDIT_POSTDATA), "");
    EXPECT_EQ(Text(IDC_EDIT_SENT), "");
    EXPECT_EQ(Text(IDC_EDIT_HEAD), "");
    EXPECT_FALSE(dlg->m_skipNextNavigation);
    EXPECT_TRUE(WaitForPage("about:blank"));
    // Sending "about:blank" would have failed with a message.
    EXPECT_TRUE(boxes.empty());
}

TEST_F(BrowserWindowTest, NavigateSendsTheGetBeforeItReturns)
{
    site.page("/", "<p>first</p>");
    OpenWindow();
    std::string typed = site.url("/");
    typed.pop_back();
    dlg->m_browser.Navigate(typed.c_str(), nullptr, nullptr, nullptr, nullptr);

    std::vector<std::string> ours = site.ours();
    ASSERT_EQ(ours.size(), 1u);
    EXPECT_EQ(RequestLine(ours[0]), "GET / HTTP/1.0");
    EXPECT_EQ(dlg->m_sentText.str(), ours[0]);
    EXPECT_EQ(dlg->m_url.str(), site.url("/")) << "the address in the browser's form";
    EXPECT_EQ(dlg->m_responseBody, "<p>first</p>");
}

TEST_F(BrowserWindowTest, RunWithoutFormDataSendsOneGetAndTheBrowserLoadsThePageItself)
{
    site.page("/", "<p id='p'>served</p>");
    OpenWindow();
    std::string typed = site.url("/");
    typed.pop_back();
    Run(typed);
    ASSERT_TRUE(WaitForPage(site.url("/")));
    ui_testing::PumpEvents(200);  // a fixed wait: no further request may arrive in it

    std::vector<std::string> ours = site.ours();
    ASSERT_EQ(ours.size(), 1u);
    EXPECT_EQ(RequestLine(ours[0]), "GET / HTTP/1.0");
    ExpectBoxesShow(ours[0], site.url("/"), "");
    ASSERT_FALSE(site.browsers().empty());
    EXPECT_EQ(RequestLine(site.browsers()[0]), "GET / HTTP/1.1");
    EXPECT_EQ(ui_testing::RunPageScript(Browser(), "document.getElementById('p').textContent"), "served");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(BrowserWindowTest, RunWithFormDataWritesTheBodyIntoTheCurrentPageWithoutNavigating)
{
    site.page("/submit", "<b id='b'>bold</b> & more");
    OpenWindow();
    ASSERT_TRUE(WaitForPage("about:blank"));
    Run(site.url("/submit"), "k=v");
    ASSERT_TRUE(WaitForOurs(1));
    ui_testing::PumpEvents(300);  // a fixed wait: no further request may arrive in it

    std::vector<std::string> ours = site.ours();
    ASSERT_EQ(ours.size(), 1u);
    EXPECT_EQ(RequestLine(ours[0]), "POST /submit HTTP/1.0");
    EXPECT_EQ(BodyOf(ours[0]), "k=v");
    ExpectBoxesShow(ours[0], site.url("/submit"), "k=v");
    EXPECT_EQ(ui_testing::RunPageScript(Browser(), "document.body.innerHTML"), "<b id=\"b\">bold</b> &amp; more");
    EXPECT_EQ(ui_testing::PageUri(Browser()), "about:blank");
    EXPECT_TRUE(site.browsers().empty());
}

// The typed address reaches the browser read in the locale's character set; the browser
// reports it percent-encoded in UTF-8, and that is what our GET asks for.
TEST_F(BrowserWindowTest, RunHandsAChineseAddressToTheBrowserInTheLocaleCharacterSet)
{
    const std::string encoded = "/%E6%9F%A5%E8%AF%A2?%E5%90%8D=%E4%B8%AD%E6%96%87";
    for (const char* localeName : {"zh_CN.GBK", "zh_CN.UTF-8"}) {
        SCOPED_TRACE(localeName);
        testing_support::ScopedLocale locale(localeName);
        OpenWindow();
        size_t before = site.ours().size();
        ui_testing::SetTextUtf8(Item(IDC_EDIT_URL), site.url("/查询?名=中文"));
        ui_testing::Click(Item(IDC_BUTTON_RUN));
        ASSERT_TRUE(WaitForPage(site.url(encoded)));
        EXPECT_EQ(OurLinesFrom(before), std::vector<std::string>{"GET " + encoded + " HTTP/1.0"});
        EXPECT_EQ(Text(IDC_EDIT_URL), site.url(encoded));
        dlg.reset();
    }
}

// The browser reports these addresses, and our client takes only HTTP ones.
TEST_F(BrowserWindowTest, RunToAnAddressThatIsNotHttpIsCapturedAndFails)
{
    site.page("/", "<p>ok</p>");
    OpenWindow();
    const std::pair<std::string, std::string> cases[] = {{"about:blank", "ABOUT"}, {"ftp://127.0.0.1/file", "FTP"}};
    for (const auto& [address, scheme] : cases) {
        SCOPED_TRACE(address);
        Run(site.url("/"), "x=1");
        ASSERT_FALSE(dlg->m_responseBody.IsEmpty());
        boxes.clear();

        Run(address);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, LocalText("获取失败\n不支持的协议“" + scheme + "”：只支持 http（不支持 https）"));
        EXPECT_EQ(Text(IDC_EDIT_URL), address);
        EXPECT_EQ(Text(IDC_EDIT_SENT), "");
        EXPECT_EQ(Text(IDC_EDIT_HEAD), "");
        EXPECT_TRUE(dlg->m_responseBody.IsEmpty());
        boxes.clear();
    }
}

TEST_F(BrowserWindowTest, AfterItsWebProcessDiesTheBrowserComesBackBlankAndRunStillWorks)
{
    OpenWindow();
    Load("/first");
    ui_testing::TerminateWebProcess(Browser());
    ASSERT_TRUE(WaitForPage("about:blank"));
    ui_testing::PumpEvents(200);  // a fixed wait: no message box and no request may arrive in it
    EXPECT_TRUE(boxes.empty()) << "the way back is nobody's navigation, so nothing is sent";
    EXPECT_EQ(site.ours().size(), 1u);
    EXPECT_EQ(Text(IDC_EDIT_URL), site.url("/first"));

    Load("/again");
    std::vector<std::string> ours = site.ours();
    ASSERT_EQ(ours.size(), 2u);
    EXPECT_EQ(RequestLine(ours[1]), "GET /again HTTP/1.0");
    ExpectBoxesShow(ours[1], site.url("/again"), "");
    EXPECT_EQ(ui_testing::RunPageScript(Browser(), "document.body.textContent"), "page /again");

    site.page("/posted", "<i id='i'>written</i>");
    Run(site.url("/posted"), "a=1");
    ASSERT_TRUE(WaitForOurs(3));
    EXPECT_EQ(ui_testing::RunPageScript(Browser(), "document.getElementById('i').textContent"), "written");
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
}  // namespace browser_testing
