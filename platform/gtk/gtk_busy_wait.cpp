// The busy wait: a nested main loop behind an event filter that lets painting, the window
// system's queries and the Cancel button through, turns Esc and the close box into a cancel,
// and refuses every other key and click visibly.
#include "platform/framework/busy_wait.h"

#include <vector>

#include "platform/framework/busy_state.h"
#include "platform/framework/dialog.h"
#include "platform/gtk/gtk_busy_indicator.h"
#include "platform/gtk/gtk_internal.h"

namespace {

// The progress is shown more often than the 250 ms promised, so that it never looks stuck.
constexpr guint kProgressIntervalMs = 100;
// How often the wait looks whether the work is done: the worker does not wake the main loop.
constexpr guint kDonePollMs = 5;
// How long the note about a refused key or click stays in the title bar.
constexpr gint64 kRefusalNoteMicroseconds = 2 * G_USEC_PER_SEC;

// Keys under which the spinner and Cancel button are stored on the header bar; EnsureIndicator
// tests the spinner key so the widgets are made only once per window.
constexpr const char* kSpinnerKey = "tolmira-busy-spinner";
constexpr const char* kCancelKey = "tolmira-busy-cancel";

// One per WaitWhileBusy call, living on that call's stack; Waits() points to it only while its
// loop runs, and the progress timer holds its address.
struct ActiveWait {
    DialogState* dialog = nullptr;
    const BusyWork* work = nullptr;
    // Set by the first Cancel, so the work is asked to cancel and the cancel counted only once
    // however often Esc is pressed.
    bool cancelled = false;
    // The close box of the waiting window was pressed; the close is carried out only after the
    // wait has ended.
    bool closeAsked = false;
    // Monotonic time in microseconds of the last refused key or click, 0 when none; ShowProgress
    // appends the refusal note for 2 s after it.
    gint64 refusedAt = 0;
};

// Nested waits push in order, so back() is always the innermost; TakeBusyEvent acts only for that
// one.
std::vector<ActiveWait*>& Waits()
{
    static std::vector<ActiveWait*> waits;
    return waits;
}

// Counts refusals across all windows and waits and is never reset; InspectBusyIndicator reports it
// unchanged.
unsigned long g_refusals = 0;
std::function<void(const std::string&)> g_progressObserver;

GtkWidget* HeaderWidget(const DialogState& dialog, const char* key)
{
    // Null when the dialog has no header bar or the widget has not been made yet.
    return dialog.headerBar ? static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(dialog.headerBar), key)) : nullptr;
}

void SetSubtitle(DialogState& dialog, const std::string& utf8)
{
    if (dialog.headerBar) gtk_header_bar_set_subtitle(GTK_HEADER_BAR(dialog.headerBar), utf8.c_str());
}

// The spinner and the Cancel button live in the title bar, made on the window's first wait.
void EnsureIndicator(DialogState& dialog)
{
    // A dialog without a header bar gets no spinner or Cancel button; ShowIndicator still sets its
    // cursor.
    if (!dialog.headerBar || HeaderWidget(dialog, kSpinnerKey)) return;
    GtkWidget* spinner = gtk_spinner_new();
    GtkWidget* cancel = gtk_button_new_with_label("取消");
    gtk_widget_set_name(cancel, "busy-cancel");
    // Packed from the end, the first widget packed sits at the far edge: Cancel outermost, the
    // spinner just inside it.
    gtk_header_bar_pack_end(GTK_HEADER_BAR(dialog.headerBar), cancel);
    gtk_header_bar_pack_end(GTK_HEADER_BAR(dialog.headerBar), spinner);
    g_object_set_data(G_OBJECT(dialog.headerBar), kSpinnerKey, spinner);
    g_object_set_data(G_OBJECT(dialog.headerBar), kCancelKey, cancel);
}

void ShowIndicator(DialogState& dialog, bool on)
{
    GtkWidget* spinner = HeaderWidget(dialog, kSpinnerKey);
    GtkWidget* cancel = HeaderWidget(dialog, kCancelKey);
    if (spinner) {
        gtk_widget_set_visible(spinner, on);
        if (on) gtk_spinner_start(GTK_SPINNER(spinner));
        else gtk_spinner_stop(GTK_SPINNER(spinner));
    }
    if (cancel) gtk_widget_set_visible(cancel, on);
    GdkWindow* window = dialog.window ? gtk_widget_get_window(dialog.window) : nullptr;
    if (!window) return;
    // A null cursor returns the window to its parent's cursor when the wait ends.
    GdkCursor* cursor = on ? gdk_cursor_new_from_name(gdk_window_get_display(window), "progress") : nullptr;
    gdk_window_set_cursor(window, cursor);
    // The window keeps its own reference to the cursor, so ours is dropped at once.
    if (cursor) g_object_unref(cursor);
}

