#pragma once
// Platform-internal: the widgets behind windows, controls and menus.
#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/framework/dialog.h"
#include "platform/framework/resources.h"
#include "platform/framework/styles.h"
#include "platform/framework/wnd.h"

struct DialogState;

// An embedded control hosted in a dialog (the browser): its widget and what its wrapper calls.
class ControlSite {
public:
    virtual ~ControlSite() = default;
    virtual GtkWidget* widget() const = 0;
    // What sits in the dialog: the control with whatever the site shows around it.
    virtual GtkWidget* outer() const { return widget(); }
    virtual void Navigate(const std::string& utf8Url) = 0;
    virtual bool HasDocument() const = 0;
    // Replaces the body's content by the HTML, read a piece at a time while the write runs (see
    // WebViewHost); false when there is no body to write into.
    virtual bool SetBodyHtml(std::function<size_t(char* out, size_t capacity)> readUtf8) = 0;
    virtual void Stop() {}
};

struct WindowImpl {
    enum class Kind { Dialog, Static, Edit, MultiEdit, Button, ListBox, Icon, Browser };
    Kind kind = Kind::Static;
    int id = 0;
    uint32_t style = 0;
    GtkWidget* widget = nullptr;  // the control itself
    GtkWidget* outer = nullptr;   // the control with what it needs around it (a scrolled window around views)
    GtkWidget* box = nullptr;     // what sits in the client area: the clip box around outer (NewClipBox)
    CWnd* object = nullptr;       // the object standing for it: attached, or the default one
    std::unique_ptr<CWnd> defaultObject;
    DialogState* dialog = nullptr;
    CRect placed;                 // client coordinates, as last placed: what GetWindowRect reports
    std::unique_ptr<ControlSite> browser;
    GtkListStore* listStore = nullptr;

    ~WindowImpl();
};

struct MenuImpl {
    GtkWidget* menu = nullptr;
    DialogState* dialog = nullptr;
};

struct DialogState {
    CDialog* owner = nullptr;
    const DialogTemplate* tmpl = nullptr;
    GtkWidget* window = nullptr;
    GtkWidget* client = nullptr;  // GtkLayout: controls placed by pixel
    GtkWidget* headerBar = nullptr;
    WindowImpl self;
    std::vector<std::unique_ptr<WindowImpl>> controls;
    MenuImpl menu;
    std::unique_ptr<CMenu> systemMenu;
    int baseX = 6, baseY = 13;  // dialog base units in pixels
    CRect templateSize;         // the client area as the template sizes it, in pixels
    CRect fittedSize;           // the smaller one it opened with to fit the screen, or empty
    bool modalRunning = false;
    bool ended = false;
    bool initialising = false;  // shown, with OnInitDialog still running
    int result = 0;
    HICON bigIcon = nullptr;
    HICON smallIcon = nullptr;
    int lastWidth = -1, lastHeight = -1;
    bool iconified = false;
    bool maximized = false;
    bool releaseMinimumSize = false;
    guint releaseSource = 0;
    cairo_t* paintContext = nullptr;
    // The close box was pressed during a busy wait: the window closes once no handler runs.
    bool closePending = false;
    guint closeSource = 0;

    WindowImpl* Find(int id) const;
    WindowImpl* FindByWidget(GtkWidget* widget) const;
    CRect ToPixels(int x, int y, int cx, int cy) const;
    CPoint ClientOrigin() const;  // the client area's top-left corner on the screen
    void Destroy();
};

// Conversions between the locale's character set and GTK's UTF-8.
std::string ToUtf8(const std::string& local);
std::string FromUtf8(const std::string& utf8);
// Windows mnemonic syntax ("&&" one "&", "&A" underlines A) in GTK's ("_A").
std::string MnemonicToGtk(const std::string& text);

GdkPixbuf* IconPixbuf(HICON icon);
void ComputeBaseUnits(GtkWidget* reference, const DialogTemplate& tmpl, int& baseX, int& baseY);
void ApplyDialogStyle(GtkWidget* window);
bool CreateControls(DialogState& state);
void ConnectDialogSignals(DialogState& state);
std::unique_ptr<ControlSite> CreateBrowserControl(const char* classId, WindowImpl& impl);
void PlaceControl(WindowImpl& impl, const CRect& rect);
// A box of exactly the size it is given, holding the child at least at its minimum size and
// showing it clipped to the box.
GtkWidget* NewClipBox(GtkWidget* child);
// Gives each edit and the list the accessible name of the label above it.
void NameForScreenReaders(DialogState& state);
// What a busy wait keeps for itself (cancel keys and clicks) or refuses; true when the event
// must not go on to GTK. Whoever handles the process's events calls it first.
bool TakeBusyEvent(GdkEvent* event);
// The program's event handler: the busy wait first, then GTK.
void HandleProgramEvent(GdkEvent* event, gpointer);

// Called with the id of each control MoveWindow moves, until replaced by an empty one.
void SetControlMovedHook(std::function<void(int id)> hook);

// The message being handled on this thread, for GetKeyState.
void SetCurrentKeyState(unsigned state);
unsigned KeyStateFromModifiers(GdkModifierType modifiers);
