#include "platform/gtk/gtk_internal.h"

#include <gdk/gdkx.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <thread>

#include "platform/gtk/gtk_busy_indicator.h"
#include "platform/gtk/gtk_multiline_text.h"
#include "platform/testing/ui_testing.h"
#include "platform/testing/web_page_script.h"

CDialog* TopModalDialog();

namespace ui_testing {

namespace {

// How many pointer and key events GTK has finished handling in the window the driver is
// sending to, by type: every event passes through HandleAndCount, so a driver call that
// sends events can wait until the widgets have handled them, whatever that took, instead of
// for a fixed time. Events for other windows (a late one for a closed dialog) do not count.
struct HandledCounts {
    unsigned long buttonPresses = 0;
    unsigned long buttonReleases = 0;
    unsigned long keyPresses = 0;
    unsigned long keyReleases = 0;
    unsigned long deletes = 0;  // the window manager's close requests
};
HandledCounts g_handled;
GdkWindow* g_watched = nullptr;  // the toplevel the driver is sending to

void HandleAndCount(GdkEvent* event, gpointer)
{
    GdkEventType type = event->type;
    bool watched = g_watched && event->any.window && gdk_window_get_toplevel(event->any.window) == g_watched;
    // As the program's own handler does: the busy wait first. An event it keeps or refuses
    // has been handled too.
    if (!TakeBusyEvent(event)) gtk_main_do_event(event);
    if (!watched) return;
    if (type == GDK_BUTTON_PRESS) ++g_handled.buttonPresses;
    else if (type == GDK_BUTTON_RELEASE) ++g_handled.buttonReleases;
    else if (type == GDK_KEY_PRESS) ++g_handled.keyPresses;
    else if (type == GDK_KEY_RELEASE) ++g_handled.keyReleases;
    else if (type == GDK_DELETE) ++g_handled.deletes;
}

// Waits until `presses` and `releases` have reached the counts. A press can take the window
// away (a key that closes the dialog), and X then sends its release nowhere: once the
// presses are handled and `window` is gone or hidden, nothing more will come.
void PumpUntilHandled(const unsigned long& presses, unsigned long pressTarget, const unsigned long& releases,
                      unsigned long releaseTarget, GtkWidget* window)
{
    g_object_add_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&window));
    PumpUntil([&] {
        if (presses < pressTarget) return false;
        return releases >= releaseTarget || !window || !gtk_widget_get_mapped(window);
    });
    if (window) g_object_remove_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&window));
}

// Makes the events for `widget`'s toplevel count while it lives; a driver call inside a
// handler (a modal dialog's) counts its own window, and the outer one's again after it.
class WatchWindow {
public:
    explicit WatchWindow(GtkWidget* widget) : m_outer(g_watched)
    {
        g_watched = gtk_widget_get_window(gtk_widget_get_toplevel(widget));
    }
    ~WatchWindow() { g_watched = m_outer; }
    WatchWindow(const WatchWindow&) = delete;
    WatchWindow& operator=(const WatchWindow&) = delete;

private:
    GdkWindow* m_outer;
};

GdkModifierType Modifiers(unsigned keyState)
{
    unsigned m = 0;
    if (keyState & KS_CONTROL) m |= GDK_CONTROL_MASK;
    if (keyState & KS_SHIFT) m |= GDK_SHIFT_MASK;
    if (keyState & KS_ALT) m |= GDK_MOD1_MASK;
    return static_cast<GdkModifierType>(m);
}

bool PumpUntilDrawnWidget(GtkWidget* widget, int timeoutMs)
{
    bool drawn = false;
    auto onDraw = +[](GtkWidget*, cairo_t*, gpointer data) -> gboolean {
        *static_cast<bool*>(data) = true;
        return FALSE;
    };
    gulong handler = g_signal_connect_after(widget, "draw", G_CALLBACK(onDraw), &drawn);
    gtk_widget_queue_draw(widget);
    bool done = PumpUntil([&] { return drawn; }, timeoutMs);
    g_signal_handler_disconnect(widget, handler);
    return done;
}

