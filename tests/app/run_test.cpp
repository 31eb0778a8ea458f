// Run and Reset in the real window against a loopback server: what went out on the wire is
// what the sending-status box shows.
#include "platform/text/codepage.h"
#include "tests/app/main_window_fixture.h"
#include "tests/support/loopback_server.h"
#include "tests/support/scoped_locale.h"

using testing_support::HttpReply;
using testing_support::LoopbackServer;
using testing_support::ScopedLocale;

namespace {

// The reply body; the tests compare the window's stored response body with it character for
// character.
const std::string kBody = "<p id='greeting'>hello from the loopback server</p>";

// Keeps the status line and headers with the blank line that ends them: find gives the index of
// the first CRLFCRLF and adding 4 takes it in, so for "HTTP/1.0 200 OK\r\n\r\nbody" the result is
// the first 19 bytes.
std::string HeadOf(const testing_support::Reply& reply) { return reply.bytes.substr(0, reply.bytes.find("\r\n\r\n") + 4); }

}  // namespace

TEST_F(MainWindowTest, RunWithFormDataClickedSendsOnePostAndShowsWhatWentOut)
{
    LoopbackServer server(HttpReply(kBody));
    OpenWindow();
    Type(IDC_EDIT_URL, server.url("/submit"));
    Type(IDC_EDIT_POSTDATA, "k1=v1&k2=v2");
    ui_testing::Click(Item(IDC_BUTTON_RUN));

    // Waiting for the connection first means the request has reached the server before its bytes
    // and the window's boxes are compared.
    ASSERT_TRUE(server.waitForConnections(1));
    std::vector<std::string> received = server.requests();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(testing_support::RequestLine(received[0]), "POST /submit HTTP/1.0");
    // Compared as whole strings, so any byte the window adds or drops in the sending box fails the
    // test.
    EXPECT_EQ(Text(IDC_EDIT_SENT), received[0]) << "the box shows exactly the bytes the server received";
    EXPECT_EQ(Text(IDC_EDIT_HEAD), HeadOf(HttpReply(kBody)));
    EXPECT_EQ(dlg->m_responseBody, kBody.c_str());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MainWindowTest, FormDataOfBlanksOnlyIsStillAPost)
{
    LoopbackServer server(HttpReply(kBody));
    OpenWindow();
    Type(IDC_EDIT_URL, server.url("/blank"));
    // Three spaces are not trimmed away: the request must say a length of 3 and end with those
    // three spaces.
    Type(IDC_EDIT_POSTDATA, "   ");
    // A command message with the button's id takes the same path as a click, without a GTK event.
    dlg->SendMessage(WM_COMMAND, IDC_BUTTON_RUN);
    ASSERT_TRUE(server.waitForConnections(1));
    std::string request = server.requests()[0];
    EXPECT_EQ(testing_support::RequestLine(request), "POST /blank HTTP/1.0");
    EXPECT_NE(request.find("Content-Length: 3\r\n"), std::string::npos);
    EXPECT_EQ(request.substr(request.size() - 3), "   ");
}

TEST_F(MainWindowTest, ReturnInTheUrlBoxRuns)
{
    LoopbackServer server(HttpReply(kBody));
    OpenWindow();
    Type(IDC_EDIT_URL, server.url("/by-return"));
    Type(IDC_EDIT_POSTDATA, "a=1");
    // Return in the URL box must start the same POST as the Run button.
    ui_testing::PressKey(Item(IDC_EDIT_URL), ui_testing::kKeyReturn);
    ASSERT_TRUE(server.waitForConnections(1));
    EXPECT_EQ(testing_support::RequestLine(server.requests()[0]), "POST /by-return HTTP/1.0");
    EXPECT_EQ(Text(IDC_EDIT_SENT), server.requests()[0]);
}

