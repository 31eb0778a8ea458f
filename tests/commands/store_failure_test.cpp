#include "commands/command_store.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/commands/store_directory.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// Every write fails and the read is empty, as on a file the store cannot use.
void ExpectEveryOperationFails()
{
    EXPECT_FALSE(InsertCommand("n", "http://h/", "a=1"));
    EXPECT_FALSE(UpdateCommand("n", "http://h/", "a=1"));
    EXPECT_FALSE(DeleteCommand("n"));
    EXPECT_TRUE(ReadCommands().empty());
}

bool WriteGarbage(const char* path)
{
    std::string garbage(4096, '\0');
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>((i * 131 + 7) % 251);
    std::ofstream out(path, std::ios::binary);
    return static_cast<bool>(out.write(garbage.data(), static_cast<std::streamsize>(garbage.size())));
}

// A connection of the test's own that holds the write lock until it is done.
class WriteLockHolder {
public:
    WriteLockHolder()
    {
        sqlite3* db = nullptr;
        sqlite3_open(kStoreFile, &db);
        m_db.reset(db);
        sqlite3_busy_timeout(db, 5000);
    }
    bool Begin() { return Exec("BEGIN IMMEDIATE; insert into cmd values ('holder', 'u', 'p', '0')"); }
    bool Commit() { return Exec("COMMIT"); }
    bool Rollback() { return Exec("ROLLBACK"); }

private:
    bool Exec(const char* sql) { return sqlite3_exec(m_db.get(), sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    struct Close { void operator()(sqlite3* db) const { sqlite3_close(db); } };
    std::unique_ptr<sqlite3, Close> m_db;
};

// Runs `body` in a child process that cannot override file permissions (as "nobody" when
// the tests run as root) and hands back its exit code, or -1.
int RunUnprivileged(const std::function<int()>& body)
{
    pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(200);
        _exit(body());
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace

TEST(CommandStoreFailureTest, MissingFileIsLeftBehindEmptyAndThenEveryWriteFails)
{
    const std::pair<const char*, std::function<void()>> firstOperations[] = {
        {"read", [] { EXPECT_TRUE(ReadCommands().empty()); }},
        {"insert", [] { EXPECT_FALSE(InsertCommand("n", "http://h/", "")); }},
        {"update", [] { EXPECT_FALSE(UpdateCommand("n", "http://h/", "")); }},
        {"delete", [] { EXPECT_FALSE(DeleteCommand("n")); }},
    };
    for (const auto& [what, operation] : firstOperations) {
        SCOPED_TRACE(what);
        TempWorkingDirectory dir;
        ASSERT_FALSE(fs::exists(kStoreFile));
        operation();
        ASSERT_TRUE(fs::is_regular_file(kStoreFile));
        EXPECT_EQ(fs::file_size(kStoreFile), 0u);
        ExpectEveryOperationFails();
        EXPECT_EQ(QuerySql("select count(*) from sqlite_master"), (RawRows{{"0"}}));
    }
}

TEST(CommandStoreFailureTest, UnusableFilesFailCleanlyAndStayAsTheyWere)
{
    struct Case { const char* what; std::function<bool()> make; };
    const Case cases[] = {
        {"no table cmd", [] { return ExecSql("create table notes (text TEXT); insert into notes values ('x')"); }},
        {"not a database", [] { return WriteGarbage(kStoreFile); }},
        {"a directory in the file's place", [] { return fs::create_directory(kStoreFile); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempWorkingDirectory dir;
        ASSERT_TRUE(c.make());
        const std::string before = fs::is_directory(kStoreFile) ? "<directory>" : FileBytes(kStoreFile);
        ExpectEveryOperationFails();
        EXPECT_EQ(fs::is_directory(kStoreFile) ? "<directory>" : FileBytes(kStoreFile), before);
        EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 1) << "nothing left beside it";
    }
}

TEST(CommandStoreFailureTest, ReadOnlyFileIsReadButRefusesWrites)
{
    TempWorkingDirectory dir;
    ASSERT_TRUE(ProvideTable());
    ASSERT_TRUE(InsertCommand("kept", "http://h/", "a=1"));
    const std::string before = FileBytes(kStoreFile);
    fs::permissions(kStoreFile, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(".", fs::perms::all);  // only the file is read-only, not its directory

    // Each check that holds sets one bit of the child's exit code.
    const int result = RunUnprivileged([] {
        std::vector<CommandRow> rows = ReadCommands();
        bool readOk = rows.size() == 1 && rows[0].name == "kept" && rows[0].url == "http://h/";
        return (readOk ? 1 : 0) | (!InsertCommand("n", "http://h/", "") ? 2 : 0) |
               (!UpdateCommand("kept", "http://x/", "") ? 4 : 0) | (!DeleteCommand("kept") ? 8 : 0);
    });
    EXPECT_NE(result, 200) << "could not drop root's privileges";
    EXPECT_EQ(result & 1, 1) << "the read-only file is still read";
    EXPECT_EQ(result & 2, 2) << "insert refused";
    EXPECT_EQ(result & 4, 4) << "update refused";
    EXPECT_EQ(result & 8, 8) << "delete refused";
    EXPECT_EQ(FileBytes(kStoreFile), before);
}

TEST(CommandStoreFailureTest, WriteLockHeldPastTheBusyTimeoutFailsTheWrite)
{
    TempWorkingDirectory dir;
    ASSERT_TRUE(ProvideTable());
    WriteLockHolder holder;
    ASSERT_TRUE(holder.Begin());
    EXPECT_FALSE(InsertCommand("blocked", "http://h/", ""));
    ASSERT_TRUE(holder.Rollback());

    EXPECT_TRUE(ReadCommands().empty()) << "the failed writes left nothing behind";
    EXPECT_TRUE(InsertCommand("free", "http://h/", "")) << "with the lock gone the same write succeeds";
}

TEST(CommandStoreFailureTest, WriteLockHeldBrieflyDelaysTheInsertWhichThenSucceeds)
{
    TempWorkingDirectory dir;
    ASSERT_TRUE(ProvideTable());
    std::promise<bool> locked;
    std::atomic<bool> committing{false};
    std::thread other([&] {
        WriteLockHolder holder;
        locked.set_value(holder.Begin());
        std::this_thread::sleep_for(std::chrono::seconds(1));
        committing = true;
        holder.Commit();
    });
    ASSERT_TRUE(locked.get_future().get());

    EXPECT_TRUE(InsertCommand("waiter", "http://h/", ""));
    EXPECT_TRUE(committing) << "the insert returned while the other connection still held its lock";
    other.join();

    std::vector<CommandRow> rows = ReadCommands();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, "holder");
    EXPECT_EQ(rows[1].name, "waiter");
}
