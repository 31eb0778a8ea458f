#pragma once
// Command names live in the database as UTF-8, while the rest of the program speaks the
// system's ANSI code page; these two carry a name across, through UTF-16.
#include "platform/text/CString.h"

CString AnsiToUtf8(CString text);
CString Utf8ToAnsi(CString text);
