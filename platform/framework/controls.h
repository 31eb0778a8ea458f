#pragma once
// The control classes the program attaches to its dialogs' controls.
#include "platform/framework/wnd.h"

class CEdit : public CWnd {
public:
    // Selects from start to end; end -1 means to the end of the text.
    void SetSel(int start, int end);
    void GetSel(int& start, int& end) const;
    // Scrolls the caret into view.
    void ScrollCaret();
    void ReplaceSel(const char* text);
};

enum : int { LB_ERR = -1 };

class CListBox : public CWnd {
public:
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    // Inserts by position; -1 appends. Never sorts. Returns the index, or LB_ERR.
    int InsertString(int index, const char* text);
    int DeleteString(int index);
    void GetText(int index, CString& text) const;
};
