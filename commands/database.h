#pragma once
// One connection to ./httpcmd.db3 for the length of one store operation, and the statements
// run on it. Both close on every path.
#include <memory>
#include <string_view>

#include <sqlite3.h>

#include "commands/command_store.h"

// A second copy of the program saving at the same moment makes us wait this long for its
// lock instead of failing the Save outright.
constexpr int kBusyTimeoutMs = 3000;

class Database {
public:
    // Opens read-write and creates a missing file, as any other SQLite client would.
    Database();
    bool IsOpen() const { return m_open; }
    sqlite3* handle() const { return m_db.get(); }
    // What the last failure on this connection was, the open included.
    StoreResult Failure() const;
    // Rows changed by the last insert, update or delete.
    int ChangedRows() const { return m_db ? sqlite3_changes(m_db.get()) : 0; }

private:
    struct Close { void operator()(sqlite3* db) const { sqlite3_close(db); } };
    std::unique_ptr<sqlite3, Close> m_db;
    bool m_open = false;
    int m_openCode = SQLITE_OK;
};

class Statement {
public:
    Statement(const Database& db, std::string_view sql);
    bool IsPrepared() const { return m_stmt != nullptr; }
    bool BindText(int index, std::string_view text);
    int Step();  // SQLITE_ROW, SQLITE_DONE or an error code
    // A NULL column reads as empty text.
    std::string_view ColumnText(int column) const;

private:
    struct Finalize { void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); } };
    std::unique_ptr<sqlite3_stmt, Finalize> m_stmt;
};
