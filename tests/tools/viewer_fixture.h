#pragma once
// The real main window with a body fetched from a loopback server, and a way to look into the
// text viewer that Format or Decode opens while it is up.
#include <functional>
#include <string>

#include "tests/app/main_window_fixture.h"
#include "tests/support/loopback_server.h"

// A plain edit object over a control for as long as it lives, to read and set its selection.
class PlainEdit : public CEdit {
public:
    explicit PlainEdit(CWnd* control) { AttachImpl(control->impl()); }
    ~PlainEdit() override { DetachImpl(); }
};

class ViewerTest : public MainWindowTest {
protected:
    // Sends a POST through the window, so that the server's body becomes the last response.
    void FetchBody(testing_support::LoopbackServer& server)
    {
        Type(IDC_EDIT_URL, server.url("/body"));
        Type(IDC_EDIT_POSTDATA, "k=v");
        ui_testing::Click(Item(IDC_BUTTON_RUN));
        ASSERT_TRUE(server.waitForConnections(1));
    }

    // Clicks the button; once the viewer is up, runs `act` on it and then closes it with Esc.
    // Returns whether the viewer came up; the click returns only after it has closed.
    bool WhileViewerIsUp(int buttonId, const std::function<void(CDialog* viewer)>& act)
    {
        bool shown = false;
        ui_testing::WhenModalShown([&](CDialog* viewer) {
            if (!viewer) return;
            shown = true;
            act(viewer);
            if (viewer->IsModalRunning()) ui_testing::PressKey(viewer->GetDlgItem(IDC_EDIT_BODY), ui_testing::kKeyEscape);
        });
        ui_testing::Click(Item(buttonId));
        return shown;
    }

    // What the viewer's field shows, in the locale's character set.
    std::string ViewerText(int buttonId)
    {
        std::string text;
        EXPECT_TRUE(WhileViewerIsUp(buttonId, [&](CDialog* viewer) { text = viewer->GetDlgItem(IDC_EDIT_BODY)->GetWindowText().str(); }));
        return text;
    }
};