// Brings the control's toplevel to the front with the keyboard focus, so that X delivers to it.
void Activate(GtkWidget* widget)
{
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    gtk_window_present(GTK_WINDOW(top));
    PumpUntil([&] { return gtk_widget_get_mapped(widget) && gtk_widget_get_window(widget); }, 5000);
    GdkWindow* gdkTop = gtk_widget_get_window(top);
    if (gdkTop && !gtk_window_is_active(GTK_WINDOW(top))) {
        gdk_window_focus(gdkTop, GDK_CURRENT_TIME);
        PumpUntil([&] { return gtk_window_is_active(GTK_WINDOW(top)); }, 5000);
    }
    // A frame drawn from here on has laid the widget out where the events will go.
    PumpUntilDrawnWidget(widget, 5000);
}

// Presses and releases the first button `count` times at (x, y) of the GDK window, and
// returns once GTK has handled every press and release.
void SimulateClicks(GtkWidget* widget, GdkWindow* window, int x, int y, int count)
{
    WatchWindow watch(widget);
    unsigned long presses = g_handled.buttonPresses + count;
    unsigned long releases = g_handled.buttonReleases + count;
    for (int i = 0; i < count; ++i) {
        gdk_test_simulate_button(window, x, y, 1, static_cast<GdkModifierType>(0), GDK_BUTTON_PRESS);
        gdk_test_simulate_button(window, x, y, 1, static_cast<GdkModifierType>(0), GDK_BUTTON_RELEASE);
    }
    PumpUntilHandled(g_handled.buttonPresses, presses, g_handled.buttonReleases, releases, gtk_widget_get_toplevel(widget));
}

// Clicks the middle of the widget `count` times.
void ClickCentre(GtkWidget* widget, int count)
{
    Activate(widget);
    GdkWindow* window = gtk_widget_get_window(widget);
    GtkAllocation a;
    gtk_widget_get_allocation(widget, &a);
    int wx = a.width / 2, wy = a.height / 2;
    if (!gtk_widget_get_has_window(widget)) {
        wx += a.x;
        wy += a.y;
    }
    SimulateClicks(widget, window, wx, wy, count);
}

}  // namespace

void InitGtk()
{
    static bool started = [] {
        // Synthesized key and button events arrive as core X events, which GDK reads only
        // when it does not use XInput 2.
        g_setenv("GDK_CORE_DEVICE_EVENTS", "1", TRUE);
        int argc = 0;
        char** argv = nullptr;
        bool ok = gtk_init_check(&argc, &argv);
        if (ok) gdk_event_handler_set(HandleAndCount, nullptr, nullptr);
        return ok;
    }();
    (void)started;
}

void PumpEvents(int ms)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
        while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
        if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (std::chrono::steady_clock::now() < until);
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until) return done();
        if (gtk_events_pending()) gtk_main_iteration_do(FALSE);
        else std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void PostTask(std::function<void()> task)
{
    auto* heapTask = new std::function<void()>(std::move(task));
    g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
    }, heapTask, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void PostTaskWhen(std::function<bool()> ready, std::function<void()> task)
{
    struct Pending {
        std::function<bool()> ready;
        std::function<void()> task;
        std::chrono::steady_clock::time_point giveUp;
    };
    auto* pending = new Pending{std::move(ready), std::move(task), std::chrono::steady_clock::now() + std::chrono::seconds(15)};
    g_timeout_add_full(G_PRIORITY_DEFAULT, 10, [](gpointer data) -> gboolean {
        auto* p = static_cast<Pending*>(data);
        if (!p->ready() && std::chrono::steady_clock::now() < p->giveUp) return G_SOURCE_CONTINUE;
        p->task();
        return G_SOURCE_REMOVE;
    }, pending, [](gpointer data) { delete static_cast<Pending*>(data); });
}

void WhenModalShown(std::function<void(CDialog*)> task)
{
    PostTaskWhen([] {
        CDialog* top = TopModalDialog();
        return top && InspectWindow(top).visible && gtk_widget_get_mapped(top->impl()->dialog->window) &&
               !top->impl()->dialog->initialising;
    }, [task = std::move(task)] { task(TopModalDialog()); });
}

void Click(CWnd* control) { ClickCentre(control->impl()->widget, 1); }

void DoubleClick(CWnd* control) { ClickCentre(control->impl()->widget, 2); }

void ClickListRow(CWnd* listBox, int index, bool doubleClick)
{
    GtkTreeView* view = GTK_TREE_VIEW(listBox->impl()->widget);
    Activate(GTK_WIDGET(view));
    GtkTreePath* path = gtk_tree_path_new_from_indices(index, -1);
    GdkRectangle cell;
    gtk_tree_view_get_cell_area(view, path, nullptr, &cell);
    gtk_tree_path_free(path);
    // Events go to the view's bin window, whose coordinates are what the cell area gives.
    GdkWindow* bin = gtk_tree_view_get_bin_window(view);
    SimulateClicks(GTK_WIDGET(view), bin, cell.x + 5, cell.y + cell.height / 2, doubleClick ? 2 : 1);
}

