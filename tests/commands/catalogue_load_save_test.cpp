// The catalogue at start and on Save, in the real window over a real command file.
#include "tests/commands/catalogue_fixture.h"
#include "tests/support/scoped_locale.h"

using testing_support::Hex;
using testing_support::ScopedLocale;

TEST_F(CatalogueTest, StartListsTheStoredNamesInTheFilesOrderInEitherChineseLocale)
{
    // Not in sorted order, so that a sorted list shows.
    const std::vector<StoredRow> rows = {
        {"zeta", "http://h/z", "z=1"},
        {"中文指令", "http://h/c", "q=1"},
        {"alpha", "http://h/a", ""},
        {"Beta", "http://h/b", "b=2"},
    };
    // Seeded once: both locale openings read the same file, and the last check confirms neither
    // wrote to it.
    SeedStore(rows);
    struct LocaleCase {
        const char* locale;
        const char* chineseNameHex;  // 中文指令 in the locale's character set
    };
    // The list returns names in the locale's character set, so the Chinese name's bytes differ per
    // locale and are given here in hex.
    for (const LocaleCase& c : {LocaleCase{"zh_CN.GBK", "D6D0CEC4D6B8C1EE"},
                                LocaleCase{"zh_CN.UTF-8", "E4B8ADE69687E68C87E4BBA4"}}) {
        SCOPED_TRACE(c.locale);
        ScopedLocale locale(c.locale);
        OpenWindow();
        std::vector<std::string> names = ListNames();
        ASSERT_EQ(names.size(), 4u);
        EXPECT_EQ(Hex(names[1]), c.chineseNameHex);
        // names[1] is reused so that order and the ASCII names are checked without spelling the
        // Chinese bytes a second time.
        EXPECT_EQ(names, (std::vector<std::string>{"zeta", names[1], "alpha", "Beta"}));
        // Commands is a std::map, so the dictionary compares by content only; the list above is
        // what must keep the file's order.
        EXPECT_EQ(Dictionary(), (Commands{
                                    {"zeta", {"http://h/z", "z=1"}}, {"中文指令", {"http://h/c", "q=1"}},
                                    {"alpha", {"http://h/a", ""}}, {"Beta", {"http://h/b", "b=2"}}}));

        Recall(1);
        // Read as UTF-8, the name box must show the same text under either locale.
        EXPECT_EQ(ui_testing::TextUtf8(Item(IDC_EDIT_NAME)), "中文指令") << "the person sees the name as stored";
        EXPECT_EQ(Text(IDC_EDIT_URL), "http://h/c");
        EXPECT_TRUE(boxes.empty());
        // Closing the window makes the next locale's OpenWindow build a fresh one that loads the
        // file again.
        dlg.reset();
    }
    EXPECT_EQ(StoredRows(), Rows(rows)) << "starting and recalling write nothing";
}

TEST_F(CatalogueTest, SaveWithoutANameSaysSoInTheLocalesCharacterSetAndChangesNothing)
{
    const std::vector<StoredRow> rows = {{"keep", "http://h/k", "k=1"}};
    SeedStore(rows);
    for (const char* localeName : {"zh_CN.GBK", "zh_CN.UTF-8"}) {
        SCOPED_TRACE(localeName);
        ScopedLocale locale(localeName);
        // Message boxes are collected across iterations, so they are cleared before each opening
        // so that only this one's box is counted.
        boxes.clear();
        OpenWindow();
        Fill("http://h/new", "n=1", "");
        Save();

        ASSERT_EQ(boxes.size(), 1u);
        // LocalText gives the expected message in the current locale's character set, which
        // differs between the two locales.
        EXPECT_EQ(boxes[0].text, LocalText("指令名为空"));
        EXPECT_EQ(boxes[0].caption, "catalogue_tests") << "the application's name";
        EXPECT_EQ(boxes[0].type, unsigned{MB_OK}) << "an OK button and no icon";
        EXPECT_EQ(ListNames(), std::vector<std::string>{"keep"});
        EXPECT_EQ(Dictionary(), (Commands{{"keep", {"http://h/k", "k=1"}}}));
        // The refused save leaves the typed boxes as they were.
        EXPECT_EQ(ShownBoxes(), (Boxes{"http://h/new", "n=1", ""}));
        dlg.reset();
    }
    EXPECT_EQ(StoredRows(), Rows(rows));
}

