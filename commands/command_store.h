#pragma once
// Named requests kept in ./httpcmd.db3, table cmd. Each call opens the file, runs one
// statement and closes it again. Names are stored as UTF-8; URL and post data keep the
// bytes of the system's ANSI code page.
#include <compare>
#include <string>
#include <vector>

#include "commands/name_conversion.h"
#include "platform/text/CString.h"

// A name exactly as cmdname holds it. The program writes UTF-8, but a row written by another
// tool may hold anything, and a name the locale cannot show comes back from Utf8ToAnsi
// changed; these bytes still reach that row.
struct StoredName {
    std::string bytes;
    auto operator<=>(const StoredName&) const = default;
};

// The stored form of a name in the ANSI code page: its UTF-8.
StoredName StoredNameOf(const CString& name);

struct CommandRow {
    CString name;      // in the ANSI code page
    CString url;
    CString postData;
    CString type;
    StoredName storedName;
};

// What became of a write. It is true when the statement ran to completion, also when it
// matched no row; otherwise `code` is SQLite's (extended) result code and `message` its text.
struct StoreResult {
    int code = 0;
    std::string message;
    int changedRows = 0;
    explicit operator bool() const { return code == 0; }
};

StoreResult InsertCommand(CString name, CString url, CString postData);
StoreResult UpdateCommand(CString name, CString url, CString postData);
StoreResult DeleteCommand(CString name);
// The same, for the row of a name as the store holds it.
StoreResult InsertCommand(const StoredName& name, CString url, CString postData);
StoreResult UpdateCommand(const StoredName& name, CString url, CString postData);
StoreResult DeleteCommand(const StoredName& name);

// Every row in the table's own order; empty when anything fails.
std::vector<CommandRow> ReadCommands();
