// The application object, start-up helpers, and message boxes as GTK dialogs.
#include "platform/gtk/gtk_internal.h"

#include "platform/framework/app.h"
#include "platform/framework/message_box.h"
#include "platform/text/codepage.h"

namespace {
CWinApp* g_app = nullptr;
}

CWinApp::CWinApp() { g_app = this; }

CWinApp::~CWinApp()
{
    if (g_app == this) g_app = nullptr;
}

bool CWinApp::InitInstance() { return true; }

CWinApp* AfxGetApp() { return g_app; }

CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }

long CoInitialize(void*) { return 0; }

int ShowGtkMessageBox(CWnd* owner, const MessageBoxCall& call)
{
    if (!owner) owner = AfxGetMainWnd();
    GtkWindow* parent = owner && owner->impl() && owner->impl()->dialog ? GTK_WINDOW(owner->impl()->dialog->window) : nullptr;
    GtkMessageType kind = (call.type & 0xF0) == MB_ICONERROR     ? GTK_MESSAGE_ERROR
                        : (call.type & 0xF0) == MB_ICONWARNING   ? GTK_MESSAGE_WARNING
                        : (call.type & 0xF0) == MB_ICONINFORMATION ? GTK_MESSAGE_INFO
                                                                  : GTK_MESSAGE_OTHER;
    GtkWidget* box = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, kind, GTK_BUTTONS_OK, "%s", ToUtf8(call.text).c_str());
    gtk_window_set_title(GTK_WINDOW(box), ToUtf8(call.caption).c_str());
    gtk_dialog_run(GTK_DIALOG(box));
    gtk_widget_destroy(box);
    return IDOK;
}

void InstallGtkMessageBoxPresenter() { SetMessageBoxPresenter(ShowGtkMessageBox); }
