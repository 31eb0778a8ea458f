#pragma once
// Seams for tests that drive real windows: run the event loop, and deliver real pointer and
// key events (through the X server's test extension) to real widgets.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/framework/dialog.h"

namespace ui_testing {

// Key symbols for PressKey (X keysyms; letters are their lower-case ASCII codes).
enum Key : unsigned {
    kKeyTab = 0xff09, kKeyReturn = 0xff0d, kKeyEscape = 0xff1b, kKeyBackSpace = 0xff08,
    kKeyHome = 0xff50, kKeyEnd = 0xff57,
};

// GTK started once for the test process; the GTK message-box presenter is not installed.
void InitGtk();
// Handles whatever is pending, then keeps handling events for `ms` milliseconds: a fixed
// wait, only for checking that nothing more arrives.
void PumpEvents(int ms = 0);
// Handles events until `done` holds or the time runs out; returns done().
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 10000);
// Runs `task` from the event loop (inside a modal loop, say) as soon as it is idle.
void PostTask(std::function<void()> task);
// Runs `task` from the event loop once `ready` holds (or after 15 s, so a test fails rather
// than hangs): for acting on a modal window only when it is up.
void PostTaskWhen(std::function<bool()> ready, std::function<void()> task);
// Runs `task` once the innermost modal dialog is shown and has initialised itself; the task
// gets that dialog.
void WhenModalShown(std::function<void(CDialog*)> task);

// Pointer clicks at the centre of the control's widget, through the X server. These and the
// key presses below return once GTK has handled every event they sent, handlers included.
void Click(CWnd* control);
void DoubleClick(CWnd* control);
// Clicks the list box row with this index.
void ClickListRow(CWnd* listBox, int index, bool doubleClick);
// A key press and release (modifiers: KS_CONTROL | KS_SHIFT | KS_ALT) to the window that
// holds the control; the control gets the focus first unless it has it (a one-line edit
// selects its text whenever it is given the focus).
void PressKey(CWnd* control, unsigned keyval, unsigned modifiers = 0);
// Types text (ASCII) into the control.
void TypeText(CWnd* control, const std::string& ascii);
// Chooses an item of the dialog's window menu by its command id, as a click on it would.
bool ChooseWindowMenuItem(CWnd* dialog, unsigned commandId);
// The close box of the dialog's title bar, as the window manager reports it (WM_DELETE_WINDOW).
void CloseWindow(CWnd* dialog);

// The busy indicator in a dialog's title bar.
struct BusyFacts {
    bool busy = false;         // a busy wait is on for this window
    bool spinning = false;
    bool cancelShown = false;
    std::string subtitle;      // UTF-8: the progress while busy, the last outcome afterwards
    unsigned long refusals = 0;  // keys and clicks refused so far, in any window
};
BusyFacts InspectBusy(CWnd* dialog);
// Clicks the title bar's Cancel button, through the X server.
void ClickBusyCancel(CWnd* dialog);
// Called with the progress text (UTF-8) each time a busy wait shows it, until cleared with {}.
void ObserveBusyProgress(std::function<void(const std::string& utf8)> observer);
// Keeps the dialog's window drawing a frame (one pixel of it) whenever its frame clock ticks and notes when
// each frame was painted, until StopFrameLog hands the times back (for benchmarks).
void StartFrameLog(CWnd* dialog);
std::vector<std::chrono::steady_clock::time_point> StopFrameLog(CWnd* dialog);
// Makes this process the owner of the clipboard, holding `utf8`; another X client that asks
// for it is answered from the main loop.
void OwnClipboard(const std::string& utf8);

// The innermost dialog running modally, or null.
CDialog* TopModalDialog();

// Facts about the widget behind a control, for checks.
struct WidgetFacts {
    bool visible = false;
    bool sensitive = false;
    bool focused = false;
    int x = 0, y = 0, width = 0, height = 0;  // where it is drawn in the dialog's client area
    std::string typeName;
    bool wraps = false;          // a text view that wraps lines
    bool verticalScroll = false; // a vertical scroll bar is always there
    bool editable = false;
};
WidgetFacts Inspect(CWnd* control);
// The title bar text and size of a dialog's window; whether it can be resized; whether it is modal.
struct WindowFacts {
    std::string title;
    int width = 0, height = 0;
    bool resizable = false;
    bool modal = false;
    bool visible = false;
    bool maximized = false;  // as the window system last said
};
WindowFacts InspectWindow(CWnd* dialog);
// Asks the window system, not GTK, to give the dialog's client area this size, as a person
// dragging the window's edge does: a window manager holds the window to the sizes it announces.
void RequestClientSize(CWnd* dialog, int width, int height);
// The text a label shows (mnemonics resolved), UTF-8.
std::string LabelText(CWnd* label);

// Every control of a dialog in template order, labels included.
struct ControlFacts {
    int id = 0;
    std::string typeName;
    std::string text;  // what it shows, UTF-8, mnemonics resolved
    int x = 0, y = 0, width = 0, height = 0;  // where it is drawn in the client area
    // The widget's own size: larger than the above when GTK needs more and it is drawn clipped.
    int contentWidth = 0, contentHeight = 0;
    bool tabStop = false;
    bool underlined = false;  // shows a mnemonic underline
};
std::vector<ControlFacts> ListControls(CWnd* dialog);
// The dialog's template rectangle of a control (by template index) in pixels.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
};
PixelRect TemplateRect(CWnd* dialog, size_t index);
// The dialog's client area as its template sizes it, in pixels.
PixelRect TemplateClientRect(CWnd* dialog);
// Handles events until the control's widget has been drawn once more; false when the time ran out.
bool PumpUntilDrawn(CWnd* control, int timeoutMs = 60000);

// Runs a script in the page of a browser control and returns its value as text ("error: ..."
// when it threw); for checks on what the page holds and for clicking inside it.
std::string RunPageScript(CWnd* browserControl, const std::string& script);
// Whether the browser control has finished loading its current page.
bool PageLoaded(CWnd* browserControl);
// The URI the browser control shows now.
std::string PageUri(CWnd* browserControl);
// The line the browser control shows over its page; empty when it shows none.
std::string BrowserNotice(CWnd* browserControl);
// Ends the browser control's web process, as a crash would.
void TerminateWebProcess(CWnd* browserControl);

// Calls `observer` with the id of each control that MoveWindow moves, until cleared with {}.
void ObserveControlMoves(std::function<void(int id)> observer);

// What a person sees and types: text in UTF-8 straight into the widget.
void SetTextUtf8(CWnd* control, const std::string& utf8);
std::string TextUtf8(CWnd* control);

}  // namespace ui_testing
