// The text viewer as Format and Decode open it from the real window: its look, its keys, how
// it closes, its modality, and what it shows.
#include <atomic>

#include "tests/support/scoped_locale.h"
#include "tests/tools/viewer_fixture.h"

using testing_support::HttpReply;
using testing_support::LoopbackServer;
using testing_support::ScopedLocale;

// Checks the viewer's frame against its dialog template: window size equal to the template's
// client rect, one control, IDC_EDIT_BODY, at the template's first control rect, and no modal
// dialog left once WhileViewerIsUp returns.
TEST_F(ViewerTest, OpensModalAtTheTemplateSizeWithOneWrappingEditThatHasTheFocus)
{
    LoopbackServer server(HttpReply("a,b"));
    OpenWindow();
    FetchBody(server);
    ASSERT_TRUE(WhileViewerIsUp(IDC_BUTTON_FORMAT, [&](CDialog* viewer) {
        // Sizes are read only once the viewer reports a width above 1, so the comparisons below
        // run on a laid-out window.
        EXPECT_TRUE(ui_testing::PumpUntil([&] { return ui_testing::InspectWindow(viewer).width > 1; }));
        ui_testing::WindowFacts window = ui_testing::InspectWindow(viewer);
        EXPECT_EQ(window.title, "Dialog");
        EXPECT_TRUE(window.modal);
        EXPECT_FALSE(window.resizable);
        ui_testing::PixelRect client = ui_testing::TemplateClientRect(viewer);
        EXPECT_EQ(window.width, client.width);
        EXPECT_EQ(window.height, client.height);

        std::vector<ui_testing::ControlFacts> controls = ui_testing::ListControls(viewer);
        ASSERT_EQ(controls.size(), 1u);
        EXPECT_EQ(controls[0].id, IDC_EDIT_BODY);
        ui_testing::PixelRect placed = ui_testing::TemplateRect(viewer, 0);
        EXPECT_EQ(controls[0].x, placed.x);
        EXPECT_EQ(controls[0].y, placed.y);
        EXPECT_EQ(controls[0].width, placed.width);
        EXPECT_EQ(controls[0].height, placed.height);

        ui_testing::WidgetFacts edit = ui_testing::Inspect(viewer->GetDlgItem(IDC_EDIT_BODY));
        EXPECT_EQ(edit.typeName, "GtkTextView");
        EXPECT_TRUE(edit.wraps);
        EXPECT_TRUE(edit.verticalScroll);
        EXPECT_TRUE(edit.editable);
        EXPECT_TRUE(edit.focused);
    }));
    EXPECT_EQ(ui_testing::TopModalDialog(), nullptr);
}

TEST_F(ViewerTest, EnterAddsALineBreakAndLeavesTheViewerOpen)
{
    LoopbackServer server(HttpReply("ab"));
    OpenWindow();
    FetchBody(server);
    ASSERT_TRUE(WhileViewerIsUp(IDC_BUTTON_FORMAT, [&](CDialog* viewer) {
        CWnd* edit = viewer->GetDlgItem(IDC_EDIT_BODY);
        // Format adds no break to "ab", which has no comma or bracket, so Ctrl+End puts the caret
        // behind "b" and Return appends a lone "\n"; the viewer must stay modal, so Return may not
        // close it.
        ui_testing::PressKey(edit, ui_testing::kKeyEnd, KS_CONTROL);
        ui_testing::PressKey(edit, ui_testing::kKeyReturn);
        EXPECT_EQ(edit->GetWindowText(), "ab\n");
        EXPECT_TRUE(viewer->IsModalRunning());
        EXPECT_EQ(ui_testing::TopModalDialog(), viewer);
    }));
}

