// CDialog over a GtkWindow whose client area places the template's controls by pixel.
#include "platform/gtk/gtk_internal.h"

#include <algorithm>
#include <utility>

#include "platform/framework/app.h"
#include "platform/framework/busy_state.h"
#include "platform/framework/data_exchange.h"
#include "platform/framework/exception.h"
#include "platform/framework/message_box.h"

namespace {

// The dialogs' font: metrics close to the classic dialog font, so dialog units come out at
// about the size the templates were drawn for. Chinese text falls back to the CJK font.
constexpr const char* kDialogFontFamily = "Liberation Sans, Arimo, Sans";

std::vector<CDialog*>& ModalStack()
{
    static std::vector<CDialog*> stack;
    return stack;
}

int MulDiv(int value, int numerator, int denominator)
{
    long long product = static_cast<long long>(value) * numerator;
    return static_cast<int>((product + (product >= 0 ? denominator / 2 : -denominator / 2)) / denominator);
}

unsigned VirtualKeyOf(guint keyval)
{
    guint upper = gdk_keyval_to_upper(keyval);
    if (upper >= GDK_KEY_A && upper <= GDK_KEY_Z) return upper;
    if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9) return keyval;
    if (keyval == GDK_KEY_Return || keyval == GDK_KEY_KP_Enter) return VK_RETURN;
    if (keyval == GDK_KEY_Escape) return VK_ESCAPE;
    return keyval & 0xFFFF;
}

gboolean OnDeleteEvent(GtkWidget*, GdkEvent*, gpointer data)
{
    auto* state = static_cast<DialogState*>(data);
    state->owner->SendMessage(WM_SYSCOMMAND, SC_CLOSE);
    return TRUE;
}

// As in a dialog's edits on the platform the windows come from: Tab and Shift+Tab move the
// focus on, Ctrl+Tab types the tab character (into an edit that takes typing).
gboolean TabInMultiLineEdit(DialogState& state, WindowImpl& edit, GdkModifierType modifiers)
{
    if (modifiers & GDK_CONTROL_MASK) {
        GtkTextView* view = GTK_TEXT_VIEW(edit.widget);
        if (gtk_text_view_get_editable(view))
            gtk_text_buffer_insert_interactive_at_cursor(gtk_text_view_get_buffer(view), "\t", 1, TRUE);
        return TRUE;
    }
    bool backward = modifiers & GDK_SHIFT_MASK;
    gtk_widget_child_focus(state.window, backward ? GTK_DIR_TAB_BACKWARD : GTK_DIR_TAB_FORWARD);
    return TRUE;
}

