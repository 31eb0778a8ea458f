/*
 * Each converts a name with ConvertCodePage, between the ANSI code page and UTF-8.
 */
#include "commands/name_conversion.h"

#include "platform/text/codepage.h"

CString AnsiToUtf8(CString text)
{
    return CString(ConvertCodePage(CP_ACP, CP_UTF8, text.str()));
}

CString Utf8ToAnsi(CString text)
{
    return CString(ConvertCodePage(CP_UTF8, CP_ACP, text.str()));
}
