// The window while a request is out, in the real window against loopback servers that drip
// their replies: it keeps answering, shows how far the request has got, takes Esc, the close box
// and its Cancel button, and refuses everything else.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/text/codepage.h"
#include "tests/app/main_window_fixture.h"
#include "tests/commands/store_directory.h"
#include "tests/support/loopback_server.h"
#include "tests/support/selection_probe.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing_support::HttpReply;
using testing_support::LoopbackServer;
using testing_support::Reply;
using testing_support::SelectionProbe;

namespace {

// Text the window puts up as its own clipboard, so the probe, acting as another client, can ask
// for it and check that what comes back is this text.
const std::string kProbeText = "clipboard of the window under test";

std::string Body(size_t lines)
{
    std::string body;
    // Numbered lines make a lost or repeated piece change the text, which the equality checks
    // catch.
    for (size_t i = 0; i < lines; ++i) body += "line " + std::to_string(i) + " of the dripped body\n";
    return body;
}

// The whole reply in `pieces` pieces spread over `total`.
Reply Dripped(const std::string& body, std::chrono::milliseconds total, size_t pieces = 50)
{
    Reply reply = HttpReply(body, "text/plain");
    reply.mode = Reply::Mode::Pieces;
    // Rounding up keeps the count at pieces or fewer: a 3001-byte reply in 50 pieces gives 61-byte
    // pieces, and 5 s over 50 pieces gives 100 ms between them.
    reply.pieceSize = (reply.bytes.size() + pieces - 1) / pieces;
    reply.pieceDelay = total / pieces;
    return reply;
}

// The bytes received as the progress text gives them: "已接收 850 字节", "已接收 4.8 KB".
std::optional<double> ReceivedBytes(const std::string& utf8)
{
    const char* label = "已接收 ";
    size_t at = utf8.find(label);
    if (at == std::string::npos) return std::nullopt;
    // strtod stops after the number and leaves end on the unit: "4.8 KB" gives 4.8 × 1024 =
    // 4915.2, and a number with no unit is taken as bytes.
    char* end = nullptr;
    double value = std::strtod(utf8.c_str() + at + std::strlen(label), &end);
    std::string unit(end);
    if (unit.rfind(" KB", 0) == 0) return value * 1024;
    if (unit.rfind(" MB", 0) == 0) return value * 1024 * 1024;
    return value;
}

// One progress text with the time it came, so the gaps between updates can be measured.
struct Sample {
    Clock::time_point at;
    std::string text;
};

}  // namespace

class BusyWindowTest : public MainWindowTest {
protected:
    // The progress observer is cleared before the base teardown because tests hand it lambdas that
    // capture their locals by reference.
    void TearDown() override
    {
        ui_testing::ObserveBusyProgress({});
        MainWindowTest::TearDown();
    }

    void Fill(const LoopbackServer& server, const std::string& formData)
    {
        Type(IDC_EDIT_URL, server.url("/slow"));
        Type(IDC_EDIT_POSTDATA, formData);
    }

    bool Busy() { return ui_testing::InspectBusy(dlg.get()).busy; }
};

