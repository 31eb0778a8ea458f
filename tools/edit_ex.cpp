#include "tools/edit_ex.h"

BEGIN_MESSAGE_MAP(CEditEx, CEdit)
    ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

bool CEditEx::PreTranslateMessage(MSG* message)
{
    // Ctrl as it was with this key press; Shift and Alt do not matter.
    if (message->message == WM_KEYDOWN && message->wParam == 'A' && (GetKeyState(VK_CONTROL) & 0x8000)) {
        SelectAll();
        return true;
    }
    return CEdit::PreTranslateMessage(message);
}

void CEditEx::OnLButtonDblClk(unsigned, CPoint) { SelectAll(); }

void CEditEx::SelectAll()
{
    SetSel(0, -1);
    ScrollCaret();
}