TEST_F(CatalogueTest, SaveOfANewNameAppendsItUnsortedAsACommandOfItsOwn)
{
    const std::vector<StoredRow> rows = {{"zulu", "http://h/z", "z=1"}, {"mike", "http://h/m", "m=1"}};
    SeedStore(rows);
    OpenWindow();
    // "ab" and "ABC" are new beside "abc": a name matches only whole and in the same case.
    const std::vector<StoredRow> saved = {
        {"abc", "http://h/abc", "a=1"},
        {"ab", "http://h/ab", "b=2"},
        {"ABC", "http://h/ABC", "c=3"},
    };
    // Expectations grow with each save and are checked after every step, so an insert out of order
    // or a lost row shows at the save that caused it.
    std::vector<std::string> expectedNames = {"zulu", "mike"};
    std::vector<StoredRow> expectedRows = rows;
    for (const StoredRow& row : saved) {
        SCOPED_TRACE(row.name);
        Fill(row.url, row.postData, row.name);
        Save();
        expectedNames.push_back(row.name);
        expectedRows.push_back(row);
        EXPECT_EQ(ListNames(), expectedNames);
        EXPECT_EQ(StoredRows(), Rows(expectedRows));
        EXPECT_EQ(ShownBoxes(), (Boxes{row.url, row.postData, row.name}));
    }
    EXPECT_EQ(Dictionary(), (Commands{
                                {"zulu", {"http://h/z", "z=1"}}, {"mike", {"http://h/m", "m=1"}}, {"abc", {"http://h/abc", "a=1"}},
                                {"ab", {"http://h/ab", "b=2"}}, {"ABC", {"http://h/ABC", "c=3"}}}));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CatalogueTest, SaveOfAnExistingNameUpdatesStoreAndDictionaryAndKeepsItsPlace)
{
    // The second row carries type "7" instead of the default "0".
    SeedStore({{"first", "http://h/1", "one=1"}, {"second", "http://h/2", "two=2", "7"}, {"third", "http://h/3", "three=3"}});
    OpenWindow();
    Fill("http://h/new", "n=1,2&m='x'", "second");
    Save();

    EXPECT_EQ(ListNames(), (std::vector<std::string>{"first", "second", "third"}));
    // The type stays "7": an update rewrites only URL and form data, in place, and the comma and
    // quotes in the form data come back unchanged.
    EXPECT_EQ(StoredRows(), Rows({{"first", "http://h/1", "one=1"},
                                  {"second", "http://h/new", "n=1,2&m='x'", "7"},
                                  {"third", "http://h/3", "three=3"}}));
    EXPECT_EQ(Dictionary(), (Commands{
                                {"first", {"http://h/1", "one=1"}}, {"second", {"http://h/new", "n=1,2&m='x'"}},
                                {"third", {"http://h/3", "three=3"}}}));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CatalogueTest, EmptyUrlAndFormDataAreStoredAsEmptyTextsAndRecalledEmpty)
{
    // An empty seed still creates the table, so Save inserts instead of failing.
    SeedStore({});
    OpenWindow();
    Fill("", "", "blank");
    Save();
    EXPECT_EQ(StoredRows(), Rows({{"blank", "", ""}}));

    // Other text goes into all three boxes first, so a recall that left a box untouched would
    // fail.
    Fill("http://h/other", "o=1", "other");
    Recall(0);
    EXPECT_EQ(ShownBoxes(), (Boxes{"", "", "blank"}));
}