void PressKey(CWnd* control, unsigned keyval, unsigned modifiers)
{
    GtkWidget* widget = control->impl()->widget;
    Activate(widget);
    if (!gtk_widget_has_focus(widget)) gtk_widget_grab_focus(widget);
    PumpEvents();
    // The pointer goes into the window first: without a window manager, X gives the keyboard
    // to the window under the pointer.
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    GdkWindow* window = gtk_widget_get_window(top);
    WatchWindow watch(top);
    unsigned long presses = g_handled.keyPresses + 1;
    unsigned long releases = g_handled.keyReleases + 1;
    gdk_test_simulate_key(window, 4, 4, keyval, Modifiers(modifiers), GDK_KEY_PRESS);
    gdk_test_simulate_key(window, 4, 4, keyval, Modifiers(modifiers), GDK_KEY_RELEASE);
    PumpUntilHandled(g_handled.keyPresses, presses, g_handled.keyReleases, releases, top);
}

void TypeText(CWnd* control, const std::string& ascii)
{
    for (char c : ascii) PressKey(control, gdk_unicode_to_keyval(static_cast<unsigned char>(c)), 0);
}

bool ChooseWindowMenuItem(CWnd* dialog, unsigned commandId)
{
    if (!dialog->impl() || !dialog->impl()->dialog) return false;
    GtkWidget* menu = dialog->impl()->dialog->menu.menu;
    if (!menu) return false;
    GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
    GtkWidget* found = nullptr;
    for (GList* each = children; each; each = each->next) {
        auto* item = static_cast<GtkWidget*>(each->data);
        if (!GTK_IS_SEPARATOR_MENU_ITEM(item) && GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(item), "command-id")) == commandId)
            found = item;
    }
    g_list_free(children);
    if (!found) return false;
    gtk_menu_item_activate(GTK_MENU_ITEM(found));
    return true;
}

void CloseWindow(CWnd* dialog)
{
    GtkWidget* window = dialog->impl()->dialog->window;
    GdkWindow* gdkWindow = gtk_widget_get_window(window);
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_window_get_display(gdkWindow));
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = GDK_WINDOW_XID(gdkWindow);
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    WatchWindow watch(window);
    unsigned long deletes = g_handled.deletes + 1;
    XSendEvent(display, GDK_WINDOW_XID(gdkWindow), False, NoEventMask, &event);
    XFlush(display);
    // Returns once the window has handled the close request (whatever it decided).
    PumpUntil([&] { return g_handled.deletes >= deletes; });
}

BusyFacts InspectBusy(CWnd* dialog)
{
    if (!dialog || !dialog->impl() || !dialog->impl()->dialog) return {};
    BusyIndicatorState state = InspectBusyIndicator(*dialog->impl()->dialog);
    return {state.busy, state.spinning, state.cancelShown, state.subtitle, state.refusals};
}

void ClickBusyCancel(CWnd* dialog)
{
    GtkWidget* button = dialog && dialog->impl() && dialog->impl()->dialog ? BusyCancelButton(*dialog->impl()->dialog) : nullptr;
    if (!button) return;
    // Shown as the wait began: it may not have its place yet.
    PumpUntil([&] { return gtk_widget_get_mapped(button) && gtk_widget_get_allocated_width(button) > 1; }, 5000);
    ClickCentre(button, 1);
}

void ObserveBusyProgress(std::function<void(const std::string&)> observer) { ::ObserveBusyProgress(std::move(observer)); }

namespace {

struct FrameLog {
    std::vector<std::chrono::steady_clock::time_point> painted;
    guint tick = 0;
    gulong afterPaint = 0;
};

FrameLog g_frameLog;

// A frame for one pixel: the log measures whether the window can paint, not what painting costs.
gboolean RequestFrame(GtkWidget* widget, GdkFrameClock*, gpointer)
{
    gtk_widget_queue_draw_area(widget, 0, 0, 1, 1);
    return G_SOURCE_CONTINUE;
}

void NotePainted(GdkFrameClock*, gpointer) { g_frameLog.painted.push_back(std::chrono::steady_clock::now()); }

}  // namespace

