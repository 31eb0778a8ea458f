// Message boxes as modal GTK message dialogs. Kept apart from the windows, so that a program
// that only ever shows a box (the launcher) links GTK and no more.
#include "platform/gtk/gtk_internal.h"

#include "platform/framework/app.h"
#include "platform/text/codepage.h"
#include "platform/framework/message_box.h"

namespace {

int ShowGtkMessageBox(CWnd* owner, const MessageBoxCall& call)
{
    if (!owner) owner = AfxGetMainWnd();
    // The user closed the window while this was on its way (a request cancelled by the close
    // box): the program is ending and there is nobody left to tell.
    DialogState* dialog = owner && owner->impl() ? owner->impl()->dialog : nullptr;
    if (dialog && (dialog->closePending || dialog->ended)) return IDOK;
    GtkWindow* parent = owner && owner->impl() && owner->impl()->dialog ? GTK_WINDOW(owner->impl()->dialog->window) : nullptr;
    GtkMessageType kind = (call.type & 0xF0) == MB_ICONERROR     ? GTK_MESSAGE_ERROR
                        : (call.type & 0xF0) == MB_ICONWARNING   ? GTK_MESSAGE_WARNING
                        : (call.type & 0xF0) == MB_ICONINFORMATION ? GTK_MESSAGE_INFO
                                                                  : GTK_MESSAGE_OTHER;
    GtkWidget* box = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, kind, GTK_BUTTONS_OK, "%s", ConvertCodePage(CP_ACP, CP_UTF8, call.text).c_str());
    gtk_window_set_title(GTK_WINDOW(box), ConvertCodePage(CP_ACP, CP_UTF8, call.caption).c_str());
    gtk_dialog_run(GTK_DIALOG(box));
    gtk_widget_destroy(box);
    return IDOK;
}

}  // namespace

void InstallGtkMessageBoxPresenter() { SetMessageBoxPresenter(ShowGtkMessageBox); }

void ShowMessageBoxWithoutWindows(int* argc, char*** argv, const char* text, unsigned type)
{
    if (gtk_init_check(argc, argv)) InstallGtkMessageBoxPresenter();
    AfxMessageBox(text, type);
}