gboolean OnKeyPress(GtkWidget* window, GdkEventKey* event, gpointer data)
{
    auto* state = static_cast<DialogState*>(data);
    MSG msg;
    msg.message = WM_KEYDOWN;
    msg.wParam = VirtualKeyOf(event->keyval);
    msg.keyState = KeyStateFromModifiers(static_cast<GdkModifierType>(event->state));
    SetCurrentKeyState(msg.keyState);
    WindowImpl* focused = state->FindByWidget(gtk_window_get_focus(GTK_WINDOW(window)));
    if (focused && focused->object) {
        msg.target = focused->object;
        if (focused->object->PreTranslateMessage(&msg)) return TRUE;
    }
    msg.target = state->owner;
    if (state->owner->PreTranslateMessage(&msg)) return TRUE;
    if ((event->keyval == GDK_KEY_Tab || event->keyval == GDK_KEY_ISO_Left_Tab) && focused &&
        focused->kind == WindowImpl::Kind::MultiEdit)
        return TabInMultiLineEdit(*state, *focused, static_cast<GdkModifierType>(event->state));
    if (event->keyval == GDK_KEY_Escape) {
        state->owner->SendMessage(WM_COMMAND, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

gboolean OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer data)
{
    auto* state = static_cast<DialogState*>(data);
    state->maximized = event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED;
    bool iconified = event->new_window_state & GDK_WINDOW_STATE_ICONIFIED;
    if (iconified == state->iconified) return FALSE;
    state->iconified = iconified;
    MSG msg;
    msg.target = state->owner;
    msg.message = WM_SIZE;
    msg.wParam = iconified ? SIZE_MINIMIZED : (state->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED);
    if (!iconified) msg.point = {state->lastWidth, state->lastHeight};
    state->owner->Dispatch(msg);
    return FALSE;
}

gboolean ReleaseMinimumSize(gpointer data)
{
    auto* state = static_cast<DialogState*>(data);
    state->releaseSource = 0;
    gtk_widget_set_size_request(state->client, -1, -1);
    return G_SOURCE_REMOVE;
}

void OnClientAllocate(GtkWidget*, GdkRectangle* allocation, gpointer data)
{
    auto* state = static_cast<DialogState*>(data);
    // Let go of the opening size once it has been given. Not from inside this allocation: the
    // resize it queues would be dropped, and the window would keep telling the window manager
    // that it cannot be made any smaller.
    if (std::exchange(state->releaseMinimumSize, false)) state->releaseSource = g_idle_add(ReleaseMinimumSize, state);
    if (allocation->width == state->lastWidth && allocation->height == state->lastHeight) return;
    state->lastWidth = allocation->width;
    state->lastHeight = allocation->height;
    MSG msg;
    msg.target = state->owner;
    msg.message = WM_SIZE;
    msg.wParam = state->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
    msg.point = {allocation->width, allocation->height};
    state->owner->Dispatch(msg);
}

gboolean OnClientDraw(GtkWidget*, cairo_t* cr, gpointer data)
{
    auto* state = static_cast<DialogState*>(data);
    state->paintContext = cr;
    MSG msg;
    msg.target = state->owner;
    msg.message = WM_PAINT;
    state->owner->Dispatch(msg);
    state->paintContext = nullptr;
    return FALSE;
}

void BuildTitleBar(DialogState& state)
{
    const DialogTemplate& t = *state.tmpl;
    if (!(t.style & WS_SYSMENU)) return;
    state.headerBar = gtk_header_bar_new();
    gtk_header_bar_set_title(GTK_HEADER_BAR(state.headerBar), t.caption);
    gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(state.headerBar), TRUE);
    bool sizeable = t.style & WS_THICKFRAME;
    gtk_header_bar_set_decoration_layout(GTK_HEADER_BAR(state.headerBar),
                                         sizeable ? "menu:minimize,maximize,close" : "menu:close");
    gtk_window_set_titlebar(GTK_WINDOW(state.window), state.headerBar);

    // The window menu: the title bar's menu button holds the window commands.
    state.menu.menu = gtk_menu_new();
    state.menu.dialog = &state;
    CMenu menu(&state.menu);
    if (sizeable) {
        menu.AppendMenu(MF_STRING, SC_RESTORE, "&Restore");
        menu.AppendMenu(MF_STRING, SC_MINIMIZE, "Mi&nimize");
        menu.AppendMenu(MF_STRING, SC_MAXIMIZE, "Ma&ximize");
    }
    menu.AppendMenu(MF_STRING, SC_CLOSE, "&Close");
    GtkWidget* button = gtk_menu_button_new();
    gtk_widget_set_name(button, "window-menu");
    gtk_menu_button_set_popup(GTK_MENU_BUTTON(button), state.menu.menu);
    gtk_button_set_image(GTK_BUTTON(button), gtk_image_new_from_icon_name("open-menu-symbolic", GTK_ICON_SIZE_MENU));
    gtk_header_bar_pack_start(GTK_HEADER_BAR(state.headerBar), button);
    gtk_widget_show_all(state.headerBar);
}

// The work area of the monitor the window opens on: the one under the pointer, as GTK centres.
GdkRectangle WorkArea(GtkWidget* window)
{
    GdkDisplay* display = gtk_widget_get_display(window);
    GdkMonitor* monitor = nullptr;
    if (GdkSeat* seat = gdk_display_get_default_seat(display)) {
        int x = 0, y = 0;
        gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &x, &y);
        monitor = gdk_display_get_monitor_at_point(display, x, y);
    }
    if (!monitor) monitor = gdk_display_get_primary_monitor(display);
    if (!monitor) monitor = gdk_display_get_monitor(display, 0);
    GdkRectangle area{0, 0, 0, 0};
    if (monitor) gdk_monitor_get_workarea(monitor, &area);
    return area;
}

