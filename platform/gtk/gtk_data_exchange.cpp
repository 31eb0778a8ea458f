// Data exchange between a dialog's members and its controls.
#include "platform/gtk/gtk_internal.h"

#include "platform/framework/data_exchange.h"

// Copies the control's text into value when saving, otherwise writes value into the control; if no
// control has this id, neither side changes.
void DDX_Text(CDataExchange* dx, int id, CString& value)
{
    CWnd* control = dx->m_pDlgWnd->GetDlgItem(id);
    if (!control) return;
    if (dx->m_bSaveAndValidate) value = control->GetWindowText();
    else control->SetWindowText(value);
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control)
{
    // A wrapper already bound keeps its implementation, so exchanging data again does not rebind
    // it.
    if (control.impl()) return;
    CWnd* item = dx->m_pDlgWnd->GetDlgItem(id);
    if (item && item->impl()) control.AttachImpl(item->impl());
}