void StartFrameLog(CWnd* dialog)
{
    GtkWidget* window = dialog->impl()->dialog->window;
    g_frameLog.painted.clear();
    g_frameLog.tick = gtk_widget_add_tick_callback(window, RequestFrame, nullptr, nullptr);
    g_frameLog.afterPaint = g_signal_connect(gtk_widget_get_frame_clock(window), "after-paint", G_CALLBACK(NotePainted), nullptr);
}

std::vector<std::chrono::steady_clock::time_point> StopFrameLog(CWnd* dialog)
{
    GtkWidget* window = dialog->impl()->dialog->window;
    gtk_widget_remove_tick_callback(window, g_frameLog.tick);
    g_signal_handler_disconnect(gtk_widget_get_frame_clock(window), g_frameLog.afterPaint);
    return std::move(g_frameLog.painted);
}

void OwnClipboard(const std::string& utf8)
{
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), utf8.c_str(), -1);
    // The X server has taken the ownership once a round trip has come back.
    gdk_display_sync(gdk_display_get_default());
    PumpEvents();
}

CDialog* TopModalDialog() { return ::TopModalDialog(); }

WidgetFacts Inspect(CWnd* control)
{
    WidgetFacts facts;
    WindowImpl* impl = control ? control->impl() : nullptr;
    if (!impl) return facts;
    GtkWidget* w = impl->widget;
    facts.visible = gtk_widget_is_visible(w);
    facts.sensitive = gtk_widget_is_sensitive(w);
    facts.focused = gtk_widget_is_focus(w);
    GtkAllocation a;
    gtk_widget_get_allocation(impl->box, &a);
    facts = {facts.visible, facts.sensitive, facts.focused, a.x, a.y, a.width, a.height, G_OBJECT_TYPE_NAME(w)};
    if (GTK_IS_TEXT_VIEW(w)) {
        facts.wraps = gtk_text_view_get_wrap_mode(GTK_TEXT_VIEW(w)) != GTK_WRAP_NONE;
        facts.editable = gtk_text_view_get_editable(GTK_TEXT_VIEW(w));
    }
    if (GTK_IS_ENTRY(w)) facts.editable = gtk_editable_get_editable(GTK_EDITABLE(w));
    if (GTK_IS_SCROLLED_WINDOW(impl->outer)) {
        GtkPolicyType h, v;
        gtk_scrolled_window_get_policy(GTK_SCROLLED_WINDOW(impl->outer), &h, &v);
        facts.verticalScroll = v == GTK_POLICY_ALWAYS;
    }
    return facts;
}

WindowFacts InspectWindow(CWnd* dialog)
{
    WindowFacts facts;
    if (!dialog || !dialog->impl() || !dialog->impl()->dialog) return facts;
    DialogState* state = dialog->impl()->dialog;
    GtkWindow* window = GTK_WINDOW(state->window);
    facts.title = gtk_window_get_title(window) ?: "";
    GtkAllocation a;
    gtk_widget_get_allocation(state->client, &a);
    facts.width = a.width;
    facts.height = a.height;
    facts.resizable = gtk_window_get_resizable(window);
    facts.modal = gtk_window_get_modal(window);
    facts.visible = gtk_widget_get_visible(state->window);
    GdkWindow* gdkWindow = gtk_widget_get_window(state->window);
    facts.maximized = gdkWindow && (gdk_window_get_state(gdkWindow) & GDK_WINDOW_STATE_MAXIMIZED);
    return facts;
}

void RequestClientSize(CWnd* dialog, int width, int height)
{
    DialogState* state = dialog->impl()->dialog;
    GdkWindow* toplevel = gtk_widget_get_window(state->window);
    GtkAllocation client;
    gtk_widget_get_allocation(state->client, &client);
    // The X window holds the title bar and the invisible resize margins around the client.
    gdk_window_resize(toplevel, width + gdk_window_get_width(toplevel) - client.width,
                      height + gdk_window_get_height(toplevel) - client.height);
}

std::string LabelText(CWnd* label)
{
    if (!label || !label->impl() || !GTK_IS_LABEL(label->impl()->widget)) return {};
    return gtk_label_get_text(GTK_LABEL(label->impl()->widget));
}