void ShowProgress(ActiveWait& wait)
{
    // The work reports progress in the locale's character set; GTK needs UTF-8.
    std::string text = ToUtf8(wait.work->progress());
    // The cancel note wins over the refusal note. Example: a key refused at t shows its note on
    // the ticks up to t+2 s; the first 100 ms tick after that shows the bare progress again.
    if (wait.cancelled)
        text += "（正在取消）";
    else if (wait.refusedAt && g_get_monotonic_time() - wait.refusedAt < kRefusalNoteMicroseconds)
        text += "（请求进行中：只有 Esc 或“取消”可用）";
    if (wait.dialog) SetSubtitle(*wait.dialog, text);
    // The observer gets exactly the subtitle text, notes included.
    if (g_progressObserver) g_progressObserver(text);
}

void Cancel(ActiveWait& wait)
{
    if (wait.cancelled) return;
    wait.cancelled = true;
    CountBusyCancel();
    // Only a request: the loop in WaitWhileBusy still runs until the work reports done.
    wait.work->cancel();
    ShowProgress(wait);
}

void Refuse(ActiveWait& wait)
{
    ++g_refusals;
    wait.refusedAt = g_get_monotonic_time();
    // The bell rings on the waiting window even when the refused event came from another one.
    if (wait.dialog && wait.dialog->window) gtk_widget_error_bell(wait.dialog->window);
    ShowProgress(wait);
}

bool OnCancelButton(const ActiveWait& wait, GdkEvent* event)
{
    GtkWidget* cancel = wait.dialog ? HeaderWidget(*wait.dialog, kCancelKey) : nullptr;
    GtkWidget* target = gtk_get_event_widget(event);
    // The event's widget may be the button's label or another child, hence the ancestor test.
    return cancel && target && (target == cancel || gtk_widget_is_ancestor(target, cancel));
}

bool IsWindowOf(const ActiveWait& wait, GdkEvent* event)
{
    GtkWidget* target = gtk_get_event_widget(event);
    return wait.dialog && target && gtk_widget_get_toplevel(target) == wait.dialog->window;
}

}  // namespace

bool TakeBusyEvent(GdkEvent* event)
{
    // Outside any wait nothing is taken and every event goes to GTK as usual.
    if (Waits().empty()) return false;
    ActiveWait& wait = *Waits().back();
    switch (event->type) {
    case GDK_KEY_PRESS:
        // A modifier alone (Shift, Ctrl) is swallowed without a refusal, so holding one before Esc
        // rings nothing.
        if (event->key.keyval == GDK_KEY_Escape) Cancel(wait);
        else if (!event->key.is_modifier) Refuse(wait);
        return true;
    case GDK_KEY_RELEASE:
        // Releases are swallowed silently; their presses were already handled.
        return true;
    case GDK_BUTTON_PRESS:
    case GDK_2BUTTON_PRESS:
    case GDK_3BUTTON_PRESS:
    case GDK_BUTTON_RELEASE:
        // The Cancel button is worked here rather than by GTK: a bounded wait around this one
        // (the browser's navigate) holds every widget's input with a grab.
        if (OnCancelButton(wait, event)) {
            // Cancel acts on the primary button's release; presses on the button are taken without
            // being refused.
            if (event->type == GDK_BUTTON_RELEASE && event->button.button == GDK_BUTTON_PRIMARY) Cancel(wait);
            return true;
        }
        // Only single presses are refused: the extra double- and triple-press events of one click
        // add no further refusal.
        if (event->type == GDK_BUTTON_PRESS) Refuse(wait);
        return true;
    case GDK_SCROLL:
    case GDK_TOUCH_BEGIN:
    case GDK_TOUCH_UPDATE:
    case GDK_TOUCH_END:
    case GDK_TOUCH_CANCEL:
    case GDK_DRAG_ENTER:
    case GDK_DRAG_LEAVE:
    case GDK_DRAG_MOTION:
    case GDK_DROP_START:
        // Taken without a refusal, so scrolling or dragging does not ring.
        return true;
    case GDK_DELETE:
        // The close box on another window, even during this wait, counts as a refused action.
        if (IsWindowOf(wait, event)) {
            wait.closeAsked = true;
            Cancel(wait);
        } else {
            Refuse(wait);
        }
        return true;
    default:
        break;
    }
    // Everything not listed, painting and the window system's queries among them, goes on to GTK.
    return false;
}

