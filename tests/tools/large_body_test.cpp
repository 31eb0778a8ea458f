// Format of a ten-megabyte body: the viewer shows all of it, and how long the window is held
// is recorded (as figures, not asserted): from the press to the viewer drawn with its text,
// the part of that the viewer takes on its own, and the longest wait that input meets while
// the viewer lays out the rest.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

#include "tests/tools/viewer_fixture.h"
#include "tools/dialog_body.h"
#include "tools/text_ops.h"

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// How late a timer of the event loop runs, at worst, over a number of turns.
double LongestInputWait(int turns)
{
    constexpr double kTimerInterval = 10;  // ms, PostTaskWhen's polling period
    double longest = 0;
    for (int i = 0; i < turns; ++i) {
        Clock::time_point posted = Clock::now();
        bool ran = false;
        ui_testing::PostTaskWhen([] { return true; }, [&] { ran = true; });
        ui_testing::PumpUntil([&] { return ran; });
        longest = std::max(longest, MillisecondsSince(posted) - kTimerInterval);
    }
    return longest;
}

std::string JsonBody()
{
    std::string body;
    while (body.size() < 10'000'000) body += R"({"id":12345,"name":"abcdefghij","tags":[1,2,3]},)";
    return body;
}

// One line without a blank, a comma or a bracket, as a base64 payload is.
std::string UnbrokenBody()
{
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string body;
    while (body.size() < 10'000'000) body += alphabet;
    return body;
}

}  // namespace

// The times from starting the run to the viewer shown and then drawn; the longest wait input
// meets afterwards; and the text the viewer held.
struct Visit {
    double shownMs = 0, drawnMs = 0, inputWaitMs = 0;
    std::string text;
};

Visit TimeTheViewer(const std::function<void()>& run)
{
    Visit visit;
    Clock::time_point start;
    ui_testing::WhenModalShown([&](CDialog* viewer) {
        if (!viewer) return;
        CWnd* edit = viewer->GetDlgItem(IDC_EDIT_BODY);
        visit.shownMs = MillisecondsSince(start);
        EXPECT_TRUE(ui_testing::PumpUntilDrawn(edit));
        visit.drawnMs = MillisecondsSince(start);
        visit.inputWaitMs = LongestInputWait(50);
        visit.text = edit->GetWindowText().str();
        // As Esc would, but without first handling every pending event, which would wait for
        // the viewer to lay out the whole text.
        viewer->SendMessage(WM_COMMAND, IDCANCEL);
    });
    start = Clock::now();
    run();
    return visit;
}

TEST_F(ViewerTest, TenMegabyteBodiesOpenInTheViewerWhole)
{
    struct Case {
        const char* name;
        std::string (*body)();
    };
    const Case cases[] = {{"json", JsonBody}, {"unbroken", UnbrokenBody}};
    OpenWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dlg->m_responseBody = c.body();
        CString expected = dlg->m_responseBody;
        InsertLineBreaks(expected);

        // As Run leaves it: the page shows this body, laid out.
        dlg->ShowBodyInBrowser();
        ui_testing::RunPageScript(Item(IDC_EXPLORER), "document.body.offsetHeight");

        Visit format = TimeTheViewer([&] { dlg->SendMessage(WM_COMMAND, IDC_BUTTON_FORMAT); });
        EXPECT_TRUE(format.text == expected.str()) << "the viewer shows " << format.text.size() << " of " << expected.GetLength() << " bytes";
        // The viewer on its own, without writing the body into the page first.
        Visit viewerAlone = TimeTheViewer([&] {
            CDialogBody viewer;
            viewer.m_text = expected;
            viewer.DoModal();
        });

        std::printf("[ figures  ] %s: Format to the viewer drawn %.0f ms (shown %.0f ms), of which the viewer "
                    "alone %.0f ms; longest input wait afterwards %.0f ms\n",
                    c.name, format.drawnMs, format.shownMs, viewerAlone.drawnMs, std::max(format.inputWaitMs, viewerAlone.inputWaitMs));
        RecordProperty(std::string(c.name) + "_format_to_drawn_ms", static_cast<int>(format.drawnMs));
        RecordProperty(std::string(c.name) + "_viewer_alone_ms", static_cast<int>(viewerAlone.drawnMs));
        RecordProperty(std::string(c.name) + "_longest_input_wait_ms", static_cast<int>(std::max(format.inputWaitMs, viewerAlone.inputWaitMs)));
    }
}
