/*
 * Runs every store operation on a fresh Database connection of its own: writes bind their texts to
 * ?1, ?2, ?3 in order, and ReadCommands turns each row into a CommandRow. Calls taking an ANSI
 * name convert it with StoredNameOf and pass on to the stored-name versions.
 */
#include "commands/command_store.h"

#include <initializer_list>
#include <string_view>

#include "commands/database.h"

namespace {

// Any failure, at open, prepare, bind or step, returns the connection's Failure(); SQLITE_DONE
// counts as success even when no row matched, so callers read changedRows to tell.
StoreResult RunWrite(std::string_view sql, std::initializer_list<std::string_view> values)
{
    Database db;
    if (!db.IsOpen()) return db.Failure();
    Statement statement(db, sql);
    if (!statement.IsPrepared()) return db.Failure();
    // Parameters number from 1, so the first value binds to ?1.
    int index = 1;
    for (std::string_view value : values)
        if (!statement.BindText(index++, value)) return db.Failure();
    if (statement.Step() != SQLITE_DONE) return db.Failure();
    return StoreResult{SQLITE_OK, {}, db.ChangedRows()};
}

CommandRow RowOf(const Statement& statement)
{
    // The raw column bytes stay as the key while name holds a converted copy, so a name Utf8ToAnsi
    // changes still reaches its row.
    StoredName stored{std::string(statement.ColumnText(0))};
    return CommandRow{
        Utf8ToAnsi(CString(stored.bytes)),
        CString(statement.ColumnText(1)),
        CString(statement.ColumnText(2)),
        CString(statement.ColumnText(3)),
        std::move(stored),
    };
}

}  // namespace

StoredName StoredNameOf(const CString& name) { return StoredName{AnsiToUtf8(name).str()}; }

StoreResult InsertCommand(const StoredName& name, CString url, CString postData)
{
    // cmdtype is always written as '0'.
    return RunWrite("insert into cmd values (?1, ?2, ?3, '0')", {name.bytes, url.str(), postData.str()});
}

StoreResult UpdateCommand(const StoredName& name, CString url, CString postData)
{
    return RunWrite("update cmd set cmdurl = ?2, cmdpostdata = ?3 where cmdname = ?1", {name.bytes, url.str(), postData.str()});
}

StoreResult DeleteCommand(const StoredName& name)
{
    return RunWrite("delete from cmd where cmdname = ?1", {name.bytes});
}

StoreResult InsertCommand(CString name, CString url, CString postData)
{
    return InsertCommand(StoredNameOf(name), std::move(url), std::move(postData));
}

StoreResult UpdateCommand(CString name, CString url, CString postData)
{
    return UpdateCommand(StoredNameOf(name), std::move(url), std::move(postData));
}

StoreResult DeleteCommand(CString name) { return DeleteCommand(StoredNameOf(name)); }

std::vector<CommandRow> ReadCommands()
{
    Database db;
    Statement statement(db, "select [cmdname], [cmdurl], [cmdpostdata], [cmdtype] from cmd");
    if (!statement.IsPrepared()) return {};
    std::vector<CommandRow> rows;
    int rc;
    while ((rc = statement.Step()) == SQLITE_ROW) rows.push_back(RowOf(statement));
    // The whole result or nothing: a read that breaks off half-way hands back no rows.
    if (rc != SQLITE_DONE) return {};
    return rows;
}
