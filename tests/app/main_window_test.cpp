// The main window as a person meets it: its size, controls, texts, focus, tab order, icon,
// window menu with the About box, and Esc.
#include <algorithm>
#include <cstdlib>

#include "app/about_dlg.h"
#include "tests/app/main_window_fixture.h"

using ui_testing::ControlFacts;

namespace {

struct ExpectedControl {
    int id;
    const char* typeName;
    const char* text;  // as shown; nullptr where the control shows no text of its own
};

// Template order, which is also the tab order of the focusable controls.
const ExpectedControl kExpected[] = {
    {IDC_STATIC, "GtkLabel", "http://192.168.1.20:8670/xxx  "},
    {IDC_EDIT_URL, "GtkEntry", nullptr},
    {IDC_BUTTON_RUN, "GtkButton", "运行"},
    {IDC_EDIT_SENT, "GtkTextView", nullptr},
    {IDC_EDIT_HEAD, "GtkTextView", nullptr},
    {IDC_STATIC, "GtkLabel", "发送状态"},
    {IDC_STATIC, "GtkLabel", "接收状态"},
    {IDC_EDIT_POSTDATA, "GtkTextView", nullptr},
    {IDC_STATIC, "GtkLabel", "Post数据:(格式 k1=v1&k2=v2  非空是POST，为空是GET )"},
    {IDC_EXPLORER, "WebKitWebView", nullptr},
    {IDC_BUTTON_FORMAT, "GtkButton", "排版"},
    {IDC_BUTTON_RESET, "GtkButton", "重置"},
    {IDC_LIST_COMMANDS, "GtkTreeView", nullptr},
    {IDC_BUTTON_SAVE, "GtkButton", "保存"},
    {IDC_EDIT_NAME, "GtkEntry", nullptr},
    {IDC_STATIC, "GtkLabel", "指令名称："},
    {IDC_BUTTON_DELETE, "GtkButton", "删除"},
    {IDC_BUTTON_DECODE, "GtkButton", "解码"},
    {IDC_STATIC, "GtkLabel", "双击某条目↓"},
    {IDC_STATIC, "GtkLabel", ""},
};

}  // namespace

TEST_F(MainWindowTest, OpensAtTheTemplateSizeWithEveryControlInPlace)
{
    OpenWindow();
    ui_testing::WindowFacts window = ui_testing::InspectWindow(dlg.get());
    EXPECT_EQ(window.title, "Tolmira");
    EXPECT_TRUE(window.resizable);
    // 859 x 497 dialog units from the dialog font's metrics: about 1290 x 810 pixels at 96 dpi.
    EXPECT_NEAR(window.width, 1290, 80);
    EXPECT_NEAR(window.height, 810, 60);
    RecordProperty("client_size", std::to_string(window.width) + "x" + std::to_string(window.height));

    std::vector<ControlFacts> controls = ui_testing::ListControls(dlg.get());
    ASSERT_EQ(controls.size(), std::size(kExpected));
    for (size_t i = 0; i < controls.size(); ++i) {
        SCOPED_TRACE("control #" + std::to_string(i + 1));
        EXPECT_EQ(controls[i].id, kExpected[i].id);
        EXPECT_EQ(controls[i].typeName, kExpected[i].typeName);
        if (kExpected[i].text) {
            EXPECT_EQ(controls[i].text, kExpected[i].text);
        }
        // Each control sits where its template puts it; a theme may only make a control a
        // few pixels larger than asked.
        ui_testing::PixelRect placed = ui_testing::TemplateRect(dlg.get(), i);
        EXPECT_EQ(controls[i].x, placed.x);
        EXPECT_EQ(controls[i].y, placed.y);
        EXPECT_GE(controls[i].width, placed.width);
        EXPECT_LE(controls[i].width, placed.width + 8);
        EXPECT_GE(controls[i].height, placed.height);
        EXPECT_LE(controls[i].height, placed.height + 12);
    }
}

TEST_F(MainWindowTest, FocusStartsInTheUrlBoxAndTabFollowsTheTemplate)
{
    OpenWindow();
    EXPECT_TRUE(ui_testing::Inspect(Item(IDC_EDIT_URL)).focused);
    // The page inside the browser takes Tab for its own links, so the walk is checked up to
    // the browser and again from the control behind it.
    const std::vector<std::vector<int>> walks = {
        {IDC_EDIT_URL, IDC_BUTTON_RUN, IDC_EDIT_SENT, IDC_EDIT_HEAD, IDC_EDIT_POSTDATA, IDC_EXPLORER},
        {IDC_BUTTON_FORMAT, IDC_BUTTON_RESET, IDC_LIST_COMMANDS, IDC_BUTTON_SAVE, IDC_EDIT_NAME,
         IDC_BUTTON_DELETE, IDC_BUTTON_DECODE},
    };
    for (const std::vector<int>& walk : walks) {
        for (size_t i = 1; i < walk.size(); ++i) {
            // Tab alone, also out of the multi-line boxes.
            ui_testing::PressKey(Item(walk[i - 1]), ui_testing::kKeyTab, 0u);
            EXPECT_TRUE(ui_testing::PumpUntil([&] { return ui_testing::Inspect(Item(walk[i])).focused; }, 2000))
                << "Tab from " << walk[i - 1] << " should reach " << walk[i];
        }
    }
}

