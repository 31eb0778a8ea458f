// The program's entry: locale from the environment, GTK, then the application object.
#include <gtk/gtk.h>

#include <clocale>

#include "platform/framework/app.h"
#include "platform/gtk/gtk_internal.h"
#include "platform/webkit/web_environment.h"

void InstallGtkMessageBoxPresenter();

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    PrepareWebEnvironment();
    gtk_init(&argc, &argv);
    // Every event passes the busy wait first, which keeps cancel keys and refuses the rest.
    gdk_event_handler_set(HandleProgramEvent, nullptr, nullptr);
    InstallGtkMessageBoxPresenter();
    CWinApp* app = AfxGetApp();
    if (!app) return 1;
    app->InitInstance();
    return 0;
}
