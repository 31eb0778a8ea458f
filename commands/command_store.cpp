#include "commands/command_store.h"

#include <initializer_list>
#include <string_view>

#include "commands/database.h"

namespace {

bool RunWrite(std::string_view sql, std::initializer_list<std::string_view> values)
{
    Database db;
    Statement statement(db, sql);
    if (!statement.IsPrepared()) return false;
    int index = 1;
    for (std::string_view value : values)
        if (!statement.BindText(index++, value)) return false;
    return statement.Step() == SQLITE_DONE;
}

CommandRow RowOf(const Statement& statement)
{
    return CommandRow{
        Utf8ToAnsi(CString(statement.ColumnText(0))),
        CString(statement.ColumnText(1)),
        CString(statement.ColumnText(2)),
        CString(statement.ColumnText(3)),
    };
}

}  // namespace

bool InsertCommand(CString name, CString url, CString postData)
{
    return RunWrite("insert into cmd values (?1, ?2, ?3, '0')", {AnsiToUtf8(name).str(), url.str(), postData.str()});
}

bool UpdateCommand(CString name, CString url, CString postData)
{
    return RunWrite("update cmd set cmdurl = ?2, cmdpostdata = ?3 where cmdname = ?1",
                    {AnsiToUtf8(name).str(), url.str(), postData.str()});
}

bool DeleteCommand(CString name)
{
    return RunWrite("delete from cmd where cmdname = ?1", {AnsiToUtf8(name).str()});
}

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
