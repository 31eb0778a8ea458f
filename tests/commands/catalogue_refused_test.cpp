// A store that refuses writes: each refusal says why, and what the window shows stays what
// the file holds.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include <sqlite3.h>

#include "tests/commands/catalogue_fixture.h"
#include "tests/support/scoped_locale.h"

namespace fs = std::filesystem;
using testing_support::ScopedLocale;

namespace {

// The store is moved aside so that something else can take its name; PutBack removes whatever
// stands there, file or directory, and moves the store back.
void PutAside() { fs::rename(testing_support::kStoreFile, "kept.db3"); }
void PutBack()
{
    fs::remove_all(testing_support::kStoreFile);
    fs::rename("kept.db3", testing_support::kStoreFile);
}

// Another program's connection holding the write lock until it is let go.
class WriteLock {
public:
    // A separate connection: BEGIN IMMEDIATE takes SQLite's write lock and holds it, so the
    // program's writes find the database busy.
    WriteLock()
    {
        sqlite3* db = nullptr;
        sqlite3_open(testing_support::kStoreFile, &db);
        m_db.reset(db);
        EXPECT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }

private:
    // Rolling back before closing releases the lock as soon as the WriteLock is destroyed.
    struct Close { void operator()(sqlite3* db) const { sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr); sqlite3_close(db); } };
    std::unique_ptr<sqlite3, Close> m_db;
};
// Kept at namespace scope so that the capture-free break and mend lambdas share the one lock.
std::unique_ptr<WriteLock> heldLock;

// Read-only also for root, who writes through file modes: the file is made immutable too.
void SetImmutable(bool immutable)
{
    int fd = open(testing_support::kStoreFile, O_RDONLY);
    ASSERT_GE(fd, 0);
    int flags = 0;
    // Where the file system does not support these flags, the file is left as it is, and
    // MakeReadOnly's write probe stops the test.
    if (ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
    close(fd);
}
void MakeReadOnly()
{
    // Every write bit is removed, for owner, group and others.
    fs::permissions(testing_support::kStoreFile, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    if (geteuid() == 0) SetImmutable(true);
    // A probe: if the file still opens for writing, the test stops here instead of checking
    // refusals against a writable store.
    int fd = open(testing_support::kStoreFile, O_WRONLY);
    ASSERT_LT(fd, 0) << "the file could not be made read-only here";
}
void MakeWritable()
{
    if (geteuid() == 0) SetImmutable(false);
    // This restores owner read and write, not the file's earlier mode.
    fs::permissions(testing_support::kStoreFile, fs::perms::owner_read | fs::perms::owner_write);
}

// Each breakage pairs a way to break the store with one that mends it, so the next breakage starts
// from the intact store with the same rows.
struct Breakage {
    const char* what;
    std::function<void()> breakStore;
    std::function<void()> mendStore;
    const char* reason;  // a phrase of the reason shown, in UTF-8
};

// The reasons are phrases looked for in the message, not whole lines, so the surrounding wording
// may change freely.
const Breakage kBreakages[] = {
    {"the table is gone", [] { ASSERT_TRUE(testing_support::ExecSql("alter table cmd rename to kept")); },
     [] { ASSERT_TRUE(testing_support::ExecSql("alter table kept rename to cmd")); }, "中没有 cmd 表"},
    {"another program holds the write lock", [] { heldLock = std::make_unique<WriteLock>(); }, [] { heldLock.reset(); },
     "被其他程序锁定"},
    {"the file is read-only", MakeReadOnly, MakeWritable, "只读"},
    {"the file is not a database",
     [] {
         PutAside();
         std::ofstream(testing_support::kStoreFile) << "this is no database, just some text that is long enough\n";
     },
     PutBack, "不是 SQLite 数据库文件"},
    {"the file is a directory", [] { PutAside(); fs::create_directory(testing_support::kStoreFile); }, PutBack,
     "无法打开指令库文件"},
};

}  // namespace

class RefusedWrites : public CatalogueTest {
protected:
    // The one box a refused write showed: its first line, and a phrase of the reason below it.
    void ExpectOneBox(const char* firstLine, const char* reason)
    {
        // Exactly one box: a second box from the same refusal would fail here.
        ASSERT_EQ(boxes.size(), 1u) << "a refused write says so, once";
        const std::string& text = boxes[0].text;
        // The first line is compared whole, and the reason is searched for only after it, so a
        // reason appearing in the first line does not count.
        EXPECT_EQ(text.substr(0, text.find('\n')), LocalText(firstLine));
        EXPECT_NE(text.find(LocalText(reason), text.find('\n')), std::string::npos) << text;
        EXPECT_NE(text.find("SQLite"), std::string::npos) << "SQLite's own words follow: " << text;
        EXPECT_EQ(boxes[0].type, unsigned{MB_OK | MB_ICONERROR});
        // Cleared so that the next refusal in the same test is counted from zero.
        boxes.clear();
    }

    // Constructed with the fixture, so every test here runs under GBK, and LocalText renders the
    // expected phrases in that character set.
    ScopedLocale locale{"zh_CN.GBK"};
};

TEST_F(RefusedWrites, WithoutATableTheCatalogueStartsEmptyAndSaveSaysWhyAndMakesNoTable)
{
    OpenWindow();
    EXPECT_TRUE(ListNames().empty());
    EXPECT_TRUE(boxes.empty()) << "an unreadable store at start is passed over";
    Fill("http://h/n", "n=1", "new");
    Save();
    ExpectOneBox("保存失败", "中没有 cmd 表");
    EXPECT_TRUE(ListNames().empty());
    EXPECT_TRUE(Dictionary().empty());
    // An empty sqlite_master means Save did not create the missing table.
    EXPECT_EQ(testing_support::QuerySql("select count(*) from sqlite_master"), (RawRows{{"0"}})) << "no table is made";
}

TEST_F(RefusedWrites, EachRefusalSaysWhyAndListAndDictionaryStayAsTheStoreHasThem)
{
    const std::vector<StoredRow> rows = {{"a", "http://h/a", "a=1"}, {"b", "http://h/b", "b=1"}};
    SeedStore(rows);
    const std::vector<std::string> names = {"a", "b"};
    const Commands dictionary = {{"a", {"http://h/a", "a=1"}}, {"b", {"http://h/b", "b=1"}}};
    for (const Breakage& breakage : kBreakages) {
        SCOPED_TRACE(breakage.what);
        OpenWindow();
        // Broken only after opening, so the window has already loaded the intact rows it must keep
        // showing.
        breakage.breakStore();

        // "a" is a listed name, so this Save takes the update path; "new" below takes the insert
        // path.
        Fill("http://h/changed", "c=1", "a");
        Save();
        ExpectOneBox("保存失败", breakage.reason);
        EXPECT_EQ(Dictionary(), dictionary) << "a refused update";
        Fill("http://h/n", "n=1", "new");
        Save();
        ExpectOneBox("保存失败", breakage.reason);
        EXPECT_EQ(ListNames(), names) << "a refused insert";
        EXPECT_EQ(Dictionary(), dictionary) << "a refused insert";
        Select(1);
        Delete();
        ExpectOneBox("删除失败", breakage.reason);
        EXPECT_EQ(ListNames(), names) << "a refused delete";
        EXPECT_EQ(Dictionary(), dictionary) << "a refused delete";

        // Once mended, the file must hold exactly the seeded rows: no refused write reached it.
        breakage.mendStore();
        EXPECT_EQ(StoredRows(), Rows(rows));
        // A fresh window for each breakage, so one breakage's refusals cannot carry over into the
        // next.
        dlg.reset();
    }
}
