#pragma once
// The real main window with its real browser, against a loopback site that both our client
// and the browser reach.
#include <string>
#include <vector>

#include "platform/testing/ui_testing.h"
#include "tests/app/main_window_fixture.h"
#include "tests/browser/page_site.h"

namespace browser_testing {

class BrowserWindowTest : public MainWindowTest {
protected:
    CWnd* Browser() { return Item(IDC_EXPLORER); }

    // Fills in the two boxes and clicks Run, as a person would.
    void Run(const std::string& url, const std::string& formData = "")
    {
        Type(IDC_EDIT_URL, url);
        Type(IDC_EDIT_POSTDATA, formData);
        ui_testing::Click(Item(IDC_BUTTON_RUN));
    }

    // Until the browser shows `url`, loaded with its frames.
    bool WaitForPage(const std::string& url)
    {
        return ui_testing::PumpUntil([&] { return ui_testing::PageUri(Browser()) == url && ui_testing::PageLoaded(Browser()); });
    }

    bool WaitForOurs(size_t count)
    {
        return ui_testing::PumpUntil([&] { return site.ours().size() >= count; });
    }

    // Runs a GET for `path` and waits until the browser has loaded it itself.
    void Load(const std::string& path)
    {
        Run(site.url(path));
        ASSERT_TRUE(WaitForPage(site.url(path))) << path;
    }

    // The request lines of our client's requests from the `from`th on.
    std::vector<std::string> OurLinesFrom(size_t from) const
    {
        std::vector<std::string> all = site.ours();
        std::vector<std::string> lines;
        for (size_t i = from; i < all.size(); ++i) lines.push_back(RequestLine(all[i]));
        return lines;
    }

    // The boxes show `request`, the last one our client sent for `url`, and the site's reply to it.
    void ExpectBoxesShow(const std::string& request, const std::string& url, const std::string& formData)
    {
        std::string target = TargetOf(request);
        Reply reply = site.replyFor(target.substr(0, target.find('?')));
        EXPECT_EQ(Text(IDC_EDIT_URL), url);
        EXPECT_EQ(Text(IDC_EDIT_POSTDATA), formData);
        EXPECT_EQ(Text(IDC_EDIT_SENT), request) << "the box shows exactly the bytes that went out";
        EXPECT_EQ(Text(IDC_EDIT_HEAD), HeadOf(reply));
        EXPECT_EQ(dlg->m_responseBody.str(), reply.bytes.substr(HeadOf(reply).size()));
    }

    PageSite site;
};

}  // namespace browser_testing
