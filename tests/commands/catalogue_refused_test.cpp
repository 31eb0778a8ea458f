// A store that refuses writes: what the window shows stays what the file holds, silently.
#include <filesystem>
#include <fstream>
#include <functional>

#include "tests/commands/catalogue_fixture.h"

namespace fs = std::filesystem;

namespace {

struct Breakage {
    const char* what;
    std::function<void()> breakStore;
    std::function<void()> mendStore;
};

void PutAside() { fs::rename(testing_support::kStoreFile, "kept.db3"); }
void PutBack()
{
    fs::remove_all(testing_support::kStoreFile);
    fs::rename("kept.db3", testing_support::kStoreFile);
}

const Breakage kBreakages[] = {
    {"the file is a directory", [] { PutAside(); fs::create_directory(testing_support::kStoreFile); }, PutBack},
    {"the file is not a database",
     [] {
         PutAside();
         std::ofstream(testing_support::kStoreFile) << "this is no database, just some text that is long enough\n";
     },
     PutBack},
    {"the table is gone", [] { ASSERT_TRUE(testing_support::ExecSql("alter table cmd rename to kept")); },
     [] { ASSERT_TRUE(testing_support::ExecSql("alter table kept rename to cmd")); }},
};

}  // namespace

TEST_F(CatalogueTest, WithoutATableTheCatalogueStartsEmptyAndSaveChangesNothing)
{
    OpenWindow();
    EXPECT_TRUE(ListNames().empty());
    Fill("http://h/n", "n=1", "new");
    Save();
    EXPECT_TRUE(ListNames().empty());
    EXPECT_TRUE(Dictionary().empty());
    EXPECT_TRUE(boxes.empty()) << "nothing is said about a store that cannot be read or written";
}

TEST_F(CatalogueTest, RefusedWritesLeaveListAndDictionaryAsTheStoreHasThem)
{
    const std::vector<StoredRow> rows = {{"a", "http://h/a", "a=1"}, {"b", "http://h/b", "b=1"}};
    SeedStore(rows);
    const std::vector<std::string> names = {"a", "b"};
    const Commands dictionary = {{"a", {"http://h/a", "a=1"}}, {"b", {"http://h/b", "b=1"}}};
    for (const Breakage& breakage : kBreakages) {
        SCOPED_TRACE(breakage.what);
        OpenWindow();
        breakage.breakStore();

        Fill("http://h/changed", "c=1", "a");
        Save();
        EXPECT_EQ(Dictionary(), dictionary) << "a refused update";
        Fill("http://h/n", "n=1", "new");
        Save();
        EXPECT_EQ(ListNames(), names) << "a refused insert";
        EXPECT_EQ(Dictionary(), dictionary) << "a refused insert";
        Select(1);
        Delete();
        EXPECT_EQ(ListNames(), names) << "a refused delete";
        EXPECT_EQ(Dictionary(), dictionary) << "a refused delete";
        EXPECT_TRUE(boxes.empty());

        breakage.mendStore();
        EXPECT_EQ(StoredRows(), Rows(rows));
        dlg.reset();
    }
}
