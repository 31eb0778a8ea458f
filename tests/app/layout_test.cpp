// The controls follow the window's size: each edge scaled by the change of the client area,
// labels left where the template put them, checked on the real widgets' allocations.
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tests/app/main_window_fixture.h"

namespace {

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Box&) const = default;
};

void PrintTo(const Box& b, std::ostream* os) { *os << "(" << b.left << "," << b.top << ")-(" << b.right << "," << b.bottom << ")"; }

// The ids of the controls that take part, in ascending order.
const std::vector<int> kScaledIds = {IDC_EDIT_URL,      IDC_BUTTON_RUN,    IDC_EDIT_SENT,   IDC_EDIT_HEAD,
                                     IDC_EDIT_POSTDATA, IDC_BUTTON_FORMAT, IDC_BUTTON_RESET, IDC_BUTTON_DECODE,
                                     IDC_LIST_COMMANDS, IDC_BUTTON_SAVE,   IDC_EDIT_NAME,   IDC_BUTTON_DELETE,
                                     IDC_EXPLORER};

Box Allocation(const ui_testing::ControlFacts& c) { return {c.x, c.y, c.x + c.width, c.y + c.height}; }

// Edges scaled as the layout scales them, in 32-bit integers truncating toward zero.
Box ScaledBox(const Box& b, int cx, int width, int cy, int height)
{
    return {b.left * cx / width, b.top * cy / height, b.right * cx / width, b.bottom * cy / height};
}

intptr_t SizeParam(int cx, int cy) { return static_cast<intptr_t>((static_cast<uint32_t>(cy) << 16) | static_cast<uint16_t>(cx)); }

}  // namespace

class LayoutTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        OpenWindow();
        ui_testing::WindowFacts client = ui_testing::InspectWindow(dlg.get());
        W = client.width;
        H = client.height;
        opened = Reported();
    }

    void TearDown() override
    {
        ui_testing::ObserveControlMoves({});
        MainWindowTest::TearDown();
    }

    // The allocations of the 13 scaled controls, by id.
    std::map<int, Box> Scaled()
    {
        std::map<int, Box> out;
        for (const auto& c : ui_testing::ListControls(dlg.get()))
            if (c.id != IDC_STATIC) out[c.id] = Allocation(c);
        return out;
    }

    std::vector<Box> Labels()
    {
        std::vector<Box> out;
        for (const auto& c : ui_testing::ListControls(dlg.get()))
            if (c.id == IDC_STATIC) out.push_back(Allocation(c));
        return out;
    }

    // What the next layout starts from: the control's window rectangle in client coordinates.
    Box WindowRect(int id)
    {
        CRect r;
        Item(id)->GetWindowRect(&r);
        dlg->ScreenToClient(&r);
        return {r.left, r.top, r.right, r.bottom};
    }

    // What the window layer reports for the 13 scaled controls: the rectangles they were given.
    std::map<int, Box> Reported()
    {
        std::map<int, Box> out;
        for (int id : kScaledIds) out[id] = WindowRect(id);
        return out;
    }

    // Resizes the window as a person would, through the window manager if there is one, so
    // that GTK gives the client area this size.
    bool ResizeClient(int width, int height)
    {
        ui_testing::RequestClientSize(dlg.get(), width, height);
        bool sized = ui_testing::PumpUntil([&] {
            ui_testing::WindowFacts now = ui_testing::InspectWindow(dlg.get());
            return now.width == width && now.height == height;
        }, 5000);
        // the frame that draws the new size has laid the controls out too
        return sized && ui_testing::PumpUntilDrawn(dlg.get());
    }

    void SizeMessage(unsigned kind, int cx, int cy) { dlg->SendMessage(WM_SIZE, kind, SizeParam(cx, cy)); }

    void ExpectRecord(int width, int height)
    {
        EXPECT_EQ(dlg->m_lastClientRect, (CRect{0, 0, width, height}));
    }

    static void ExpectWithinAPixel(const Box& now, const Box& was)
    {
        EXPECT_NEAR(now.left, was.left, 1);
        EXPECT_NEAR(now.top, was.top, 1);
        EXPECT_NEAR(now.right, was.right, 1);
        EXPECT_NEAR(now.bottom, was.bottom, 1);
    }

    int W = 0, H = 0;  // the client size the window opened with
    std::map<int, Box> opened;  // the scaled controls' rectangles then
};