TEST_F(BusyWindowTest, DuringADrippedReplyTheWindowAnswersAndShowsGrowingProgressThenWhatABlockingExchangeGives)
{
    const std::string body = Body(120);
    LoopbackServer dripping(Dripped(body, 5s));
    LoopbackServer whole(HttpReply(body, "text/plain"));
    OpenWindow();
    ui_testing::OwnClipboard(kProbeText);
    std::vector<Sample> samples;
    ui_testing::ObserveBusyProgress([&](const std::string& text) { samples.push_back({Clock::now(), text}); });
    Fill(dripping, "q=1");

    SelectionProbe probe(kProbeText);
    // The probe must already be answering before Run is clicked, since the click does not return
    // until the exchange ends; took therefore spans the whole exchange.
    ASSERT_TRUE(ui_testing::PumpUntil([&] { return probe.answers() > 0; }));
    auto started = Clock::now();
    ui_testing::Click(Item(IDC_BUTTON_RUN));
    auto took = Clock::now() - started;
    probe.stop();
    ui_testing::ObserveBusyProgress({});

    EXPECT_GE(took, 4s) << "the reply really came over seconds";
    EXPECT_GT(probe.answers(), 50u);
    EXPECT_EQ(probe.wrongAnswers(), 0u) << "every answer came from the window's own clipboard";
    EXPECT_LT(probe.longestWait(), 200ms) << "the window answered the other client throughout";

    ASSERT_GE(samples.size(), 16u);
    std::chrono::milliseconds longestGap{0};
    double first = -1, last = -1;
    size_t rises = 0;
    // Every sample must carry the received count; the first sets first, and each later one is
    // compared with the one before it for the gap and for growth.
    for (size_t i = 0; i < samples.size(); ++i) {
        std::optional<double> received = ReceivedBytes(samples[i].text);
        ASSERT_TRUE(received) << samples[i].text;
        if (i > 0) {
            longestGap = std::max(longestGap, std::chrono::duration_cast<std::chrono::milliseconds>(samples[i].at - samples[i - 1].at));
            EXPECT_GE(*received, last) << samples[i].text;
            if (*received > last) ++rises;
        } else {
            first = *received;
        }
        last = *received;
    }
    EXPECT_LE(longestGap, 250ms);
    EXPECT_GE(rises, 10u) << "the bytes received grew as they came";
    EXPECT_GT(last, first);
    EXPECT_NE(samples.back().text.find("已发送 "), std::string::npos);

    // After the exchange the busy state, spinner and Cancel button are gone, and the subtitle
    // carries the status line.
    ui_testing::BusyFacts after = ui_testing::InspectBusy(dlg.get());
    EXPECT_FALSE(after.busy);
    EXPECT_FALSE(after.spinning);
    EXPECT_FALSE(after.cancelShown);
    EXPECT_NE(after.subtitle.find("HTTP/1.0 200 OK"), std::string::npos) << after.subtitle;
    EXPECT_NE(after.subtitle.find("用时"), std::string::npos) << after.subtitle;
    EXPECT_TRUE(boxes.empty());
    // What the busy run produced, kept to compare with a second run of the same request.
    std::string sent = Text(IDC_EDIT_SENT), head = Text(IDC_EDIT_HEAD), received = dlg->m_responseBody.str();
    EXPECT_EQ(received, body);

    // The same request through the exchange as it blocks without a waiter.
    InstallExchangeProgress(nullptr);
    // With no waiter installed, the same Run button takes the blocking path, against the server
    // that sends the reply whole; one connection there shows it really went out.
    Fill(whole, "q=1");
    ui_testing::Click(Item(IDC_BUTTON_RUN));
    ASSERT_EQ(whole.connectionCount(), 1u);
    EXPECT_EQ(Text(IDC_EDIT_SENT), sent);
    EXPECT_EQ(Text(IDC_EDIT_HEAD), head);
    EXPECT_EQ(dlg->m_responseBody.str(), received);
}

