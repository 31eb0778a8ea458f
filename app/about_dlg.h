#pragma once
#include "platform/framework/dialog.h"

// The About box: template only; OK closes it.
class CAboutDlg : public CDialog {
public:
    CAboutDlg();
};
