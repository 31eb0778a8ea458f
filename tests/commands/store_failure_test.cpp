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
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "commands/store_failure.h"
#include "tests/commands/store_directory.h"

using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// Why a write failed: SQLite's primary result code and a phrase of the reason shown.
struct Refusal {
    int code;
    const char* phrase;
};

void ExpectRefused(const StoreResult& result, const Refusal& expected)
{
    EXPECT_FALSE(result);
    EXPECT_EQ(result.code & 0xFF, expected.code) << result.message;
    EXPECT_NE(StoreFailureReason(result).find(expected.phrase), std::string::npos) << StoreFailureReason(result);
    EXPECT_NE(StoreFailureReason(result).find(result.message), std::string::npos) << "SQLite's own words are kept";
}

// Every write fails for the same reason and the read is empty, as on a file the store cannot use.
void ExpectEveryOperationFails(const Refusal& expected)
{
    ExpectRefused(InsertCommand("n", "http://h/", "a=1"), expected);
    ExpectRefused(UpdateCommand("n", "http://h/", "a=1"), expected);
    ExpectRefused(DeleteCommand("n"), expected);
    EXPECT_TRUE(ReadCommands().empty());
}

const Refusal kNoTable{SQLITE_ERROR, "没有 cmd 表"};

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

constexpr int kNoMountNamespace = 201;

// Runs `body` in a child process with a mount namespace of its own, in which the current
// directory is a fresh tmpfs of `size`; the mount goes with the child. Hands back the child's
// exit code, kNoMountNamespace when no namespace could be had, or -1.
int RunOnTinyFilesystem(const char* size, const std::function<int()>& body)
{
    const std::string dir = fs::current_path().string();
    pid_t child = fork();
    if (child == 0) {
        if (unshare(CLONE_NEWNS) != 0) {
            // Without the privilege, a user namespace of our own brings it.
            uid_t uid = geteuid();
            gid_t gid = getegid();
            if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) _exit(kNoMountNamespace);
            std::ofstream("/proc/self/setgroups") << "deny";
            std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
            std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
        }
        if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(kNoMountNamespace);
        std::string options = std::string("size=") + size;
        if (mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) != 0) _exit(kNoMountNamespace);
        if (chdir(dir.c_str()) != 0) _exit(kNoMountNamespace);
        _exit(body());
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Fills the file system that holds the current directory to the last byte.
bool FillTheDisk()
{
    std::ofstream filler("filler", std::ios::binary);
    const std::string block(4096, 'f');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) filler.flush();
    filler.clear();
    // What the stream still buffered goes out byte by byte until the last one does not fit.
    for (char c = 'f'; filler.put(c) && filler.flush();) {}
    return fs::exists("filler");
}

}  // namespace

TEST(CommandStoreFailureTest, MissingFileIsLeftBehindEmptyAndThenEveryWriteFails)
{
    const std::pair<const char*, std::function<void()>> firstOperations[] = {
        {"read", [] { EXPECT_TRUE(ReadCommands().empty()); }},
        {"insert", [] { ExpectRefused(InsertCommand("n", "http://h/", ""), kNoTable); }},
        {"update", [] { ExpectRefused(UpdateCommand("n", "http://h/", ""), kNoTable); }},
        {"delete", [] { ExpectRefused(DeleteCommand("n"), kNoTable); }},
    };
    for (const auto& [what, operation] : firstOperations) {
        SCOPED_TRACE(what);
        TempWorkingDirectory dir;
        ASSERT_FALSE(fs::exists(kStoreFile));
        operation();
        ASSERT_TRUE(fs::is_regular_file(kStoreFile));
        EXPECT_EQ(fs::file_size(kStoreFile), 0u);
        ExpectEveryOperationFails(kNoTable);
        EXPECT_EQ(QuerySql("select count(*) from sqlite_master"), (RawRows{{"0"}})) << "no table is ever made";
    }
}

TEST(CommandStoreFailureTest, UnusableFilesFailCleanlyAndStayAsTheyWere)
{
    struct Case { const char* what; std::function<bool()> make; Refusal refusal; };
    const Case cases[] = {
        {"no table cmd", [] { return ExecSql("create table notes (text TEXT); insert into notes values ('x')"); }, kNoTable},
        {"not a database", [] { return WriteGarbage(kStoreFile); }, {SQLITE_NOTADB, "不是 SQLite 数据库"}},
        {"a directory in the file's place", [] { return fs::create_directory(kStoreFile); }, {SQLITE_CANTOPEN, "无法打开"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempWorkingDirectory dir;
        ASSERT_TRUE(c.make());
        const std::string before = fs::is_directory(kStoreFile) ? "<directory>" : FileBytes(kStoreFile);
        ExpectEveryOperationFails(c.refusal);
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
        // Refused as read-only, and said so.
        auto refused = [](const StoreResult& result) {
            return !result && (result.code & 0xFF) == SQLITE_READONLY &&
                   StoreFailureReason(result).find("只读") != std::string::npos;
        };
        return (readOk ? 1 : 0) | (refused(InsertCommand("n", "http://h/", "")) ? 2 : 0) |
               (refused(UpdateCommand("kept", "http://x/", "")) ? 4 : 0) | (refused(DeleteCommand("kept")) ? 8 : 0);
    });
    EXPECT_NE(result, 200) << "could not drop root's privileges";
    EXPECT_EQ(result & 1, 1) << "the read-only file is still read";
    EXPECT_EQ(result & 2, 2) << "insert refused";
    EXPECT_EQ(result & 4, 4) << "update refused";
    EXPECT_EQ(result & 8, 8) << "delete refused";
    EXPECT_EQ(FileBytes(kStoreFile), before);
}

TEST(CommandStoreFailureTest, FullDiskRefusesWritesAndSaysSo)
{
    TempWorkingDirectory dir;
    // Each check that holds sets one bit of the child's exit code.
    const int result = RunOnTinyFilesystem("64k", [] {
        if (!ProvideTable() || !InsertCommand("kept", "http://h/", "a=1")) return 100;
        if (!FillTheDisk()) return 101;
        const std::string before = FileBytes(kStoreFile);
        const CString large(std::string(32 * 1024, 'x'));
        auto refused = [](const StoreResult& result) {
            return !result && (result.code & 0xFF) == SQLITE_FULL &&
                   StoreFailureReason(result).find("磁盘已满") != std::string::npos;
        };
        return (refused(InsertCommand("new", "http://h/", large)) ? 1 : 0) |
               (refused(UpdateCommand("kept", "http://h/", large)) ? 2 : 0) |
               (FileBytes(kStoreFile) == before ? 4 : 0) | (ReadCommands().size() == 1 ? 8 : 0);
    });
    if (result == kNoMountNamespace) GTEST_SKIP() << "no mount namespace for a small file system of our own";
    ASSERT_LT(result, 100) << "could not set up the full disk (" << result << ")";
    EXPECT_EQ(result & 1, 1) << "insert refused as a full disk";
    EXPECT_EQ(result & 2, 2) << "update refused as a full disk";
    EXPECT_EQ(result & 4, 4) << "the file is as it was";
    EXPECT_EQ(result & 8, 8) << "the kept row is still read";
}

TEST(CommandStoreFailureTest, WriteLockHeldPastTheBusyTimeoutFailsTheWrite)
{
    TempWorkingDirectory dir;
    ASSERT_TRUE(ProvideTable());
    WriteLockHolder holder;
    ASSERT_TRUE(holder.Begin());
    ExpectRefused(InsertCommand("blocked", "http://h/", ""), {SQLITE_BUSY, "锁定"});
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
