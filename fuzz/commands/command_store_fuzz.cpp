// The command store over a real SQLite file in a temporary directory (on /dev/shm where there
// is one, so that the file's syncs cost little): a run of inserts, updates and deletes with any
// names, URLs and post data, NULs included, after each of which the table reads back as a
// plain list of rows says it must. Names go in through AnsiToUtf8 and come out through
// Utf8ToAnsi, under the locale of TOLMIRA_FUZZ_LOCALE.
#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>

#include "commands/command_store.h"
#include "fuzz/support/ansi_reference.h"
#include "fuzz/support/fuzz_support.h"

using namespace fuzz_support;

namespace {

struct Row {
    std::string name;  // as stored, in UTF-8
    std::string url, postData;
};

// Empties the table behind the store's back, with a connection of our own.
void ClearTable()
{
    sqlite3* db = nullptr;
    bool ok = sqlite3_open("./httpcmd.db3", &db) == SQLITE_OK &&
              sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS cmd (cmdname TEXT, cmdurl TEXT, cmdpostdata TEXT, "
                               "cmdtype TEXT); DELETE FROM cmd;",
                           nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    if (!ok) Fail("cannot set up the command table");
}

void CheckTable(const std::vector<Row>& expected)
{
    const std::vector<CommandRow> rows = ReadCommands();
    FUZZ_CHECK(rows.size() == expected.size());
    for (size_t i = 0; i < rows.size() && i < expected.size(); ++i) {
        FUZZ_CHECK(rows[i].name == Utf8ToAnsi(CString(expected[i].name)));
        FUZZ_CHECK(rows[i].url.str() == expected[i].url);
        FUZZ_CHECK(rows[i].postData.str() == expected[i].postData);
        FUZZ_CHECK(rows[i].type == "0");
    }
}

std::string g_directory;

void RemoveDirectory()
{
    unlink((g_directory + "/httpcmd.db3").c_str());
    unlink((g_directory + "/httpcmd.db3-journal").c_str());
    rmdir(g_directory.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetFuzzLocale();
    std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
    std::string dir = base + "/tolmira-store-fuzz-XXXXXX";
    if (!mkdtemp(dir.data()) || chdir(dir.c_str()) != 0) Fail("cannot make the store's directory");
    g_directory = dir;
    std::atexit(RemoveDirectory);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ClearTable();
    FuzzedDataProvider input(data, size);
    std::vector<Row> table;
    for (int step = 0; step < 8 && input.remaining_bytes() > 0; ++step) {
        const int operation = input.ConsumeIntegralInRange(0, 2);
        // A name often repeats one already stored, so that updates and deletes find rows.
        CString name(input.ConsumeRandomLengthString(40));
        if (!table.empty() && input.ConsumeBool())
            name = Utf8ToAnsi(CString(table[input.ConsumeIntegralInRange<size_t>(0, table.size() - 1)].name));
        const std::string stored = AnsiToUtf8(name).str();
        if (IsValidAnsi(name.str())) FUZZ_CHECK(Utf8ToAnsi(CString(stored)) == name);
        if (operation == 2) {
            FUZZ_CHECK(DeleteCommand(name));
            std::erase_if(table, [&](const Row& row) { return row.name == stored; });
        } else {
            std::string url = input.ConsumeRandomLengthString(200);
            std::string postData = input.ConsumeRandomLengthString(200);
            if (operation == 0) {
                FUZZ_CHECK(InsertCommand(name, CString(url), CString(postData)));
                table.push_back({stored, url, postData});
            } else {
                FUZZ_CHECK(UpdateCommand(name, CString(url), CString(postData)));
                for (Row& row : table)
                    if (row.name == stored) row.url = url, row.postData = postData;
            }
        }
        CheckTable(table);
    }
    return 0;
}