// Both ways out cancel: the creator goes on, and what was typed is gone the next time.
TEST_F(ViewerTest, EscAndTheCloseBoxCloseItAndTheTypingIsLost)
{
    struct Case {
        const char* how;
        void (*close)(CDialog*);
    };
    const Case cases[] = {
        {"Esc", [](CDialog* v) { ui_testing::PressKey(v->GetDlgItem(IDC_EDIT_BODY), ui_testing::kKeyEscape); }},
        {"close box", [](CDialog* v) { ui_testing::CloseWindow(v); }},
    };
    LoopbackServer server(HttpReply("x,y"));
    OpenWindow();
    FetchBody(server);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        bool closed = false;
        // Every pass opens a new viewer over the same stored body, so the second pass also checks
        // that the first left nothing behind.
        EXPECT_TRUE(WhileViewerIsUp(IDC_BUTTON_FORMAT, [&](CDialog* viewer) {
            ui_testing::TypeText(viewer->GetDlgItem(IDC_EDIT_BODY), "typed");
            c.close(viewer);
            closed = !viewer->IsModalRunning();
        }));
        EXPECT_TRUE(closed);
        EXPECT_EQ(ui_testing::TopModalDialog(), nullptr) << "the click returned with the viewer gone";
        // Reopening shows "x,y" with one CR LF behind the comma, since 'x' is no closing bracket,
        // and without "typed": what was typed reaches neither the next viewer nor m_responseBody.
        EXPECT_EQ(ViewerText(IDC_BUTTON_FORMAT), "x,\r\ny");
        EXPECT_EQ(dlg->m_responseBody, "x,y");
    }
}

TEST_F(ViewerTest, TheMainWindowTakesNoInputWhileTheViewerIsUp)
{
    LoopbackServer server(HttpReply("body"));
    OpenWindow();
    FetchBody(server);
    const std::string url = Text(IDC_EDIT_URL);
    ASSERT_TRUE(WhileViewerIsUp(IDC_BUTTON_FORMAT, [&](CDialog*) {
        ui_testing::Click(Item(IDC_BUTTON_RUN));
        ui_testing::PressKey(Item(IDC_EDIT_URL), 'q');
        ui_testing::PumpEvents(300);  // a fixed wait: no connection may arrive in it
    }));
    // The one connection is FetchBody's: the click on Run made while the viewer was up opened
    // none, and the 'q' never reached the URL field.
    EXPECT_EQ(server.connectionCount(), 1u) << "the click on Run sent nothing";
    EXPECT_EQ(Text(IDC_EDIT_URL), url);

    // The same click after the viewer has closed must open a second connection, so the silence
    // above came from the modal viewer and not from the button.
    ui_testing::Click(Item(IDC_BUTTON_RUN));
    EXPECT_TRUE(server.waitForConnections(2)) << "with the viewer closed, the same click sends";
}

TEST_F(ViewerTest, AnEmptyBodyOpensAnEmptyViewer)
{
    // No fetch runs, so the stored body is empty: InsertLineBreaks counts no breaks and returns at
    // once, and both viewers open empty.
    OpenWindow();
    ASSERT_TRUE(dlg->m_responseBody.IsEmpty());
    EXPECT_EQ(ViewerText(IDC_BUTTON_FORMAT), "");
    EXPECT_EQ(ViewerText(IDC_BUTTON_DECODE), "");
}

TEST_F(ViewerTest, FormatAndDecodeShowTheSameTextEachTimeAndKeepTheBody)
{
    const std::string body = R"({"a":[1,2],"b":"%41%2C"})";
    struct Case {
        int button;
        std::string shown;
    };
    // Format puts CR LF behind '{', LF CR behind '[', CR LF behind "1," and an empty line behind
    // "],"; Decode inserts the same breaks first and decodes afterwards, so %41%2C becomes "A,"
    // and that decoded comma gets no break.
    const Case cases[] = {
        {IDC_BUTTON_FORMAT, "{\r\n\"a\":[\n\r1,\r\n2],\r\n\r\n\"b\":\"%41%2C\"}"},
        {IDC_BUTTON_DECODE, "{\r\n\"a\":[\n\r1,\r\n2],\r\n\r\n\"b\":\"A,\"}"},
    };
    LoopbackServer server(HttpReply(body));
    OpenWindow();
    FetchBody(server);
    for (const Case& c : cases) {
        // Each button is pressed twice: the second viewer must show the same text, so a press
        // leaves m_responseBody unchanged.
        for (int press = 1; press <= 2; ++press) {
            SCOPED_TRACE("button " + std::to_string(c.button) + ", press " + std::to_string(press));
            EXPECT_EQ(ViewerText(c.button), c.shown);
            EXPECT_EQ(dlg->m_responseBody.str(), body);
        }
    }
}

