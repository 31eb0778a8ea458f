/*
 * Builds the viewer from the IDD_DIALOG_BODY template and binds m_text to the IDC_EDIT_BODY edit
 * through data exchange.
 */
#include "tools/dialog_body.h"

#include "platform/framework/data_exchange.h"
#include "res/resource.h"

CDialogBody::CDialogBody(CWnd* parent) : CDialogEx(IDD_DIALOG_BODY, parent) {}

void CDialogBody::DoDataExchange(CDataExchange* dx)
{
    CDialogEx::DoDataExchange(dx);
    DDX_Text(dx, IDC_EDIT_BODY, m_text);
}
