#pragma once
// Named requests kept in ./httpcmd.db3, table cmd. Each call opens the file, runs one
// statement and closes it again. Names are stored as UTF-8; URL and post data keep the
// bytes of the system's ANSI code page. Write calls return true when their statement ran to
// completion, also when it matched no row.
#include <vector>

#include "commands/name_conversion.h"
#include "platform/text/CString.h"

struct CommandRow {
    CString name;      // in the ANSI code page
    CString url;
    CString postData;
    CString type;
};

bool InsertCommand(CString name, CString url, CString postData);
bool UpdateCommand(CString name, CString url, CString postData);
bool DeleteCommand(CString name);

// Every row in the table's own order; empty when anything fails.
std::vector<CommandRow> ReadCommands();