TEST_F(MainWindowTest, AFailedPostSaysSoOnceAndLeavesTheFormDataInTheSendingBox)
{
    OpenWindow();
    // A port nobody listens on: bind one, learn its number, and close it again.
    uint16_t deadPort;
    {
        // Binding a listener yields a free port; leaving the block closes it, so a connection to
        // that port is refused.
        LoopbackServer probe(HttpReply(""));
        deadPort = probe.port();
    }
    Type(IDC_EDIT_URL, "http://127.0.0.1:" + std::to_string(deadPort) + "/");
    Type(IDC_EDIT_POSTDATA, "k=v");
    // Stale head and body are put in first so the test can see a failed run clear them.
    Type(IDC_EDIT_HEAD, "stale head");
    dlg->m_responseBody = "stale body";
    ui_testing::Click(Item(IDC_BUTTON_RUN));

    // Checked right after the click with no pumping, so the failure must be reported before Click
    // returns, exactly once.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, LocalText("获取失败\n连接被拒绝：127.0.0.1:" + std::to_string(deadPort)));
    EXPECT_EQ(boxes[0].caption, "");
    EXPECT_EQ(boxes[0].type, MB_OK);
    // After the failure the sending box holds only the form data, not a request.
    EXPECT_EQ(Text(IDC_EDIT_SENT), "k=v");
    EXPECT_EQ(Text(IDC_EDIT_HEAD), "");
    EXPECT_TRUE(dlg->m_responseBody.IsEmpty());
}

TEST_F(MainWindowTest, ResetEmptiesFourBoxesAndPutsBackTheLastPulledName)
{
    LoopbackServer server(HttpReply(kBody));
    OpenWindow();
    Type(IDC_EDIT_URL, server.url("/"));
    Type(IDC_EDIT_POSTDATA, "x=1");
    Type(IDC_EDIT_NAME, "pulled name");
    ui_testing::Click(Item(IDC_BUTTON_RUN));  // pulls the name with everything else
    ASSERT_TRUE(server.waitForConnections(1));
    // Typed after the run, so Reset has to restore the name from the run, not keep the latest
    // text.
    Type(IDC_EDIT_NAME, "typed since");

    ui_testing::Click(Item(IDC_BUTTON_RESET));
    for (int id : {IDC_EDIT_URL, IDC_EDIT_POSTDATA, IDC_EDIT_SENT, IDC_EDIT_HEAD}) EXPECT_EQ(Text(id), "") << id;
    EXPECT_EQ(Text(IDC_EDIT_NAME), "pulled name");
    EXPECT_EQ(dlg->m_responseBody, kBody.c_str()) << "the body of the last request stays for Format and Decode";
}

// Text typed into the window reaches the wire in the locale's character set and shows back
// unchanged, whichever of the two Chinese locales the program runs in.
TEST_F(MainWindowTest, ChineseTextRoundTripsThroughTheWindowInTheLocaleCharacterSet)
{
    // Each locale gets its own server and window; the window is destroyed at the end of the pass
    // while that locale is still set.
    for (const char* localeName : {"zh_CN.GBK", "zh_CN.UTF-8"}) {
        SCOPED_TRACE(localeName);
        ScopedLocale locale(localeName);
        LoopbackServer server(HttpReply("<p>ok</p>"));
        OpenWindow();
        const std::string path = "/查询?名=中文";
        const std::string form = "q=你好&w=世界";
        ui_testing::SetTextUtf8(Item(IDC_EDIT_URL), server.url(path));
        ui_testing::SetTextUtf8(Item(IDC_EDIT_POSTDATA), form);
        ui_testing::Click(Item(IDC_BUTTON_RUN));
        ASSERT_TRUE(server.waitForConnections(1));
        std::string request = server.requests()[0];
        // The wire is expected to carry the text in the active code page, not the UTF-8 used to
        // type it.
        std::string localPath = ConvertCodePage(CP_UTF8, CP_ACP, path);
        std::string localForm = ConvertCodePage(CP_UTF8, CP_ACP, form);
        EXPECT_EQ(testing_support::RequestLine(request), "POST " + localPath + " HTTP/1.0");
        EXPECT_EQ(request.substr(request.size() - localForm.size()), localForm);
        // The boxes must give back the original UTF-8 text unchanged.
        EXPECT_EQ(ui_testing::TextUtf8(Item(IDC_EDIT_URL)), server.url(path));
        EXPECT_EQ(ui_testing::TextUtf8(Item(IDC_EDIT_POSTDATA)), form);
        dlg.reset();
    }
}
