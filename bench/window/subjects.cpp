// The processes the window benchmarks measure: the program's main window, and a bare GTK
// window holding one WebKit view, each started fresh by the runner. A subject writes one
// line "ready <milliseconds>" to stdout when it has done what it was asked, then idles until
// the runner ends it.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/varnel_dlg.h"
#include "bench/window/subjects.h"
#include "platform/framework/app.h"
#include "platform/framework/message_box.h"
#include "platform/testing/ui_testing.h"
#include "platform/webkit/web_environment.h"
#include "res/resource.h"

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void SayReady(double ms)
{
    std::printf("ready %.1f\n", ms);
    std::fflush(stdout);
}

[[noreturn]] void IdleForever()
{
    for (;;) gtk_main_iteration_do(TRUE);
}

// --- the bare window ----------------------------------------------------------------------

struct BareWindow {
    WebKitWebView* view = nullptr;
    std::string url;
    Clock::time_point start;
    bool reported = false;
};

void OnBareLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data)
{
    auto* bare = static_cast<BareWindow*>(data);
    if (event != WEBKIT_LOAD_FINISHED || bare->reported) return;
    const char* uri = webkit_web_view_get_uri(view);
    if (!uri || bare->url != uri) return;
    bare->reported = true;
    SayReady(MillisecondsSince(bare->start));
}

enum class BareSetup { Defaults, ProgramSettings, ProgramSettingsAndScript };

// A window with nothing but a WebKit view: with WebKit's defaults, with the program's WebKit
// settings, or with those and the navigation script the program injects into every frame.
[[noreturn]] int RunBare(BareSetup setup, const std::string& url)
{
    bool ours = setup != BareSetup::Defaults;
    if (ours) PrepareWebEnvironment();
    int argc = 0;
    char** argv = nullptr;
    gtk_init(&argc, &argv);
    static BareWindow bare;
    bare.url = url;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1290, 810);
    WebKitUserContentManager* script =
        setup == BareSetup::ProgramSettingsAndScript ? NewNavigationContentManager() : nullptr;
    GtkWidget* view = ours ? NewConfiguredWebView(script) : webkit_web_view_new();
    bare.view = WEBKIT_WEB_VIEW(view);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(view, "load-changed", G_CALLBACK(OnBareLoadChanged), &bare);
    webkit_web_view_load_uri(bare.view, url.c_str());
    gtk_widget_show_all(window);
    bare.start = Clock::now();
    if (url == "about:blank") SayReady(0);
    IdleForever();
}

// --- the program's window -----------------------------------------------------------------

CWnd* Item(CDialog& dlg, int id) { return dlg.GetDlgItem(id); }

// The main window as the program opens it, after its start-up navigation has been captured.
std::unique_ptr<CVarnelDlg> OpenMainWindow()
{
    if (!getenv("BASELINE")) PrepareWebEnvironment();
    int argc = 0;
    char** argv = nullptr;
    gtk_init(&argc, &argv);
    AfxSetResourceTable(&TolmiraResources());
    AfxEnableControlContainer();
    // A failed fetch would otherwise wait for someone to press OK.
    SetMessageBoxPresenter([](CWnd*, const MessageBoxCall& call) {
        std::fprintf(stderr, "message box: %s\n", call.text.c_str());
        return IDOK;
    });
    auto dlg = std::make_unique<CVarnelDlg>();
    if (!dlg->Create()) {
        std::fprintf(stderr, "the main window did not open\n");
        std::exit(1);
    }
    CWnd* browser = Item(*dlg, IDC_EXPLORER);
    ui_testing::PumpUntil([&] {
        return ui_testing::PageUri(browser) == "about:blank" && ui_testing::PageLoaded(browser);
    });
    return dlg;
}

// Run on `url` with `formData`, as the Run button does; ready once the browser has shown
// the page (a GET) or once the body has been written into the page (a POST).
[[noreturn]] int RunOurs(const std::string& url, const std::string& formData)
{
    std::unique_ptr<CVarnelDlg> dlg = OpenMainWindow();
    if (url.empty()) {
        SayReady(0);
        IdleForever();
    }
    Item(*dlg, IDC_EDIT_URL)->SetWindowText(url.c_str());
    Item(*dlg, IDC_EDIT_POSTDATA)->SetWindowText(formData.c_str());
    CWnd* browser = Item(*dlg, IDC_EXPLORER);
    Clock::time_point start = Clock::now();
    dlg->SendMessage(WM_COMMAND, IDC_BUTTON_RUN);
    if (formData.empty()) {
        ui_testing::PumpUntil([&] { return ui_testing::PageUri(browser) == url && ui_testing::PageLoaded(browser); },
                              600000);
    }
    double ms = MillisecondsSince(start);
    if (dlg->m_responseBody.IsEmpty()) std::fprintf(stderr, "the run brought no body\n");
    SayReady(ms);
    IdleForever();
}

}  // namespace

int RunSubject(int argc, char** argv)
{
    std::string kind = argc > 0 ? argv[0] : "";
    std::string url = argc > 1 ? argv[1] : "";
    std::string formData = argc > 2 ? argv[2] : "";
    std::string page = url.empty() ? "about:blank" : url;
    if (kind == "bare") RunBare(BareSetup::Defaults, page);
    if (kind == "bare-ours") RunBare(BareSetup::ProgramSettings, page);
    if (kind == "bare-script") RunBare(BareSetup::ProgramSettingsAndScript, page);
    if (kind == "ours") RunOurs(url, formData);
    std::fprintf(stderr, "unknown subject %s\n", kind.c_str());
    return 2;
}