// The browser shows a page it loaded itself; Format and Decode put the stored body back into
// it before the viewer opens.
TEST_F(ViewerTest, BothWriteTheStoredBodyIntoThePageBeforeTheViewerOpens)
{
    // The counter makes every reply differ, so a new load shows up as a change of m_responseBody.
    std::atomic<int> replies{0};
    LoopbackServer server([&](const std::string&) {
        return HttpReply("<a id=\"next\" href=\"/next\">next</a><p>reply " + std::to_string(++replies) + "</p>");
    });
    OpenWindow();
    CWnd* browser = Item(IDC_EXPLORER);
    auto pageBody = [&] { return ui_testing::RunPageScript(browser, "document.body.innerHTML"); };
    Type(IDC_EDIT_URL, server.url("/first"));
    ui_testing::Click(Item(IDC_BUTTON_RUN));
    ASSERT_TRUE(ui_testing::PumpUntil([&] { return ui_testing::PageUri(browser) == server.url("/first") && ui_testing::PageLoaded(browser); }));
    for (int button : {IDC_BUTTON_FORMAT, IDC_BUTTON_DECODE}) {
        SCOPED_TRACE(button);
        const std::string storedBefore = dlg->m_responseBody.str();
        // The old document carries a mark, so that its "loaded" is not taken for the new page's.
        ui_testing::RunPageScript(browser, "window.oldPage = true; document.getElementById('next').click()");
        // Besides a new stored body and a loaded page without the old mark, the page must differ
        // from the stored body, so that equality inside the viewer can come only from Format or
        // Decode writing it in.
        ASSERT_TRUE(ui_testing::PumpUntil([&] {
            return dlg->m_responseBody.str() != storedBefore && ui_testing::PageLoaded(browser) &&
                   ui_testing::RunPageScript(browser, "String(window.oldPage === undefined)") == "true" &&
                   pageBody().find("next") != std::string::npos && pageBody() != dlg->m_responseBody.str();
        })) << "the browser shows its own copy of the page: " << pageBody();
        std::string stored = dlg->m_responseBody.str();
        // Checked while the viewer is still up: the page must already hold the stored body when
        // the modal loop runs.
        EXPECT_TRUE(WhileViewerIsUp(button, [&](CDialog*) { EXPECT_EQ(pageBody(), stored); }));
    }
}