void HandleProgramEvent(GdkEvent* event, gpointer)
{
    // An event taken by the busy wait never reaches GTK's own dispatch.
    if (!TakeBusyEvent(event)) gtk_main_do_event(event);
}

namespace {

gboolean OnProgressTick(gpointer data)
{
    ShowProgress(*static_cast<ActiveWait*>(data));
    // Fires until WaitWhileBusy removes it before its ActiveWait leaves scope.
    return G_SOURCE_CONTINUE;
}

// Does nothing; firing every 5 ms is what makes the blocking iteration return so that done() is
// looked at again.
gboolean OnDonePoll(gpointer) { return G_SOURCE_CONTINUE; }

gboolean CloseIfQuiet(gpointer data)
{
    auto* dialog = static_cast<DialogState*>(data);
    // Tried again every 20 ms until WindowQuiet reports true.
    if (!WindowQuiet()) return G_SOURCE_CONTINUE;
    // Cleared before SendMessage, so a CloseWhenQuiet called from within the close sets up a fresh
    // timer.
    dialog->closeSource = 0;
    dialog->closePending = false;
    if (dialog->owner) dialog->owner->SendMessage(WM_SYSCOMMAND, SC_CLOSE);
    return G_SOURCE_REMOVE;
}

// The handler that waited finishes its steps first; the window then closes as the close box
// closes it.
void CloseWhenQuiet(DialogState& dialog)
{
    dialog.closePending = true;
    // A second call while a close is pending adds no second timer.
    if (!dialog.closeSource) dialog.closeSource = g_timeout_add(20, CloseIfQuiet, &dialog);
}

DialogState* DialogOf(CWnd* window)
{
    // Null for a null window, one without an impl, or an impl with no dialog.
    return window && window->impl() ? window->impl()->dialog : nullptr;
}

}  // namespace

void WaitWhileBusy(CWnd* window, const BusyWork& work)
{
    // Already done: no indicator, no nested loop and no flicker.
    if (work.done()) return;
    ActiveWait wait;
    wait.dialog = DialogOf(window);
    wait.work = &work;
    {
        BusyScope busy;
        // The pointer is popped before the scope ends, so it never outlives the wait.
        Waits().push_back(&wait);
        if (wait.dialog) {
            EnsureIndicator(*wait.dialog);
            ShowIndicator(*wait.dialog, true);
        }
        ShowProgress(wait);
        guint progress = g_timeout_add(kProgressIntervalMs, OnProgressTick, &wait);
        guint poll = g_timeout_add(kDonePollMs, OnDonePoll, nullptr);
        while (!work.done()) g_main_context_iteration(nullptr, TRUE);
        // Both timers go before the wait is popped, since the progress timer holds the wait's
        // address.
        g_source_remove(poll);
        g_source_remove(progress);
        if (wait.dialog) ShowIndicator(*wait.dialog, false);
        // Pops exactly what this call pushed, so nested waits unwind in reverse order.
        Waits().pop_back();
    }
    // Only after the busy scope and the wait's stack entry are gone, so the close is not itself
    // taken by the wait.
    if (wait.closeAsked && wait.dialog) CloseWhenQuiet(*wait.dialog);
}

void ShowStatusNote(CWnd* window, const std::string& localText)
{
    // Overwrites any subtitle a wait left; nothing happens without a dialog or header bar.
    if (DialogState* dialog = DialogOf(window)) SetSubtitle(*dialog, ToUtf8(localText));
}

BusyIndicatorState InspectBusyIndicator(const DialogState& dialog)
{
    BusyIndicatorState state;
    // Busy when any wait on the stack belongs to this dialog, not only the innermost.
    for (ActiveWait* wait : Waits()) state.busy = state.busy || wait->dialog == &dialog;
    GtkWidget* spinner = HeaderWidget(dialog, kSpinnerKey);
    GtkWidget* cancel = HeaderWidget(dialog, kCancelKey);
    if (spinner) {
        gboolean active = FALSE;
        g_object_get(spinner, "active", &active, nullptr);
        // Spinning means both shown and animating.
        state.spinning = gtk_widget_get_visible(spinner) && active;
    }
    state.cancelShown = cancel && gtk_widget_get_visible(cancel);
    const char* subtitle = dialog.headerBar ? gtk_header_bar_get_subtitle(GTK_HEADER_BAR(dialog.headerBar)) : nullptr;
    state.subtitle = subtitle ? subtitle : "";
    // The global count, not one for this dialog.
    state.refusals = g_refusals;
    return state;
}

GtkWidget* BusyCancelButton(const DialogState& dialog) { return HeaderWidget(dialog, kCancelKey); }

void ObserveBusyProgress(std::function<void(const std::string&)> observer) { g_progressObserver = std::move(observer); }