// A client size whose window (title bar included) is larger than the work area shrinks, both
// sides by the same factor, until it fits; the window is then centred there. The layout on
// the first size change places every control in the smaller client area.
void FitToWorkArea(DialogState& state, CRect& size)
{
    GdkRectangle area = WorkArea(state.window);
    int titleHeight = 0;
    if (state.headerBar) gtk_widget_get_preferred_height(state.headerBar, nullptr, &titleHeight);
    int width = size.Width(), height = size.Height();
    if (area.width <= 0 || area.height <= titleHeight || (width <= area.width && height + titleHeight <= area.height)) return;
    double factor = std::min(static_cast<double>(area.width) / width, static_cast<double>(area.height - titleHeight) / height);
    width = static_cast<int>(width * factor);
    height = static_cast<int>(height * factor);
    size = CRect{0, 0, width, height};
    gtk_window_move(GTK_WINDOW(state.window), area.x + (area.width - width) / 2, area.y + (area.height - height - titleHeight) / 2);
}

}  // namespace

WindowImpl* DialogState::Find(int id) const
{
    for (const auto& control : controls)
        if (control->id == id && id != -1) return control.get();
    return nullptr;
}

WindowImpl* DialogState::FindByWidget(GtkWidget* widget) const
{
    for (; widget; widget = gtk_widget_get_parent(widget)) {
        for (const auto& control : controls)
            if (control->widget == widget || control->outer == widget) return control.get();
        if (widget == client) return nullptr;
    }
    return nullptr;
}

CRect DialogState::ToPixels(int x, int y, int cx, int cy) const
{
    int left = MulDiv(x, baseX, 4), top = MulDiv(y, baseY, 8);
    CRect rect{left, top, left + MulDiv(cx, baseX, 4), top + MulDiv(cy, baseY, 8)};
    if (fittedSize.Width() == 0) return rect;
    // Opened scaled down to fit the screen: every control, labels included, where the layout
    // would put it on a resize from the template's size to this one (each edge scaled,
    // truncated), so that nothing overlaps and the first layout finds nothing to move.
    auto scale = [](int edge, int now, int before) { return static_cast<int>(static_cast<long long>(edge) * now / before); };
    return CRect{scale(rect.left, fittedSize.Width(), templateSize.Width()), scale(rect.top, fittedSize.Height(), templateSize.Height()),
                 scale(rect.right, fittedSize.Width(), templateSize.Width()), scale(rect.bottom, fittedSize.Height(), templateSize.Height())};
}

// Where the window was when the window system last said (GDK keeps it from the configure
// events handled so far), not asked of the X server anew: within one handler a control's
// rectangle read in screen coordinates and mapped back to the client area then goes through
// the same origin, even while a window manager is moving the window.
CPoint DialogState::ClientOrigin() const
{
    GdkWindow* toplevel = window ? gtk_widget_get_window(window) : nullptr;
    if (!toplevel || !client) return {};
    int x = 0, y = 0, inX = 0, inY = 0;
    gdk_window_get_position(toplevel, &x, &y);
    gtk_widget_translate_coordinates(client, window, 0, 0, &inX, &inY);
    return {x + inX, y + inY};
}

void DialogState::Destroy()
{
    if (closeSource) g_source_remove(std::exchange(closeSource, 0u));
    if (releaseSource) g_source_remove(std::exchange(releaseSource, 0u));
    for (auto& control : controls)
        if (control->object && control->object != control->defaultObject.get()) control->object->DetachImpl();
    if (window) gtk_widget_destroy(window);
    window = nullptr;
    client = nullptr;
    controls.clear();
}

WindowImpl::~WindowImpl() = default;

CDialog::CDialog(int templateId, CWnd* parent) : m_templateId(templateId), m_parent(parent) {}

CDialog::~CDialog() { DestroyWindow(); }