TEST_F(LayoutTest, TwiceAsWideDoublesEveryScaledControlsLeftAndRightAndLeavesTheLabels)
{
    std::map<int, Box> before = Scaled();
    std::vector<Box> labelsBefore = Labels();
    ASSERT_EQ(before.size(), kScaledIds.size());
    ExpectRecord(W, H);

    ASSERT_TRUE(ResizeClient(2 * W, H));

    std::map<int, Box> after = Scaled();
    for (int id : kScaledIds) {
        SCOPED_TRACE("control " + std::to_string(id));
        EXPECT_EQ(after[id], (Box{2 * before[id].left, before[id].top, 2 * before[id].right, before[id].bottom}));
        EXPECT_EQ(WindowRect(id), after[id]);
    }
    EXPECT_EQ(Labels(), labelsBefore);
    ExpectRecord(2 * W, H);
}

TEST_F(LayoutTest, ThePageInTheBrowserTakesTheBrowsersNewRectangle)
{
    ASSERT_TRUE(ui_testing::PumpUntil([&] { return ui_testing::PageLoaded(Item(IDC_EXPLORER)); }));
    Box before = Scaled()[IDC_EXPLORER];
    int width = W * 3 / 2, height = H * 5 / 4;
    ASSERT_TRUE(ResizeClient(width, height));

    Box browser = Scaled()[IDC_EXPLORER];
    EXPECT_EQ(browser, ScaledBox(before, width, W, height, H));
    std::string expected = std::to_string(browser.right - browser.left) + "x" + std::to_string(browser.bottom - browser.top);
    std::string viewport;
    EXPECT_TRUE(ui_testing::PumpUntil([&] {
        viewport = ui_testing::RunPageScript(Item(IDC_EXPLORER), "window.innerWidth + 'x' + window.innerHeight");
        return viewport == expected;
    }, 5000)) << viewport << " instead of " << expected;
}

// Without a window manager (as under Xvfb) maximising does nothing, so the window is made
// the size a maximised window would have on the test screen, and then its former size.
TEST_F(LayoutTest, ScreenSizeAndBackPutsEveryEdgeAtMostOnePixelShort)
{
    constexpr int kScreenWidth = 1600, kScreenHeight = 1000;
    CRect window;
    dlg->GetWindowRect(&window);
    int titleHeight = window.Height() - H;
    std::map<int, Box> before = Scaled();

    ASSERT_TRUE(ResizeClient(kScreenWidth, kScreenHeight - titleHeight));
    ASSERT_TRUE(ResizeClient(W, H));

    std::map<int, Box> after = Scaled();
    for (int id : kScaledIds) {
        SCOPED_TRACE("control " + std::to_string(id));
        const Box& b = before[id];
        const Box& a = after[id];
        for (auto [was, now] : {std::pair{b.left, a.left}, {b.top, a.top}, {b.right, a.right}, {b.bottom, a.bottom}}) {
            EXPECT_LE(now, was);
            EXPECT_GE(now, was - 1);
        }
    }
    ExpectRecord(W, H);
}

TEST_F(LayoutTest, MinimisingAndRestoringWithTheRecordedSizeMovesNothing)
{
    std::map<int, Box> before = Scaled();
    std::vector<int> moved;
    ui_testing::ObserveControlMoves([&](int id) { moved.push_back(id); });

    SizeMessage(SIZE_MINIMIZED, 0, 0);
    EXPECT_TRUE(moved.empty());
    ExpectRecord(W, H);

    SizeMessage(SIZE_RESTORED, W, H);
    ASSERT_TRUE(ui_testing::PumpUntilDrawn(dlg.get()));
    EXPECT_EQ(moved, kScaledIds);
    EXPECT_EQ(Scaled(), before);
    ExpectRecord(W, H);
}

TEST_F(LayoutTest, EachLayoutMovesEachScaledControlOnceInAscendingIdOrder)
{
    std::vector<int> moved;
    ui_testing::ObserveControlMoves([&](int id) { moved.push_back(id); });
    SizeMessage(SIZE_RESTORED, W, H);
    EXPECT_EQ(moved, kScaledIds);

    moved.clear();
    ASSERT_TRUE(ResizeClient(W + 100, H + 50));
    EXPECT_EQ(moved, kScaledIds);
}

