#include "platform/text/codepage.h"
#include "tools/text_ops.h"

// The result gets whatever room it needs: a thread code page such as UTF-8 can take three
// bytes for one UTF-16 unit, and a fixed two bytes per unit would lose such text entirely.
CString Utf8ToThreadAnsi(const char* utf8)
{
    if (!utf8) return {};
    return CString(ConvertCodePage(CP_UTF8, CP_THREAD_ACP, utf8));
}