bool CDialog::BuildWindow()
{
    DestroyWindow();
    const DialogTemplate* t = FindDialogTemplate(m_templateId);
    if (!t) return false;
    m_state = std::make_unique<DialogState>();
    DialogState& state = *m_state;
    state.owner = this;
    state.tmpl = t;
    state.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    ApplyDialogStyle(state.window);
    ComputeBaseUnits(state.window, *t, state.baseX, state.baseY);
    gtk_window_set_title(GTK_WINDOW(state.window), t->caption);
    gtk_window_set_resizable(GTK_WINDOW(state.window), (t->style & WS_THICKFRAME) != 0);
    if (t->style & DS_MODALFRAME) gtk_window_set_type_hint(GTK_WINDOW(state.window), GDK_WINDOW_TYPE_HINT_DIALOG);
    BuildTitleBar(state);

    state.client = gtk_layout_new(nullptr, nullptr);
    gtk_container_add(GTK_CONTAINER(state.window), state.client);
    CRect size = state.ToPixels(0, 0, t->cx, t->cy);
    // The client area asks for the template's size, so the window opens with exactly that
    // below its title bar; a sizeable window lets go of it once it has been given, so that
    // the user may shrink the window. One too large for the screen opens scaled down to fit.
    if (t->style & WS_THICKFRAME) {
        state.templateSize = size;
        FitToWorkArea(state, size);
        if (size != state.templateSize) state.fittedSize = size;
    }
    gtk_widget_set_size_request(state.client, size.Width(), size.Height());
    state.releaseMinimumSize = (t->style & WS_THICKFRAME) != 0;

    state.self.kind = WindowImpl::Kind::Dialog;
    state.self.widget = state.window;
    state.self.outer = state.window;
    state.self.dialog = &state;
    AttachImpl(&state.self);
    state.systemMenu = std::make_unique<CMenu>(&state.menu);

    CWnd* owner = m_parent ? m_parent : AfxGetMainWnd();
    if (owner && owner != this && owner->impl())
        gtk_window_set_transient_for(GTK_WINDOW(state.window), GTK_WINDOW(owner->impl()->widget));

    if (!CreateControls(state)) {
        DestroyWindow();
        return false;
    }
    ConnectDialogSignals(state);
    gtk_widget_realize(state.window);
    return true;
}

void ConnectDialogSignals(DialogState& state)
{
    g_signal_connect(state.window, "delete-event", G_CALLBACK(OnDeleteEvent), &state);
    g_signal_connect(state.window, "key-press-event", G_CALLBACK(OnKeyPress), &state);
    g_signal_connect(state.window, "window-state-event", G_CALLBACK(OnWindowState), &state);
    g_signal_connect_after(state.client, "size-allocate", G_CALLBACK(OnClientAllocate), &state);
    g_signal_connect(state.client, "draw", G_CALLBACK(OnClientDraw), &state);
}

namespace {

void FocusFirstTabStop(DialogState& state)
{
    for (auto& control : state.controls) {
        if ((control->style & WS_TABSTOP) && gtk_widget_get_can_focus(control->widget)) {
            gtk_widget_grab_focus(control->widget);
            return;
        }
    }
}

void ShowDialogWindow(DialogState& state)
{
    gtk_widget_show_all(state.window);
    gtk_window_present(GTK_WINDOW(state.window));
}

}  // namespace

// The window goes on screen with its controls before the dialog initialises itself: what the
// initialisation waits for (the browser's first page starts a web process) it then waits
// for in view, and the fields it pushes appear as they are pushed.
bool CDialog::ShowAndInitialise()
{
    ShowDialogWindow(*m_state);
    m_state->initialising = true;
    bool focusFirst = true;
    {
        // Initialisation is dispatched like a message: an error a control reports by
        // exception is reported in its box and skips the rest of it.
        HandlerScope running;
        try {
            focusFirst = OnInitDialog();
        } catch (const CException& error) {
            error.ReportError();
        }
    }
    if (!m_state || m_state->ended) return false;
    m_state->initialising = false;
    if (focusFirst) FocusFirstTabStop(*m_state);
    return true;
}