// GTK never gives a client area of 0 pixels, so a zero extent comes as a message.
TEST_F(LayoutTest, AZeroExtentInTheMessageLeavesThatAxisAndTheRecordAlone)
{
    if (std::getenv("TOLMIRA_WINDOW_MANAGER")) GTEST_SKIP() << "a window manager keeps a window from having no extent";
    struct Case {
        int cx, cy;
    };
    for (Case c : {Case{0, H}, Case{W, 0}, Case{0, 0}}) {
        SCOPED_TRACE("message " + std::to_string(c.cx) + "x" + std::to_string(c.cy));
        std::map<int, Box> before = Scaled();
        SizeMessage(SIZE_RESTORED, c.cx, c.cy);
        EXPECT_EQ(Scaled(), before);
        ExpectRecord(W, H);
    }

    std::map<int, Box> before = Scaled();
    ASSERT_TRUE(ResizeClient(2 * W, 2 * H));
    std::map<int, Box> after = Scaled();
    for (int id : kScaledIds) EXPECT_EQ(after[id], ScaledBox(before[id], 2 * W, W, 2 * H, H)) << "control " << id;
}

TEST_F(LayoutTest, AZeroRecordedExtentLeavesThatAxisAndTheNextLayoutScalesFromTheNewRecord)
{
    if (std::getenv("TOLMIRA_WINDOW_MANAGER")) GTEST_SKIP() << "a window manager keeps a window from having no extent";
    struct Case {
        int recordedWidth, recordedHeight;
    };
    // Both sizes grow, so that no control is asked to go below its minimum size.
    int w1 = W * 3 / 2, h1 = H * 3 / 2, w2 = 2 * W, h2 = 2 * H;
    for (Case c : {Case{0, H}, Case{W, 0}}) {
        SCOPED_TRACE("recorded " + std::to_string(c.recordedWidth) + "x" + std::to_string(c.recordedHeight));
        OpenWindow();
        dlg->m_lastClientRect = CRect{0, 0, c.recordedWidth, c.recordedHeight};
        std::map<int, Box> before = Scaled();

        ASSERT_TRUE(ResizeClient(w1, h1));
        std::map<int, Box> first = Scaled();
        for (int id : kScaledIds) {
            Box expected = ScaledBox(before[id], c.recordedWidth ? w1 : 1, c.recordedWidth ? W : 1,
                                     c.recordedHeight ? h1 : 1, c.recordedHeight ? H : 1);
            EXPECT_EQ(first[id], expected) << "control " << id;
        }
        ExpectRecord(w1, h1);

        // The axis that had no extent scales from where the first size left it; the other one
        // from where it was before that, as one resize would.
        ASSERT_TRUE(ResizeClient(w2, h2));
        std::map<int, Box> second = Scaled();
        for (int id : kScaledIds) {
            Box fromX = c.recordedWidth ? before[id] : first[id], fromY = c.recordedHeight ? before[id] : first[id];
            Box x = ScaledBox(fromX, w2, c.recordedWidth ? W : w1, 1, 1), y = ScaledBox(fromY, 1, 1, h2, c.recordedHeight ? H : h1);
            EXPECT_EQ(second[id], (Box{x.left, y.top, x.right, y.bottom})) << "control " << id;
        }
    }
}

// GTK will not draw a control below its minimum size, but the window layer reports every
// control's rectangle as the layout gave it; and the layout scales from where the controls
// were before the window went small, so growing back puts every edge back where it was.
TEST_F(LayoutTest, ShrinkingBelowTheMinimumSizesAndBackPutsEveryEdgeBack)
{
    std::map<int, Box> before = Reported();
    for (auto [qw, qh] : {std::pair{W / 4, H / 4}, std::pair{320, 240}}) {
        SCOPED_TRACE("shrunk to " + std::to_string(qw) + "x" + std::to_string(qh));
        ASSERT_TRUE(ResizeClient(qw, qh));
        std::map<int, Box> small = Reported();
        std::map<int, Box> drawn = Scaled();
        int clipped = 0;
        for (const auto& c : ui_testing::ListControls(dlg.get()))
            if (c.id != IDC_STATIC && (c.contentWidth > c.width || c.contentHeight > c.height)) ++clipped;
        EXPECT_GT(clipped, 0) << "some control is smaller than GTK draws it";
        for (int id : kScaledIds) {
            EXPECT_EQ(small[id], ScaledBox(before[id], qw, W, qh, H)) << "control " << id;
            EXPECT_EQ(drawn[id], small[id]) << "control " << id << " drawn inside its rectangle";
        }
        ASSERT_TRUE(ResizeClient(W, H));
        std::map<int, Box> back = Reported();
        std::map<int, Box> drawnBack = Scaled();
        for (int id : kScaledIds) {
            SCOPED_TRACE("control " + std::to_string(id));
            ExpectWithinAPixel(back[id], before[id]);
            EXPECT_EQ(drawnBack[id], back[id]) << "drawn as given once there is room again";
        }
    }
}

