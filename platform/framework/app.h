#pragma once
// The application object and start-up.
#include "platform/framework/wnd.h"

class CWinApp : public CCmdTarget {
public:
    CWinApp();
    ~CWinApp() override;
    virtual bool InitInstance();

    CWnd* m_pMainWnd = nullptr;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();

// Makes embedded controls in templates live: registers the browser control for its class id.
void AfxEnableControlContainer();
// Starting COM has nothing to do here; kept as the step start-up takes.
long CoInitialize(void* reserved);
