// The application object and start-up helpers.
#include "platform/gtk/gtk_internal.h"

#include "platform/framework/app.h"

namespace {
// Set by each CWinApp constructor, so the last one built holds it, and cleared only by that one's
// destructor.
CWinApp* g_app = nullptr;
}

CWinApp::CWinApp() { g_app = this; }

CWinApp::~CWinApp()
{
    if (g_app == this) g_app = nullptr;
}

bool CWinApp::InitInstance() { return true; }

CWinApp* AfxGetApp() { return g_app; }

// Null when no application object exists.
CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }

long CoInitialize(void*) { return 0; }