// Each size of a series is laid out as one resize from the opening size would lay it out, so
// no truncation builds up however many sizes come in a row.
TEST_F(LayoutTest, FourResizesInARowPlaceEachSizeAsOneResizeWouldAndComeBackWithinAPixel)
{
    std::map<int, Box> before = Reported();
    struct Size {
        int width, height;
    };
    for (Size s : {Size{320, 240}, Size{W * 3 / 2, H * 5 / 4}, Size{W * 2 / 3 + 7, H * 4 / 5 + 3}, Size{W, H}}) {
        SCOPED_TRACE("resized to " + std::to_string(s.width) + "x" + std::to_string(s.height));
        ASSERT_TRUE(ResizeClient(s.width, s.height));
        std::map<int, Box> now = Reported();
        for (int id : kScaledIds) EXPECT_EQ(now[id], ScaledBox(before[id], s.width, W, s.height, H)) << "control " << id;
    }
    std::map<int, Box> back = Reported();
    for (int id : kScaledIds) {
        SCOPED_TRACE("control " + std::to_string(id));
        ExpectWithinAPixel(back[id], before[id]);
    }
}

// A control put somewhere else between two layouts scales from where it was put.
TEST_F(LayoutTest, AControlMovedByOtherCodeScalesFromWhereItWasPut)
{
    ASSERT_TRUE(ResizeClient(W / 2, H / 2));
    std::map<int, Box> before = Reported();
    Box put{before[IDC_BUTTON_RUN].left + 11, before[IDC_BUTTON_RUN].top + 5, before[IDC_BUTTON_RUN].right + 13,
            before[IDC_BUTTON_RUN].bottom + 7};
    Item(IDC_BUTTON_RUN)->MoveWindow(put.left, put.top, put.right - put.left, put.bottom - put.top, true);
    ASSERT_TRUE(ResizeClient(W + 3, H + 1));
    EXPECT_EQ(Reported()[IDC_BUTTON_RUN], ScaledBox(put, W + 3, W / 2, H + 1, H / 2));
    EXPECT_EQ(Reported()[IDC_EDIT_URL], ScaledBox(opened[IDC_EDIT_URL], W + 3, W, H + 1, H));
}

// A layout started by a message, with no event handled since, has already given every control
// its rectangle: a second layout at once reads what the first one made.
TEST_F(LayoutTest, AControlHasItsNewRectangleAsSoonAsTheLayoutMovedIt)
{
    std::map<int, Box> before = Reported();
    SizeMessage(SIZE_RESTORED, W / 4, H / 4);
    std::map<int, Box> now = Reported();
    for (int id : kScaledIds) EXPECT_EQ(now[id], ScaledBox(before[id], W / 4, W, H / 4, H)) << "control " << id;

    // Recorded as the size the controls now have, the opening size brings them back exactly.
    dlg->m_lastClientRect = CRect{0, 0, W / 4, H / 4};
    SizeMessage(SIZE_RESTORED, W, H);
    EXPECT_EQ(Scaled(), before);
}

// A real window manager maximises and restores the window itself, possibly through several
// sizes; each time, every control is where one resize from the opening size puts it, and
// every edge of the 13 comes back within a pixel of where it was at opening, four times in a row.
TEST_F(LayoutTest, MaximisingAndRestoringUnderAWindowManagerPutsEveryEdgeBackWithinAPixel)
{
    if (!std::getenv("TOLMIRA_WINDOW_MANAGER")) GTEST_SKIP() << "needs a window manager (tests/app/with_wm.sh)";
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        dlg->ShowWindow(SW_SHOWMAXIMIZED);
        ui_testing::WindowFacts big;
        // Maximised, and the controls laid out for the size the client area has now.
        ASSERT_TRUE(ui_testing::PumpUntil([&] {
            big = ui_testing::InspectWindow(dlg.get());
            if (!big.maximized || big.width <= W) return false;
            std::map<int, Box> now = Reported();
            for (int id : kScaledIds)
                if (now[id] != ScaledBox(opened[id], big.width, W, big.height, H)) return false;
            return true;
        }, 5000)) << "maximised to " << big.width << "x" << big.height;
        dlg->ShowWindow(SW_RESTORE);
        ASSERT_TRUE(ui_testing::PumpUntil([&] {
            ui_testing::WindowFacts now = ui_testing::InspectWindow(dlg.get());
            return !now.maximized && now.width == W && now.height == H;
        }, 5000));
        std::map<int, Box> after = Reported();
        std::map<int, Box> drawn = Scaled();
        for (int id : kScaledIds) {
            SCOPED_TRACE("control " + std::to_string(id));
            ExpectWithinAPixel(after[id], opened[id]);
            EXPECT_EQ(drawn[id], after[id]);
        }
    }
}
