// Format and Decode: the last body broken into lines (and, for Decode, percent-decoded and
// read as UTF-8), shown in the text viewer. The stored body itself never changes.
#include "app/varnel_dlg.h"
#include "tools/dialog_body.h"
#include "tools/text_ops.h"

void CVarnelDlg::OnFormat()
{
    ShowBodyInBrowser();
    CDialogBody viewer;
    viewer.m_text = m_responseBody;
    InsertLineBreaks(viewer.m_text);
    viewer.DoModal();
}

void CVarnelDlg::OnDecode()
{
    ShowBodyInBrowser();
    CDialogBody viewer;
    viewer.m_text = m_responseBody;
    InsertLineBreaks(viewer.m_text);
    viewer.m_text = PercentDecode(viewer.m_text);
    viewer.DoModal();
}