std::vector<ControlFacts> ListControls(CWnd* dialog)
{
    std::vector<ControlFacts> list;
    if (!dialog || !dialog->impl() || !dialog->impl()->dialog) return list;
    for (const auto& control : dialog->impl()->dialog->controls) {
        ControlFacts facts;
        facts.id = control->id;
        facts.typeName = G_OBJECT_TYPE_NAME(control->widget);
        if (GTK_IS_LABEL(control->widget)) {
            facts.text = gtk_label_get_text(GTK_LABEL(control->widget));
            facts.underlined = gtk_label_get_mnemonic_keyval(GTK_LABEL(control->widget)) != GDK_KEY_VoidSymbol;
        } else if (GTK_IS_BUTTON(control->widget)) {
            GtkWidget* child = gtk_bin_get_child(GTK_BIN(control->widget));
            if (GTK_IS_LABEL(child)) facts.text = gtk_label_get_text(GTK_LABEL(child));
        } else if (control->object) {
            facts.text = ToUtf8(control->object->GetWindowText().str());
        }
        GtkAllocation a;
        gtk_widget_get_allocation(control->box, &a);
        facts.x = a.x;
        facts.y = a.y;
        facts.width = a.width;
        facts.height = a.height;
        gtk_widget_get_allocation(control->outer, &a);
        facts.contentWidth = a.width;
        facts.contentHeight = a.height;
        facts.tabStop = control->style & WS_TABSTOP;
        list.push_back(facts);
    }
    return list;
}

PixelRect TemplateRect(CWnd* dialog, size_t index)
{
    DialogState* state = dialog->impl()->dialog;
    const ControlTemplate& t = state->tmpl->controls[index];
    CRect r = state->ToPixels(t.x, t.y, t.cx, t.cy);
    return {r.left, r.top, r.Width(), r.Height()};
}

PixelRect TemplateClientRect(CWnd* dialog)
{
    DialogState* state = dialog->impl()->dialog;
    CRect r = state->ToPixels(0, 0, state->tmpl->cx, state->tmpl->cy);
    return {r.left, r.top, r.Width(), r.Height()};
}

bool PumpUntilDrawn(CWnd* control, int timeoutMs) { return PumpUntilDrawnWidget(control->impl()->widget, timeoutMs); }

void ObserveControlMoves(std::function<void(int id)> observer) { SetControlMovedHook(std::move(observer)); }

void SetTextUtf8(CWnd* control, const std::string& utf8)
{
    GtkWidget* w = control->impl()->widget;
    if (GTK_IS_ENTRY(w)) gtk_entry_set_text(GTK_ENTRY(w), utf8.c_str());
    else if (GTK_IS_TEXT_VIEW(w)) SetMultiLineText(gtk_text_view_get_buffer(GTK_TEXT_VIEW(w)), utf8);
}

std::string TextUtf8(CWnd* control)
{
    GtkWidget* w = control->impl()->widget;
    if (GTK_IS_ENTRY(w)) return gtk_entry_get_text(GTK_ENTRY(w));
    return GTK_IS_TEXT_VIEW(w) ? MultiLineText(gtk_text_view_get_buffer(GTK_TEXT_VIEW(w))) : std::string();
}

std::string RunPageScript(CWnd* browserControl, const std::string& script)
{
    return RunPageScriptIn(browserControl->impl()->widget, script);
}

bool PageLoaded(CWnd* browserControl)
{
    return !webkit_web_view_is_loading(WEBKIT_WEB_VIEW(browserControl->impl()->widget));
}

std::string PageUri(CWnd* browserControl)
{
    const char* uri = webkit_web_view_get_uri(WEBKIT_WEB_VIEW(browserControl->impl()->widget));
    return uri ? uri : "";
}

std::string BrowserNotice(CWnd* browserControl)
{
    std::string text;
    GtkWidget* outer = browserControl->impl()->outer;
    if (!GTK_IS_CONTAINER(outer)) return text;
    GList* children = gtk_container_get_children(GTK_CONTAINER(outer));
    for (GList* child = children; child; child = child->next)
        if (GTK_IS_LABEL(child->data) && gtk_widget_get_visible(GTK_WIDGET(child->data)))
            text = gtk_label_get_text(GTK_LABEL(child->data));
    g_list_free(children);
    return text;
}

void TerminateWebProcess(CWnd* browserControl)
{
    webkit_web_view_terminate_web_process(WEBKIT_WEB_VIEW(browserControl->impl()->widget));
}

}  // namespace ui_testing
