#pragma once
// Data exchange between a dialog's controls and its fields.
#include "platform/text/CString.h"

class CWnd;
class CDialog;

class CDataExchange {
public:
    CDataExchange(CDialog* dialog, bool saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}
    bool m_bSaveAndValidate;
    CDialog* m_pDlgWnd;
};

// Text row: pull sets the field to the control's whole text, push writes it into the control.
void DDX_Text(CDataExchange* dx, int id, CString& value);
// Attach row: binds the object to the control the first time, nothing afterwards.
void DDX_Control(CDataExchange* dx, int id, CWnd& control);
