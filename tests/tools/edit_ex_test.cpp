// The select-all edits of the URL, form-data and name boxes, driven by real keys and clicks;
// the other edits of the program keep what the plain edit does.
#include "tests/tools/viewer_fixture.h"

namespace {

// Ties a control id to the dialog's CEditEx member, which is reached through `dlg.get()->*edit`,
// and to a sample text. The URL and form-data texts contain blanks and a newline, so a word-wise
// selection would differ from a whole one.
struct Box {
    const char* name;
    int id;
    CEditEx CVarnelDlg::*edit;
    std::string text;
};

const Box kBoxes[] = {
    {"URL", IDC_EDIT_URL, &CVarnelDlg::m_urlEdit, "http://127.0.0.1:8080/a b?c=d"},
    {"form data", IDC_EDIT_POSTDATA, &CVarnelDlg::m_postDataEdit, "alpha=1&beta=two words\ngamma=3"},
    {"name", IDC_EDIT_NAME, &CVarnelDlg::m_nameEdit, "my saved command"},
};

struct Selection {
    int start = -1, end = -1;
    bool operator==(const Selection&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Selection& s) { return out << s.start << ".." << s.end; }

Selection SelectionOf(const CEdit& edit)
{
    Selection s;
    edit.GetSel(s.start, s.end);
    return s;
}

// Gives the byte count as an int. This equals caret positions only because all the sample texts
// are ASCII.
int Length(const std::string& ascii) { return static_cast<int>(ascii.size()); }

}  // namespace

using SelectAllEditTest = ViewerTest;

TEST_F(SelectAllEditTest, CtrlAWithOrWithoutShiftSelectsEverythingWhileAAloneTypes)
{
    struct Keys {
        const char* name;
        unsigned modifiers;
        bool selectsAll;
    };
    const Keys keys[] = {
        {"Ctrl+A", KS_CONTROL, true},
        {"Ctrl+Shift+A", KS_CONTROL | KS_SHIFT, true},
        {"A", 0, false},
    };
    OpenWindow();
    for (const Box& box : kBoxes) {
        for (const Keys& k : keys) {
            SCOPED_TRACE(std::string(box.name) + ", " + k.name);
            CEdit& edit = dlg.get()->*box.edit;
            Type(box.id, box.text);
            // Ctrl+End leaves the caret at the end with an empty selection, which is asserted
            // next, so a later full selection can only come from the key under test.
            ui_testing::PressKey(Item(box.id), ui_testing::kKeyEnd, KS_CONTROL);
            ASSERT_EQ(SelectionOf(edit), (Selection{Length(box.text), Length(box.text)}));
            // Without the select-all handling, a plain 'a' is typed at the caret. For "my saved
            // command" (16 bytes) that gives 17 bytes with the caret at 17..17.
            ui_testing::PressKey(Item(box.id), 'a', k.modifiers);
            if (k.selectsAll) {
                EXPECT_EQ(Text(box.id), box.text) << "nothing typed";
                EXPECT_EQ(SelectionOf(edit), (Selection{0, Length(box.text)}));
            } else {
                EXPECT_EQ(Text(box.id), box.text + "a");
                EXPECT_EQ(SelectionOf(edit), (Selection{Length(box.text) + 1, Length(box.text) + 1}));
            }
        }
    }
}

TEST_F(SelectAllEditTest, ADoubleClickSelectsEverythingNotOneWord)
{
    OpenWindow();
    for (const Box& box : kBoxes) {
        SCOPED_TRACE(box.name);
        Type(box.id, box.text);
        // A word-wise double-click on the URL text would stop at its blank; the whole range
        // 0..length is expected instead.
        ui_testing::DoubleClick(Item(box.id));
        EXPECT_EQ(SelectionOf(dlg.get()->*box.edit), (Selection{0, Length(box.text)}));
        EXPECT_EQ(Text(box.id), box.text);
    }
}

TEST_F(SelectAllEditTest, EmptyBoxesSelectNothingAndComplainNowhere)
{
    OpenWindow();
    for (const Box& box : kBoxes) {
        SCOPED_TRACE(box.name);
        // With an empty text both Ctrl+A and the double-click must give 0..0 and leave the text
        // empty.
        Type(box.id, "");
        ui_testing::PressKey(Item(box.id), 'a', KS_CONTROL);
        EXPECT_EQ(SelectionOf(dlg.get()->*box.edit), (Selection{0, 0}));
        ui_testing::DoubleClick(Item(box.id));
        EXPECT_EQ(SelectionOf(dlg.get()->*box.edit), (Selection{0, 0}));
        EXPECT_EQ(Text(box.id), "");
    }
    // `boxes` must still be empty once all three boxes have taken both actions.
    EXPECT_TRUE(boxes.empty());
}

// Copy, cut and paste are the edit's own; the real clipboard carries the text.
TEST_F(SelectAllEditTest, CopyCutAndPasteKeepWorking)
{
    OpenWindow();
    for (const Box& box : kBoxes) {
        SCOPED_TRACE(box.name);
        CWnd* control = Item(box.id);
        // Paste goes through the real clipboard, so the text may show up only after further
        // events. The check pumps events until the field matches, with 5000 as the limit.
        auto pasted = [&](const std::string& expected) {
            return ui_testing::PumpUntil([&] { return Text(box.id) == expected; }, 5000);
        };
        Type(box.id, box.text);
        ui_testing::PressKey(control, 'a', KS_CONTROL);
        ui_testing::PressKey(control, 'c', KS_CONTROL);
        ui_testing::PressKey(control, ui_testing::kKeyEnd, KS_CONTROL);
        // Ctrl+End drops the selection, so the copied text is added at the end rather than
        // replacing the whole.
        ui_testing::PressKey(control, 'v', KS_CONTROL);
        EXPECT_TRUE(pasted(box.text + box.text)) << "copy, then paste at the end: " << Text(box.id);

        ui_testing::PressKey(control, 'a', KS_CONTROL);
        // The cut takes the doubled text. The clipboard now holds text+text, so pasting it into
        // the empty box gives text+text again.
        ui_testing::PressKey(control, 'x', KS_CONTROL);
        EXPECT_EQ(Text(box.id), "") << "cut";
        ui_testing::PressKey(control, 'v', KS_CONTROL);
        EXPECT_TRUE(pasted(box.text + box.text)) << "paste of what was cut: " << Text(box.id);
    }
}

// Ctrl+Shift+A tells them apart: the plain edit takes it as "select none", the select-all
// edit as Ctrl+A.
TEST_F(SelectAllEditTest, OtherEditsKeepThePlainEditsKeys)
{
    const std::string text = "first line of the status\nsecond line";
    auto checkPlain = [&](CWnd* control) {
        // Wraps the existing control for as long as the lambda runs, only to read its selection.
        PlainEdit edit(control);
        ui_testing::PressKey(control, 'a', KS_CONTROL);
        EXPECT_EQ(SelectionOf(edit), (Selection{0, Length(text)}));
        // On a plain edit this collapses the selection. Equal ends are all that is checked, not
        // where the caret lands.
        ui_testing::PressKey(control, 'a', KS_CONTROL | KS_SHIFT);
        Selection after = SelectionOf(edit);
        EXPECT_EQ(after.start, after.end) << "the selection is dropped, not made whole";
        EXPECT_EQ(control->GetWindowText().str(), text);
    };
    OpenWindow();
    // The sent-request and header boxes are plain edits, and so is the viewer's body field below.
    for (int id : {IDC_EDIT_SENT, IDC_EDIT_HEAD}) {
        SCOPED_TRACE(id);
        Type(id, text);
        checkPlain(Item(id));
    }
    SCOPED_TRACE("viewer");
    // Format opens the viewer on m_responseBody, so setting the body here puts the text into its
    // field.
    dlg->m_responseBody = text;
    ASSERT_TRUE(WhileViewerIsUp(IDC_BUTTON_FORMAT, [&](CDialog* viewer) { checkPlain(viewer->GetDlgItem(IDC_EDIT_BODY)); }));
}

TEST_F(SelectAllEditTest, ADoubleClickInAPlainEditSelectsOneWord)
{
    std::string text;
    // Repeats 23 bytes 200 times, 4600 bytes in all. The longest word is five bytes long.
    for (int i = 0; i < 200; ++i) text += "alpha beta gamma delta ";
    OpenWindow();
    Type(IDC_EDIT_SENT, text);
    PlainEdit edit(Item(IDC_EDIT_SENT));
    ui_testing::DoubleClick(Item(IDC_EDIT_SENT));
    Selection s = SelectionOf(edit);
    EXPECT_GT(s.end, s.start);
    // Fewer than six selected bytes means a single word at most, whatever word the click landed
    // on.
    EXPECT_LT(s.end - s.start, 6) << "one word of " << s;
}