// Tab and Shift+Tab leave the form-data box for the next and previous controls; Ctrl+Tab types
// a tab character into it and keeps the focus.
TEST_F(MainWindowTest, TabAndShiftTabLeaveTheFormDataBoxAndCtrlTabTypesATab)
{
    OpenWindow();
    CWnd* post = Item(IDC_EDIT_POSTDATA);
    const struct {
        unsigned modifiers;
        int focusAfter;
    } cases[] = {{0u, IDC_EXPLORER}, {unsigned{KS_SHIFT}, IDC_EDIT_HEAD}, {unsigned{KS_CONTROL}, IDC_EDIT_POSTDATA}};
    for (const auto& c : cases) {
        post->SetFocus();
        ASSERT_TRUE(ui_testing::PumpUntil([&] { return ui_testing::Inspect(post).focused; }, 2000));
        ui_testing::PressKey(post, ui_testing::kKeyTab, c.modifiers);
        EXPECT_TRUE(ui_testing::PumpUntil([&] { return ui_testing::Inspect(Item(c.focusAfter)).focused; }, 2000))
            << "modifiers " << c.modifiers << " should move the focus to " << c.focusAfter;
    }
    EXPECT_EQ(post->GetWindowText().str(), "\t");
}

TEST_F(MainWindowTest, StatusBoxesAreReadOnlyAndTheFormDataBoxIsNot)
{
    OpenWindow();
    for (int id : {IDC_EDIT_SENT, IDC_EDIT_HEAD}) {
        ui_testing::WidgetFacts facts = ui_testing::Inspect(Item(id));
        EXPECT_FALSE(facts.editable);
        EXPECT_TRUE(facts.wraps);
        EXPECT_TRUE(facts.verticalScroll);
    }
    EXPECT_TRUE(ui_testing::Inspect(Item(IDC_EDIT_POSTDATA)).editable);
}

TEST_F(MainWindowTest, CarriesItsIconAsBigAndSmallIcon)
{
    OpenWindow();
    ASSERT_NE(dlg->m_hIcon, nullptr);
    EXPECT_EQ(dlg->GetIcon(true), dlg->m_hIcon);
    EXPECT_EQ(dlg->GetIcon(false), dlg->m_hIcon);
    EXPECT_EQ(dlg->OnQueryDragIcon(), dlg->m_hIcon);
}

TEST_F(MainWindowTest, WindowMenuEndsWithTheAboutItemWhichOpensTheAboutBoxModally)
{
    OpenWindow();
    CMenu* menu = dlg->GetSystemMenu(false);
    ASSERT_NE(menu, nullptr);
    int count = menu->GetMenuItemCount();
    ASSERT_GE(count, 2);
    EXPECT_EQ(menu->GetMenuItemID(count - 2), 0u) << "a separator before the About item";
    EXPECT_EQ(menu->GetMenuItemID(count - 1), IDM_ABOUTBOX);
    EXPECT_EQ(menu->GetMenuString(count - 1), "&About Tolmira...");

    bool sawAbout = false;
    ui_testing::WhenModalShown([&](CDialog* about) {
        ASSERT_NE(about, nullptr);
        ui_testing::WindowFacts facts = ui_testing::InspectWindow(about);
        EXPECT_EQ(facts.title, "About Tolmira");
        EXPECT_TRUE(facts.modal);
        EXPECT_FALSE(facts.resizable);
        std::vector<ControlFacts> controls = ui_testing::ListControls(about);
        ASSERT_EQ(controls.size(), 4u);
        EXPECT_EQ(controls[0].typeName, "GtkImage");
        EXPECT_EQ(controls[1].text, "Tolmira Version 2.0");
        EXPECT_EQ(controls[3].text, "OK");
        sawAbout = true;
        ui_testing::Click(about->GetDlgItem(IDOK));
    });
    ASSERT_TRUE(ui_testing::ChooseWindowMenuItem(dlg.get(), IDM_ABOUTBOX));
    EXPECT_TRUE(sawAbout);
    EXPECT_EQ(ui_testing::TopModalDialog(), nullptr) << "OK closed the About box";
}

TEST_F(MainWindowTest, EscAndTheCloseBoxEndTheModalRun)
{
    struct Case {
        const char* how;
        void (*close)(CDialog*);
    };
    const Case cases[] = {
        {"Esc", [](CDialog* d) { ui_testing::PressKey(d->GetDlgItem(IDC_EDIT_URL), ui_testing::kKeyEscape); }},
        {"close box", [](CDialog* d) { ui_testing::CloseWindow(d); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        CVarnelDlg modal;
        bool closing = false;
        ui_testing::WhenModalShown([&](CDialog* shown) {
            EXPECT_EQ(shown, &modal);
            closing = true;
            c.close(&modal);
        });
        EXPECT_EQ(modal.DoModal(), IDCANCEL);
        EXPECT_TRUE(closing);
    }
}
