// Names the store holds in bytes that the locale cannot show: the list shows them changed,
// and recall, Save and Delete still reach their own rows.
#include "tests/commands/catalogue_fixture.h"
#include "tests/support/scoped_locale.h"

using testing_support::Hex;
using testing_support::ScopedLocale;

namespace {

struct OddName {
    const char* what;
    std::string bytes;  // as cmdname holds them
};

const OddName kOddNames[] = {
    {"an emoji", "a\xF0\x9F\x98\x80"},
    {"invalid UTF-8", "b\xFF\xFE"},
    {"another emoji, shown like the first", "a\xF0\x9F\x98\x81"},
};
constexpr int kOddCount = 3;

}  // namespace

class NamesTheLocaleCannotShow : public CatalogueTest {
protected:
    // The list shows "plain", then the odd names in their order.
    void OpenOverOddNames()
    {
        rows = {{"plain", "http://h/plain", "p=1"}};
        for (int i = 0; i < kOddCount; ++i) {
            const std::string n = std::to_string(i);
            rows.push_back({kOddNames[i].bytes, "http://h/odd" + n + "?x=1,2", "n=" + n + ",m\n"});
        }
        SeedStore(rows);
        ASSERT_EQ(StoredRows(), Rows(rows)) << "the file holds the names' bytes unchanged";
        OpenWindow();
        shown = ListNames();
        ASSERT_EQ(shown.size(), rows.size());
        for (int i = 0; i < kOddCount; ++i)
            ASSERT_NE(ConvertCodePage(CP_ACP, CP_UTF8, shown[i + 1]), kOddNames[i].bytes) << kOddNames[i].what << ": the list shows it changed";
        ASSERT_EQ(shown[1], shown[3]) << "the two emoji names look alike";
    }

    static void DeleteBehindTheWindowsBack(const std::string& name)
    {
        ASSERT_TRUE(testing_support::ExecSql("delete from cmd where hex(cmdname) = '" + Hex(name) + "'"));
    }

    ScopedLocale locale{"zh_CN.GBK"};
    std::vector<StoredRow> rows;
    std::vector<std::string> shown;
};

TEST_F(NamesTheLocaleCannotShow, RecallAndSaveReachTheRowOfTheEntryRecalled)
{
    OpenOverOddNames();
    for (int i = 0; i < kOddCount; ++i) {
        SCOPED_TRACE(kOddNames[i].what);
        const int entry = i + 1;
        Fill("http://h/typed", "typed=1", "typed");
        Recall(entry);
        EXPECT_EQ(ShownBoxes(), (Boxes{rows[entry].url, rows[entry].postData, shown[entry]}));

        // Save with the name as recalled: the update reaches this row and no other.
        const std::string n = std::to_string(i);
        Type(IDC_EDIT_URL, "http://h/saved" + n);
        Type(IDC_EDIT_POSTDATA, "s=" + n);
        Save();
        rows[entry].url = "http://h/saved" + n;
        rows[entry].postData = "s=" + n;
        EXPECT_EQ(StoredRows(), Rows(rows));
        EXPECT_EQ(ListNames(), shown);
        EXPECT_EQ(Dictionary()[kOddNames[i].bytes], (Request{rows[entry].url, rows[entry].postData}));
    }
    // A name typed by the person is converted from the locale as ever.
    Fill("http://h/new", "", LocalText("新指令"));
    Save();
    rows.push_back({"新指令", "http://h/new", ""});
    EXPECT_EQ(StoredRows(), Rows(rows));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(NamesTheLocaleCannotShow, DeleteRemovesTheRowOfTheEntrySelected)
{
    OpenOverOddNames();
    // The last odd name first, so that its look-alike is still listed before it.
    for (int i = kOddCount - 1; i >= 0; --i) {
        SCOPED_TRACE(kOddNames[i].what);
        Select(i + 1);
        Delete();
        rows.erase(rows.begin() + i + 1);
        shown.erase(shown.begin() + i + 1);
        EXPECT_EQ(StoredRows(), Rows(rows));
        EXPECT_EQ(ListNames(), shown);
        EXPECT_EQ(Dictionary().count(kOddNames[i].bytes), 0u);
    }
    EXPECT_EQ(StoredRows(), Rows({{"plain", "http://h/plain", "p=1"}}));
}

TEST_F(NamesTheLocaleCannotShow, SaveAfterTheRowWasDeletedBehindTheWindowsBackPutsItBack)
{
    OpenOverOddNames();
    std::vector<StoredRow> expected = {rows[0]};
    for (int i = 0; i < kOddCount; ++i) {
        SCOPED_TRACE(kOddNames[i].what);
        Recall(i + 1);
        DeleteBehindTheWindowsBack(kOddNames[i].bytes);
        const std::string n = std::to_string(i);
        Type(IDC_EDIT_URL, "http://h/back" + n + "?a=1,2");
        Save();
        expected.push_back({kOddNames[i].bytes, "http://h/back" + n + "?a=1,2", rows[i + 1].postData});
    }
    EXPECT_EQ(StoredRows(), Rows(expected)) << "each row put back once, under the bytes it had";
    EXPECT_EQ(ListNames(), shown) << "the list already showed the names";
    EXPECT_TRUE(boxes.empty());

    // The next start lists them again and recalls what was saved.
    dlg.reset();
    OpenWindow();
    EXPECT_EQ(ListNames(), shown);
    for (int i = 0; i < kOddCount; ++i) {
        SCOPED_TRACE(kOddNames[i].what);
        Recall(i + 1);
        EXPECT_EQ(ShownBoxes(), (Boxes{expected[i + 1].url, expected[i + 1].postData, shown[i + 1]}));
    }
}