intptr_t CDialog::DoModal()
{
    if (!BuildWindow()) return -1;
    m_state->modalRunning = true;
    gtk_window_set_modal(GTK_WINDOW(m_state->window), TRUE);
    ModalStack().push_back(this);
    ShowAndInitialise();
    while (m_state && !m_state->ended) gtk_main_iteration_do(TRUE);
    ModalStack().pop_back();
    intptr_t result = m_state ? m_state->result : IDCANCEL;
    DestroyWindow();
    return result;
}

bool CDialog::Create()
{
    if (!BuildWindow()) return false;
    ShowAndInitialise();
    return true;
}

void CDialog::DestroyWindow()
{
    if (!m_state) return;
    DetachImpl();
    m_state->Destroy();
    m_state.reset();
}

void CDialog::EndDialog(int result)
{
    if (!m_state) return;
    m_state->ended = true;
    m_state->result = result;
    if (m_state->window) gtk_widget_hide(m_state->window);
    g_main_context_wakeup(nullptr);
}

bool CDialog::IsModalRunning() const { return m_state && m_state->modalRunning && !m_state->ended; }

bool CDialog::UpdateData(bool saveAndValidate)
{
    if (!m_state) return false;
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return true;
}

bool CDialog::OnInitDialog()
{
    UpdateData(false);
    return true;
}

void CDialog::DoDataExchange(CDataExchange*) {}

void CDialog::OnOK()
{
    UpdateData(true);
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

bool CDialog::OnWndMsg(MSG& message, intptr_t& result)
{
    result = 0;
    if (message.message == WM_COMMAND && message.code == BN_CLICKED && message.id == IDOK) {
        OnOK();
        return true;
    }
    if (message.message == WM_COMMAND && message.code == BN_CLICKED && message.id == IDCANCEL) {
        OnCancel();
        return true;
    }
    return CWnd::OnWndMsg(message, result);
}

CDialog* TopModalDialog() { return ModalStack().empty() ? nullptr : ModalStack().back(); }

void ComputeBaseUnits(GtkWidget* reference, const DialogTemplate& tmpl, int& baseX, int& baseY)
{
    PangoContext* context = gtk_widget_get_pango_context(reference);
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, kDialogFontFamily);
    pango_font_description_set_size(font, tmpl.pointSize * PANGO_SCALE);
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", -1);
    int width = 0, height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    PangoFontMetrics* metrics = pango_context_get_metrics(context, font, nullptr);
    int lineHeight = PANGO_PIXELS(pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics));
    pango_font_metrics_unref(metrics);
    g_object_unref(layout);
    pango_font_description_free(font);
    // As Windows derives them: half the rounded average width of the alphabet, and the line height.
    baseX = (width / 26 + 1) / 2;
    baseY = lineHeight > 0 ? lineHeight : height;
}

void ApplyDialogStyle(GtkWidget* window)
{
    static GtkCssProvider* provider = [] {
        GtkCssProvider* css = gtk_css_provider_new();
        gtk_css_provider_load_from_data(css,
            ".tolmira-dialog { font-family: \"Liberation Sans\", Arimo, Sans; font-size: 8pt; }"
            ".tolmira-dialog headerbar { font-size: 9pt; min-height: 0; padding-top: 2px; padding-bottom: 2px; }"
            ".tolmira-dialog headerbar button { min-height: 0; padding: 2px 4px; }"
            ".tolmira-dialog entry { min-height: 0; padding: 0 3px; }"
            ".tolmira-dialog button.control { min-height: 0; min-width: 0; padding: 0 2px; }"
            ".tolmira-dialog scrolledwindow.control { min-height: 0; }"
            ".tolmira-dialog scrolledwindow.control scrollbar slider { min-height: 12px; }"
            // The theme's own pairs of text and background: legible in light, dark and high
            // contrast themes alike. A read-only box takes the window's colours.
            ".tolmira-dialog textview text { background-color: @theme_base_color; color: @theme_text_color; }"
            ".tolmira-dialog textview.readonly text { background-color: @theme_bg_color; color: @theme_fg_color; }",
            -1, nullptr);
        gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        return css;
    }();
    (void)provider;
    gtk_style_context_add_class(gtk_widget_get_style_context(window), "tolmira-dialog");
}