TEST_F(BusyWindowTest, EscOrTheCancelButtonEndsTheExchangeAtOnceWithTheCancelReason)
{
    struct Case {
        const char* how;
        void (*cancel)(CVarnelDlg*);
    };
    // Captureless lambdas convert to the plain function pointers the struct holds; one case
    // presses Esc in the URL field, the other clicks the busy Cancel button.
    const Case cases[] = {
        {"Esc", [](CVarnelDlg* d) { ui_testing::PressKey(d->GetDlgItem(IDC_EDIT_URL), ui_testing::kKeyEscape); }},
        {"Cancel button", [](CVarnelDlg* d) { ui_testing::ClickBusyCancel(d); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // Each case gets its own dripping server and window, reset at the end of the loop, so the
        // first case leaves nothing behind for the second.
        LoopbackServer server(Dripped(Body(120), 5s));
        OpenWindow();
        Fill(server, "q=1");
        std::optional<Clock::time_point> cancelled, told;
        // cancelled is set at the first progress text with the cancelling label and is not moved
        // afterward.
        ui_testing::ObserveBusyProgress([&](const std::string& text) {
            if (!cancelled && text.find("正在取消") != std::string::npos) cancelled = Clock::now();
        });
        // The box is recorded with its time instead of shown, and answered with IDOK so the run
        // goes on.
        SetMessageBoxPresenter([&](CWnd*, const MessageBoxCall& call) {
            told = Clock::now();
            boxes.push_back(call);
            return IDOK;
        });
        // The cancel fires only once the window is busy and the server has taken the connection,
        // so it lands mid-exchange.
        ui_testing::PostTaskWhen([&] { return Busy() && server.connectionCount() == 1; }, [&] { c.cancel(dlg.get()); });
        auto started = Clock::now();
        ui_testing::Click(Item(IDC_BUTTON_RUN));
        auto took = Clock::now() - started;

        ASSERT_TRUE(cancelled);
        ASSERT_TRUE(told);
        auto cancelToEnd = std::chrono::duration_cast<std::chrono::milliseconds>(*told - *cancelled);
        std::cout << c.how << ": the exchange ended " << cancelToEnd.count() << " ms after the cancel\n";
        EXPECT_LT(took, 4s) << "the drip had seconds to go";
        ASSERT_EQ(boxes.size(), 1u);
        // rfind with position 0 is a starts-with test: the box must open with the failure line
        // followed by a newline.
        EXPECT_EQ(boxes[0].text.rfind(LocalText("获取失败") + "\n", 0), 0u) << boxes[0].text;
        EXPECT_NE(boxes[0].text.find(LocalText("取消")), std::string::npos) << "the reason line says it was cancelled";
        EXPECT_EQ(Text(IDC_EDIT_SENT), "q=1") << "a failed request leaves the form data in the sending box";
        EXPECT_EQ(Text(IDC_EDIT_HEAD), "");
        EXPECT_TRUE(ui_testing::InspectWindow(dlg.get()).visible) << "Esc cancels the request, not the window";
        ui_testing::BusyFacts after = ui_testing::InspectBusy(dlg.get());
        EXPECT_FALSE(after.busy);
        EXPECT_NE(after.subtitle.find("获取失败"), std::string::npos) << after.subtitle;
        boxes.clear();
        ui_testing::ObserveBusyProgress({});
        InstallExchangeProgress(nullptr);
        dlg.reset();
    }
}

TEST_F(BusyWindowTest, TheCloseBoxWhileBusyEndsTheExchangeAndThenTheModalRun)
{
    LoopbackServer server(Dripped(Body(120), 5s));
    // A real modal run: DoModal returns only when the dialog ends, so the run is started and
    // closed from callbacks.
    CVarnelDlg modal;
    InstallExchangeProgress(&modal);
    bool closing = false;
    // Runs once the modal dialog is up: fills the form, arranges the close for when the exchange
    // is busy and connected, then clicks Run, which blocks inside the modal loop.
    ui_testing::WhenModalShown([&](CDialog* shown) {
        shown->GetDlgItem(IDC_EDIT_URL)->SetWindowText(server.url("/slow").c_str());
        shown->GetDlgItem(IDC_EDIT_POSTDATA)->SetWindowText("q=1");
        ui_testing::PostTaskWhen([&] { return ui_testing::InspectBusy(&modal).busy && server.connectionCount() == 1; },
                                 [&] {
                                     closing = true;
                                     ui_testing::CloseWindow(&modal);
                                 });
        ui_testing::Click(shown->GetDlgItem(IDC_BUTTON_RUN));
    });
    auto started = Clock::now();
    // The close box ends the modal run with IDCANCEL once the exchange has been ended.
    EXPECT_EQ(modal.DoModal(), IDCANCEL);
    auto took = Clock::now() - started;
    InstallExchangeProgress(nullptr);
    EXPECT_TRUE(closing);
    EXPECT_LT(took, 4s) << "the exchange was ended, not waited for";
    EXPECT_FALSE(modal.IsModalRunning());
    // Any box that did appear must name the cancel; with no box the loop checks nothing.
    for (const MessageBoxCall& box : boxes) EXPECT_NE(box.text.find(LocalText("取消")), std::string::npos) << box.text;
}

TEST_F(BusyWindowTest, ClicksAndKeysDuringTheWaitAreRefusedVisiblyAndNeverRunLater)
{
    LoopbackServer server(Dripped(Body(60), 2500ms));
    // The command table has to exist so that a Save let through would leave a row, which the query
    // below would find.
    ASSERT_TRUE(testing_support::ProvideTable()) << "a Save that ran would have stored its command";
    OpenWindow();
    Fill(server, "q=1");
    Type(IDC_EDIT_NAME, "named");
    const std::string url = Text(IDC_EDIT_URL);
    unsigned long refusedBefore = ui_testing::InspectBusy(dlg.get()).refusals;
    ui_testing::BusyFacts during;
    bool acted = false;
    // During the wait, the Run and Save clicks and the three keys of "abc" give the five refusals
    // expected below.
    ui_testing::PostTaskWhen([&] { return Busy() && server.connectionCount() == 1; }, [&] {
        ui_testing::Click(Item(IDC_BUTTON_RUN));
        ui_testing::Click(Item(IDC_BUTTON_SAVE));
        ui_testing::TypeText(Item(IDC_EDIT_URL), "abc");
        during = ui_testing::InspectBusy(dlg.get());
        acted = true;
    });
    ui_testing::Click(Item(IDC_BUTTON_RUN));
    ASSERT_TRUE(acted);
    // Nothing more arrives: a click or key kept for later would run within this.
    ui_testing::PumpEvents(700);

    EXPECT_TRUE(during.busy);
    EXPECT_TRUE(during.spinning);
    EXPECT_TRUE(during.cancelShown);
    EXPECT_GE(during.refusals - refusedBefore, 5u) << "two clicks and three keys";
    EXPECT_NE(during.subtitle.find("只有 Esc"), std::string::npos) << during.subtitle;
    EXPECT_EQ(server.connectionCount(), 1u) << "the second Run sent nothing";
    EXPECT_TRUE(testing_support::QuerySql("SELECT cmdname FROM cmd").empty()) << "Save ran nothing";
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Text(IDC_EDIT_URL), url) << "the keys typed meanwhile were not delivered";
    EXPECT_EQ(dlg->m_responseBody.str(), Body(60));
}