TEST_F(ViewerTest, DecodeShowsUtf8AndEscapedTextInTheLocaleCharacterSet)
{
    // Under GBK the scan pairs AD with the comma behind it, so that comma gets no line break.
    const std::string body = "%E4%B8%AD,\xE4\xB8\xAD,x";
    struct Case {
        const char* locale;
        std::string shown;
    };
    // Breaks go in before decoding, so the comma behind the escaped form follows ASCII hex digits
    // and breaks under both locales, while the raw bytes are scanned with the locale's lead-byte
    // table.
    const Case cases[] = {
        {"zh_CN.GBK", "\xD6\xD0,\r\n\xD6\xD0,x"},
        {"zh_CN.UTF-8", "\xE4\xB8\xAD,\r\n\xE4\xB8\xAD,\r\nx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        ScopedLocale locale(c.locale);
        LoopbackServer server(HttpReply(body, "text/plain"));
        OpenWindow();
        FetchBody(server);
        EXPECT_EQ(ViewerText(IDC_BUTTON_DECODE), c.shown);
        EXPECT_EQ(dlg->m_responseBody.str(), body);
        // The window is destroyed while this pass's locale is still set; the next pass opens its
        // own.
        dlg.reset();
    }
}

// A line far longer than any the field can lay out at once still reads back, and copies,
// exactly as it was given.
TEST_F(ViewerTest, AVeryLongUnbrokenLineReadsBackAndCopiesUnchanged)
{
    std::string body;
    // The letters a to z repeat until the body holds 50,000 bytes, with no blank to wrap at; "
    // tail" adds the only blank.
    for (int i = 0; body.size() < 50'000; ++i) body += static_cast<char>('a' + i % 26);
    body += " tail";
    OpenWindow();
    // Set directly, without a fetch, so the whole body is this single 50,005-byte line.
    dlg->m_responseBody = body;
    ASSERT_TRUE(WhileViewerIsUp(IDC_BUTTON_FORMAT, [&](CDialog* viewer) {
        CWnd* edit = viewer->GetDlgItem(IDC_EDIT_BODY);
        EXPECT_EQ(edit->GetWindowText().str(), body);
        ui_testing::WidgetFacts facts = ui_testing::Inspect(edit);
        // The field may not grow past its template width: the text wraps inside it instead of
        // widening it.
        EXPECT_LE(facts.width, ui_testing::TemplateRect(viewer, 0).width) << "wrapped, not widened";
        // Ctrl+A and then Ctrl+C put the whole text on the clipboard before the viewer closes.
        ui_testing::PressKey(edit, 'a', KS_CONTROL);
        ui_testing::PressKey(edit, 'c', KS_CONTROL);
    }));
    CWnd* name = Item(IDC_EDIT_NAME);
    ui_testing::PressKey(name, 'v', KS_CONTROL);
    // The paste may land after the key press returns, so the name field is polled for up to 5000
    // ms.
    EXPECT_TRUE(ui_testing::PumpUntil([&] { return !name->GetWindowText().IsEmpty(); }, 5000));
    EXPECT_EQ(name->GetWindowText().str(), body);
}

// Lines too long to lay out at once are shown in pieces; text and selection offsets stay
// those of the text as set, whatever the line holds.
TEST_F(ViewerTest, LongLinesKeepTheirTextAndOffsetsInAMultiLineEdit)
{
    // Appends whole pieces until the text holds at least `bytes` bytes, so it can overshoot by
    // less than one piece.
    auto repeat = [](const std::string& piece, size_t bytes) {
        std::string text;
        while (text.size() < bytes) text += piece;
        return text;
    };
    // Where the character with this index starts in UTF-8 text.
    auto byteOf = [](const std::string& utf8, int index) {
        size_t at = 0;
        // seen starts at -1, so the first non-continuation byte makes it 0; for "中a" and index 1
        // the loop stops at byte 3, and an index past the last character gives the text's size.
        for (int seen = -1; at < utf8.size(); ++at) {
            if ((static_cast<unsigned char>(utf8[at]) & 0xC0) != 0x80 && ++seen == index) break;
        }
        return at;
    };
    const std::pair<const char*, std::string> cases[] = {
        {"letters", repeat("abcdefghijklmnopqrstuvwxyz", 60'000)},
        {"Chinese", repeat("中文字符", 150'000)},
        {"blanks", repeat("word ", 60'000)},
        {"CR LF between long lines", repeat(repeat("xy", 20'000) + "\r\n", 100'000)},
    };
    ScopedLocale locale("zh_CN.UTF-8");
    OpenWindow();
    CWnd* form = Item(IDC_EDIT_POSTDATA);
    CEdit& edit = dlg->m_postDataEdit;
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        form->SetWindowText(text.c_str());
        // Compared with == instead of EXPECT_EQ, so that a mismatch prints only the read-back
        // length and not texts of up to 150,000 bytes.
        EXPECT_TRUE(form->GetWindowText().str() == text) << "read back " << form->GetWindowText().GetLength() << " bytes";
        const int at = 30'001;  // behind the first few pieces
        // Index 30,001 counts characters: in the Chinese text, at three bytes a character, it
        // starts at byte 90,003, and in the CR LF case it lies inside the first 40,000-byte line.
        edit.SetSel(at, at + 3);
        int start = 0, end = 0;
        edit.GetSel(start, end);
        EXPECT_EQ(start, at);
        EXPECT_EQ(end, at + 3);
        edit.ReplaceSel("|");
        std::string expected = text;
        // The expected text replaces the three selected characters, located in bytes through
        // byteOf, by "|".
        expected.replace(byteOf(text, at), byteOf(text, at + 3) - byteOf(text, at), "|");
        EXPECT_TRUE(form->GetWindowText().str() == expected);
    }
}
