// Navigations while the window waits: frames reported during a request are sent after it, one
// at a time, and one Esc drops them all; a navigate the busy web process never starts says so,
// and a key pressed while Run waits for it rings the bell.
#include <chrono>

#include "platform/text/codepage.h"
#include "tests/support/bell_probe.h"
#include "tests/browser/browser_window_fixture.h"

using namespace std::chrono_literals;

namespace browser_testing {
namespace {

constexpr int kFrames = 20;

// A frame's page whose reply takes three seconds, in three pieces a second apart.
Reply SlowFrame(int index)
{
    Reply reply = HttpReply("<p>frame " + std::to_string(index) + "</p>");
    reply.mode = Reply::Mode::Pieces;
    reply.pieceSize = reply.bytes.size() / 3 + 1;
    reply.pieceDelay = 1s;
    return reply;
}

size_t FrameRequests(const std::vector<std::string>& requests)
{
    size_t count = 0;
    for (const std::string& request : requests)
        if (TargetOf(request).rfind("/slow-frame-", 0) == 0) ++count;
    return count;
}

TEST_F(BrowserWindowTest, FramesReportedMeanwhileAreSentOneAtATimeAndOneEscDropsThemAll)
{
    std::string page;
    for (int i = 0; i < kFrames; ++i) {
        std::string path = "/slow-frame-" + std::to_string(i);
        site.serve(path, SlowFrame(i));
        page += "<iframe src='" + site.url(path) + "'></iframe>";
    }
    site.page("/frames", page);
    OpenWindow();
    bool pressed = false;
    size_t sentWhenPressed = 0;
    ui_testing::PostTaskWhen([&] { return ui_testing::InspectBusy(dlg.get()).busy && FrameRequests(site.ours()) >= 1; },
                             [&] {
                                 sentWhenPressed = FrameRequests(site.ours());
                                 pressed = true;
                                 ui_testing::PressKey(Item(IDC_EDIT_URL), ui_testing::kKeyEscape);
                             });
    // With form data Run posts and writes the body into the current page; the page's frames are
    // reported while the body is written and the first of them starts its request after Run.
    Run(site.url("/frames"), "x=1");
    ASSERT_TRUE(ui_testing::PumpUntil([&] { return pressed && !ui_testing::InspectBusy(dlg.get()).busy; }, 30000));
    // Nothing more arrives: a frame still queued would be sent within its three seconds.
    ui_testing::PumpEvents(4000);

    EXPECT_EQ(sentWhenPressed, 1u) << "one frame request at a time";
    EXPECT_EQ(FrameRequests(site.ours()), 1u) << "the other frames were dropped with the cancelled one";
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.rfind(LocalText("获取失败") + "\n", 0), 0u) << boxes[0].text;
    EXPECT_NE(boxes[0].text.find(LocalText("取消")), std::string::npos) << boxes[0].text;
    EXPECT_FALSE(ui_testing::InspectBusy(dlg.get()).busy);
}

TEST_F(BrowserWindowTest, RunWhileTheWebProcessIsBusySaysWhyAndSendsNothing)
{
    // Once loaded, the page keeps its web process busy for seven seconds.
    site.page("/busy",
              "<p>busy</p><script>addEventListener('load', function () { setTimeout(function () {"
              " var t = Date.now(); while (Date.now() - t < 7000) {} }, 0); });</script>");
    OpenWindow();
    Load("/busy");
    size_t sentBefore = site.ours().size();
    // The page's timer starts its loop right after the load. A fixed wait: a busy page can give
    // no sign, and 300 ms falls well inside the seven busy seconds.
    ui_testing::PumpEvents(300);

    // A key pressed while Run waits for the browser is refused with the bell, not typed.
    testing_support::BellProbe bell;
    ASSERT_TRUE(bell.connected());
    bool running = false;
    bool pressed = false;
    std::string urlWhileWaiting;
    ui_testing::PostTaskWhen([&] { return running; }, [&] {
        ui_testing::PressKey(Item(IDC_EDIT_URL), 'x');
        pressed = true;
        urlWhileWaiting = Text(IDC_EDIT_URL);
    });
    int bellsBefore = bell.bells();
    running = true;
    Run(site.url("/next"));

    ASSERT_TRUE(pressed);
    // The program has sent its requests to the X server by now: its main loop ran since.
    EXPECT_GT(bell.bells(), bellsBefore) << "the refused key rang the bell";
    EXPECT_EQ(urlWhileWaiting, site.url("/next")) << "the refused key was not typed";
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, LocalText("获取失败\n浏览器忙：5 秒内没有开始导航，请求未发送"));
    EXPECT_EQ(site.ours().size(), sentBefore) << "nothing went out";
    // Nothing more arrives: the web process, free again, reports the given-up navigation
    // within this, and it must be refused rather than sent behind the message's back.
    ui_testing::PumpEvents(4000);
    EXPECT_EQ(site.ours().size(), sentBefore);
    for (const std::string& request : site.browsers()) EXPECT_NE(TargetOf(request), "/next");
}

}  // namespace
}  // namespace browser_testing
