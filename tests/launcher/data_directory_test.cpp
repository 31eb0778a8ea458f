// The launcher's data directory and the command file it provisions there.
#include "launcher/data_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "tests/commands/store_directory.h"

using testing_support::ExecSql;
using testing_support::FileBytes;
using testing_support::QuerySql;
using testing_support::RawRows;
using testing_support::TempWorkingDirectory;

namespace {

// For its lifetime sets a variable, or unsets it when given nullopt, then puts back the old value,
// or its absence.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : m_name(name)
    {
        // The old value is copied, because setenv can make getenv's pointer invalid.
        if (const char* old = std::getenv(name)) m_old = old;
        if (value) setenv(name, value->c_str(), 1); else unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_old) setenv(m_name, m_old->c_str(), 1); else unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

std::string Schema() { return std::string(std::getenv("TOLMIRA_SOURCE_DIR")) + "/res/httpcmd.sql"; }

// Lists the cmd table's column names in their declared order.
RawRows Columns() { return QuerySql("select name from pragma_table_info('cmd')"); }

// The command file's bytes; a directory in its place reads as what it holds.
std::string Content()
{
    // A directory in the file's place compares by the names of its entries.
    if (!std::filesystem::is_directory("httpcmd.db3")) return FileBytes("httpcmd.db3");
    std::string names = "<directory>";
    for (const auto& entry : std::filesystem::directory_iterator("httpcmd.db3")) names += " " + entry.path().filename().string();
    return names;
}

const RawRows kColumns = {{"cmdname"}, {"cmdurl"}, {"cmdpostdata"}, {"cmdtype"}};

}  // namespace

TEST(DataDirectory, FollowsXdgDataHomeOnlyWhenAbsolute)
{
    struct Case {
        std::optional<std::string> dataHome;
        std::string expected;
    } cases[] = {
        {"/data/home", "/data/home/tolmira"},
        {std::nullopt, "/home/u/.local/share/tolmira"},
        {"", "/home/u/.local/share/tolmira"},
        {"relative/dir", "/home/u/.local/share/tolmira"},  // the base directory rules ignore it
    };
    // HOME is fixed so that the fallback path is known.
    ScopedEnv home("HOME", "/home/u");
    for (const Case& c : cases) {
        // Made inside the loop, so each case starts from the value it sets and the variable is
        // restored afterwards.
        ScopedEnv dataHome("XDG_DATA_HOME", c.dataHome);
        EXPECT_EQ(TolmiraDataDirectory(), c.expected) << c.dataHome.value_or("<unset>");
    }
}

TEST(DataDirectory, MakesMissingParentsAndSaysWhyItCannot)
{
    TempWorkingDirectory dir;
    // Two missing parents, a and b, must be made along with tolmira.
    std::string deep = dir.path() + "/a/b/tolmira";
    ASSERT_TRUE(MakeDirectories(deep).ok);
    struct stat info {};
    ASSERT_EQ(stat(deep.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // The directory is made readable by its owner only.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(MakeDirectories(deep).ok) << "an existing directory is fine";

    // A regular file where a parent should be makes creating the directory fail, and the error
    // must name the path it could not make.
    std::ofstream(dir.path() + "/plain") << "x";
    StartupStep blocked = MakeDirectories(dir.path() + "/plain/tolmira");
    EXPECT_FALSE(blocked.ok);
    EXPECT_NE(blocked.error.find("无法创建目录 " + dir.path() + "/plain/tolmira"), std::string::npos) << blocked.error;
}

TEST(ProvisionCommandFile, MakesTheTableWhereThereIsNoFileOrAnEmptyOne)
{
    // The no-file and empty-file cases must end alike.
    for (bool emptyFileFirst : {false, true}) {
        TempWorkingDirectory dir;
        // The temporary stream makes an empty file and closes it at once.
        if (emptyFileFirst) std::ofstream("httpcmd.db3");
        // The current directory is dir, so QuerySql and ExecSql open the same file that was
        // provisioned.
        StartupStep step = ProvisionCommandFile(dir.path(), Schema());
        ASSERT_TRUE(step.ok) << step.error;
        EXPECT_EQ(Columns(), kColumns);
        EXPECT_EQ(QuerySql("select count(*) from cmd"), RawRows{{"0"}});
        // Nothing of the making is left beside it.
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename());
        EXPECT_EQ(names, std::vector<std::string>{"httpcmd.db3"});
        // The made table must take a row of four text values.
        EXPECT_TRUE(ExecSql("insert into cmd values ('n', 'http://h/', '', '0')"));
    }
}

TEST(ProvisionCommandFile, LeavesAFileThatHoldsAnythingAsItIs)
{
    // A table with rows, another table, a file that is not a database and a directory must each
    // come through untouched.
    struct Case {
        const char* name;
        void (*make)();
    } cases[] = {
        {"rows", [] { ExecSql("create table cmd (cmdname, cmdurl, cmdpostdata, cmdtype); insert into cmd values ('kept', 'u', '', '0')"); }},
        {"another table", [] { ExecSql("create table notes (text)"); }},
        {"not a database", [] { std::ofstream("httpcmd.db3") << "some text"; }},
        {"a directory", [] { mkdir("httpcmd.db3", 0700); }},
    };
    for (const Case& c : cases) {
        TempWorkingDirectory dir;
        c.make();
        std::string before = Content();
        StartupStep step = ProvisionCommandFile(dir.path(), Schema());
        // None of these counts as a failure of the step.
        EXPECT_TRUE(step.ok) << c.name << ": " << step.error;
        EXPECT_EQ(Content(), before) << c.name;
    }
}

TEST(ProvisionCommandFile, SaysWhyWithoutASchemaAndMakesNothing)
{
    TempWorkingDirectory dir;
    // Without the schema file the step fails and names that file's path.
    StartupStep step = ProvisionCommandFile(dir.path(), dir.path() + "/no-such.sql");
    EXPECT_FALSE(step.ok);
    EXPECT_NE(step.error.find("无法读取表结构文件 " + dir.path() + "/no-such.sql"), std::string::npos) << step.error;
    // No database file is made when the schema cannot be read.
    EXPECT_EQ(FileBytes("httpcmd.db3"), "<missing>");
}
