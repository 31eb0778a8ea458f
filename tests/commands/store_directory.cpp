/*
 * Helpers that let the command-store tests work in a throwaway working directory and reach
 * ./httpcmd.db3 through SQLite connections of their own. TempWorkingDirectory changes the
 * process's current directory, so the relative kStoreFile that ExecSql, QuerySql and ProvideTable
 * open is the one inside it. Each call opens and closes its own connection, so it sees only the
 * writes the store has committed. FileBytes and Hex let tests compare bytes exactly.
 */
#include "tests/commands/store_directory.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include <sqlite3.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace testing_support {

namespace {

struct CloseDb { void operator()(sqlite3* db) const { sqlite3_close(db); } };
struct Finalize { void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); } };
using DbHandle = std::unique_ptr<sqlite3, CloseDb>;

DbHandle OpenStoreFile()
{
    sqlite3* db = nullptr;
    // SQLITE_OPEN_CREATE makes the file when it is missing; the handle is owned at once, so it is
    // closed even if opening failed.
    sqlite3_open_v2(kStoreFile, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    DbHandle handle(db);
    // A lock held by another connection makes statements wait up to 5 seconds instead of failing
    // at once.
    if (handle) sqlite3_busy_timeout(db, 5000);
    return handle;
}

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // "<missing>" stands for an unreadable file, and ProvideTable checks for it.
    if (!in) return "<missing>";
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TempWorkingDirectory::TempWorkingDirectory()
{
    m_previous = std::filesystem::current_path().string();
    std::string pattern = (std::filesystem::temp_directory_path() / "tolmira-store-XXXXXX").string();
    // mkdtemp writes the directory's name over the XXXXXX in pattern; on failure m_path stays
    // empty and the current directory is left as it was.
    if (!mkdtemp(pattern.data())) {
        ADD_FAILURE() << "mkdtemp failed";
        return;
    }
    m_path = pattern;
    std::filesystem::current_path(m_path);
}

TempWorkingDirectory::~TempWorkingDirectory()
{
    // The old directory is restored first, so the process is not left standing inside a directory
    // that is about to be removed.
    std::filesystem::current_path(m_previous);
    if (m_path.empty()) return;
    std::error_code ignored;
    // Adds owner permissions back, so directories a test made read-only can still be emptied;
    // errors are ignored.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(m_path, ignored);
}

bool ExecSql(const std::string& sql)
{
    DbHandle db = OpenStoreFile();
    // sqlite3_exec runs every statement separated by semicolons and stops at the first error.
    return db && sqlite3_exec(db.get(), sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

RawRows QuerySql(const std::string& sql)
{
    RawRows rows;
    DbHandle db = OpenStoreFile();
    sqlite3_stmt* raw = nullptr;
    // Only the first statement of sql is prepared; any that follow are ignored.
    if (!db || sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot query: " << sql;
        return rows;
    }
    std::unique_ptr<sqlite3_stmt, Finalize> stmt(raw);
    while (sqlite3_step(raw) == SQLITE_ROW) {
        std::vector<std::string>& row = rows.emplace_back();
        for (int column = 0; column < sqlite3_column_count(raw); ++column) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, column));
            // The length comes from sqlite3_column_bytes, so a NUL inside the value does not cut
            // it short; numbers come back as text, as in count(*) giving "0".
            row.push_back(text ? std::string(text, sqlite3_column_bytes(raw, column)) : "<NULL>");
        }
    }
    return rows;
}

bool ProvideTable()
{
    const char* sourceDir = std::getenv("TOLMIRA_SOURCE_DIR");
    if (!sourceDir) {
        ADD_FAILURE() << "TOLMIRA_SOURCE_DIR is not set (run the test through ctest)";
        return false;
    }
    std::string schema = ReadWholeFile(std::string(sourceDir) + "/res/httpcmd.sql");
    return schema != "<missing>" && ExecSql(schema);
}

std::string FileBytes(const std::string& path)
{
    return ReadWholeFile(path);
}

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char byte : bytes) {
        // High nibble first: the byte 0xF0 becomes "F0".
        hex += digits[byte >> 4];
        hex += digits[byte & 0x0F];
    }
    return hex;
}

}  // namespace testing_support
