// Recall by double-click and Delete, in the real window over a real command file.
#include "tests/commands/catalogue_fixture.h"
#include "tests/support/loopback_server.h"

using testing_support::HttpReply;
using testing_support::LoopbackServer;

namespace {

// The name serves as the command's name, its list entry and the trace label.
struct RecallCase {
    const char* name;
    std::string url, postData;
};

// URLs and form data that a join at a comma, or a split at one, would change.
std::vector<RecallCase> RecallCases(const std::string& base)
{
    // Each URL is built on the given base, so rows loaded from the file can point at a live server
    // that counts connections.
    return {
        {"plain", base + "p", "k=v&w=1"},
        {"commas in the form data", base + "f", "a=1,2,3&b=[4,5]"},
        {"commas in the URL", base + "echo?list=1,2,3", "k=v"},
        {"comma in the URL, no form data", base + "echo?list=1,2", ""},
        {"URL ending in a comma", base + "e,", ",starts=with,comma"},
        {"line breaks in the form data", base + "l", "a=1\nb=2,3\r\nc=4\n"},
        {"no form data", base + "g", ""},
        {"form data only", "", "only=1"},
        {"nothing at all", "", ""},
    };
}

}  // namespace

TEST_F(CatalogueTest, DoubleClickRecallsTheLoadedUrlAndFormDataExactlyWithoutSending)
{
    // The server answers any request but records connections, so any send caused by a recall shows
    // in its count.
    LoopbackServer server(HttpReply("<p>never asked for</p>"));
    const std::vector<RecallCase> cases = RecallCases(server.url("/"));
    std::vector<StoredRow> rows;
    // Rows are seeded in case order, and the list keeps the file's order, so list row i is case i.
    for (const RecallCase& c : cases) rows.push_back({c.name, c.url, c.postData});
    SeedStore(rows);
    OpenWindow();
    // A snapshot taken after loading: recall must leave the dictionary exactly as it was.
    const auto dictionaryAtStart = Dictionary();

    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        // Different text goes into all three boxes before each recall, so a box the recall did not
        // write would keep it and fail.
        Fill("http://h/typed", "typed=1", "typed");
        Recall(static_cast<int>(i));
        EXPECT_EQ(ShownBoxes(), (Boxes{cases[i].url, cases[i].postData, cases[i].name}));
        // Recall also sets the dialog's command name, not only the name box.
        EXPECT_EQ(dlg->m_commandName, cases[i].name);
    }
    ui_testing::PumpEvents(300);  // time for a request that should not come
    EXPECT_EQ(server.connectionCount(), 0u) << "recall only fills the boxes";
    EXPECT_TRUE(dlg->m_sentText.IsEmpty());
    EXPECT_EQ(Dictionary(), dictionaryAtStart);
    EXPECT_EQ(StoredRows(), Rows(rows));
}

// The same cases, this time written by the program's own Save instead of seeded by the test.
TEST_F(CatalogueTest, DoubleClickRecallsTheSavedUrlAndFormDataExactlyAndTheFileHoldsThemApart)
{
    const std::vector<RecallCase> cases = RecallCases("http://h/");
    SeedStore({});
    OpenWindow();
    std::vector<StoredRow> rows;
    for (const RecallCase& c : cases) {
        Fill(c.url, c.postData, c.name);
        Save();
        rows.push_back({c.name, c.url, c.postData});
    }
    // Saved again under a listed name: the update path keeps them apart as well.
    Fill("http://h/u?a=1,2", "x,y\n", cases[0].name);
    Save();
    // Only the first row changes; its place in the file and in the list stays the same.
    rows[0] = {cases[0].name, "http://h/u?a=1,2", "x,y\n"};
    ASSERT_EQ(StoredRows(), Rows(rows));

    // New names are appended on save, so list row i is again row i of the file.
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        Fill("http://h/typed", "typed=1", "typed");
        Recall(static_cast<int>(i));
        EXPECT_EQ(ShownBoxes(), (Boxes{rows[i].url, rows[i].postData, rows[i].name}));
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CatalogueTest, DeleteRemovesTheSelectedCommandEverywhereAndLeavesTheBoxes)
{
    SeedStore({{"a", "http://h/a", "a=1"}, {"b", "http://h/b", "b=1"}, {"c", "http://h/c", "c=1"}});
    OpenWindow();
    // The name box holds "b", but Delete works on the list selection, and the boxes stay as typed.
    Fill("http://h/typed", "typed=1", "b");
    Select(1);
    Delete();

    EXPECT_EQ(ListNames(), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(Dictionary(), (Commands{{"a", {"http://h/a", "a=1"}}, {"c", {"http://h/c", "c=1"}}}));
    EXPECT_EQ(StoredRows(), Rows({{"a", "http://h/a", "a=1"}, {"c", "http://h/c", "c=1"}}));
    EXPECT_EQ(ShownBoxes(), (Boxes{"http://h/typed", "typed=1", "b"}));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CatalogueTest, WithNothingSelectedDeleteAndDoubleClickDoNothing)
{
    const std::vector<StoredRow> rows = {{"a", "http://h/a", "a=1"}, {"b", "http://h/b", "b=1"}};
    SeedStore(rows);
    OpenWindow();
    Fill("http://h/typed", "typed=1", "typed");
    // Just after opening, the list has no selection, which is the case under test.
    ASSERT_EQ(dlg->m_commandList.GetCurSel(), LB_ERR);
    const auto dictionaryAtStart = Dictionary();

    Delete();
    // A double-click that hit no entry, as the list reports it.
    dlg->SendMessage(WM_COMMAND, (uintptr_t{LBN_DBLCLK} << 16) | IDC_LIST_COMMANDS);

    EXPECT_EQ(ListNames(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Dictionary(), dictionaryAtStart);
    EXPECT_EQ(StoredRows(), Rows(rows));
    EXPECT_EQ(ShownBoxes(), (Boxes{"http://h/typed", "typed=1", "typed"}));

    // After a delete the list has no selection either: a second click on Delete removes nothing more.
    Select(0);
    Delete();
    EXPECT_EQ(dlg->m_commandList.GetCurSel(), LB_ERR);
    Delete();
    // Only "a" has gone, so the second Delete, with nothing selected, removed nothing.
    EXPECT_EQ(ListNames(), std::vector<std::string>{"b"});
    EXPECT_EQ(StoredRows(), Rows({rows[1]}));
}

TEST_F(CatalogueTest, SavingADeletedNameAgainAppendsANewCommandAtTheEnd)
{
    SeedStore({{"a", "http://h/a", "a=1"}, {"b", "http://h/b", "b=1"}, {"c", "http://h/c", "c=1"}});
    OpenWindow();
    Select(0);
    Delete();
    Fill("http://h/again", "x=1", "a");
    Save();

    // The deleted name comes back as a new last entry, not at its old place.
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"b", "c", "a"}));
    EXPECT_EQ(StoredRows(), Rows({{"b", "http://h/b", "b=1"}, {"c", "http://h/c", "c=1"}, {"a", "http://h/again", "x=1"}}));
    EXPECT_EQ(Dictionary()["a"], (Request{"http://h/again", "x=1"}));
}
