// The one application object: it runs the main window modally and ends with it.
#include "app/varnel_app.h"

#include "app/exchange_progress.h"
#include "app/varnel_dlg.h"
#include "res/resource.h"

CVarnelApp::CVarnelApp() { AfxSetResourceTable(&TolmiraResources()); }

bool CVarnelApp::InitInstance()
{
    AfxEnableControlContainer();
    CoInitialize(nullptr);
    CVarnelDlg dlg;
    m_pMainWnd = &dlg;
    InstallExchangeProgress(&dlg);
    dlg.DoModal();
    InstallExchangeProgress(nullptr);
    m_pMainWnd = nullptr;
    return false;
}

CVarnelApp theApp;
