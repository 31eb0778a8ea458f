#pragma once
// Test fixtures for the command store: a fresh temporary directory made the process's current
// directory, and direct SQLite access to ./httpcmd.db3 that goes around the store.
#include <string>
#include <vector>

namespace testing_support {

// chdirs into a new directory under the system's temp directory; chdirs back and removes
// it (and all in it) on destruction.
class TempWorkingDirectory {
public:
    TempWorkingDirectory();
    ~TempWorkingDirectory();
    TempWorkingDirectory(const TempWorkingDirectory&) = delete;
    TempWorkingDirectory& operator=(const TempWorkingDirectory&) = delete;
    const std::string& path() const { return m_path; }

private:
    std::string m_previous;
    std::string m_path;
};

inline constexpr const char* kStoreFile = "httpcmd.db3";

// Runs statements on ./httpcmd.db3 through a connection of its own; false on any error.
bool ExecSql(const std::string& sql);

// All rows of a query on ./httpcmd.db3, each column's exact bytes; NULL reads as "<NULL>".
using RawRows = std::vector<std::vector<std::string>>;
RawRows QuerySql(const std::string& sql);

// Creates the table the way the run script does, from res/httpcmd.sql.
bool ProvideTable();

// The file's bytes, or "<missing>".
std::string FileBytes(const std::string& path);

// Uppercase hex of bytes, as SQLite's hex() writes them.
std::string Hex(const std::string& bytes);

}  // namespace testing_support
