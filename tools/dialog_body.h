#pragma once
// The text viewer: one large multi-line edit showing m_text; nothing is read back.
#include "platform/framework/dialog.h"

class CDialogBody : public CDialogEx {
public:
    explicit CDialogBody(CWnd* parent = nullptr);
    CString m_text;

protected:
    void DoDataExchange(CDataExchange* dx) override;
};
