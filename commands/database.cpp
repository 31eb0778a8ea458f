#include "commands/database.h"

namespace {

constexpr const char* kDatabasePath = "./httpcmd.db3";

}  // namespace

Database::Database()
{
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(kDatabasePath, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    m_db.reset(db);  // a failed open still hands back a handle that must be closed
    m_open = rc == SQLITE_OK && db != nullptr;
    m_openCode = rc != SQLITE_OK ? rc : db ? SQLITE_OK : SQLITE_NOMEM;
    if (!db) return;
    // The detailed codes tell a read-only directory from a read-only file, and the like.
    sqlite3_extended_result_codes(db, 1);
    if (m_open) sqlite3_busy_timeout(db, kBusyTimeoutMs);
}

StoreResult Database::Failure() const
{
    if (!m_db) return StoreResult{m_openCode, sqlite3_errstr(m_openCode), 0};
    int code = sqlite3_extended_errcode(m_db.get());
    if (code == SQLITE_OK) code = m_openCode != SQLITE_OK ? m_openCode : SQLITE_ERROR;
    return StoreResult{code, sqlite3_errmsg(m_db.get()), 0};
}

Statement::Statement(const Database& db, std::string_view sql)
{
    if (!db.IsOpen()) return;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db.handle(), sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) == SQLITE_OK)
        m_stmt.reset(stmt);
}

bool Statement::BindText(int index, std::string_view text)
{
    // A null pointer would bind SQL NULL; an empty text must stay an empty text.
    const char* bytes = text.data() ? text.data() : "";
    return sqlite3_bind_text64(m_stmt.get(), index, bytes, text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) == SQLITE_OK;
}

int Statement::Step()
{
    return sqlite3_step(m_stmt.get());
}

std::string_view Statement::ColumnText(int column) const
{
    const unsigned char* text = sqlite3_column_text(m_stmt.get(), column);
    if (!text) return {};
    int length = sqlite3_column_bytes(m_stmt.get(), column);
    return {reinterpret_cast<const char*>(text), static_cast<size_t>(length)};
}
