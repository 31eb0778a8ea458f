// CWnd over GTK widgets.
#include "platform/gtk/gtk_internal.h"

#include <algorithm>

#include "platform/framework/busy_state.h"
#include "platform/framework/exception.h"
#include "platform/framework/message_box.h"
#include "platform/gtk/gtk_multiline_text.h"
#include "platform/text/codepage.h"

namespace {

// Per thread; SetCurrentKeyState writes it for the message being handled, and GetKeyState reads
// it.
thread_local unsigned g_keyState = 0;
std::function<void(int)> g_controlMoved;

std::string TextOf(const WindowImpl& impl)
{
    switch (impl.kind) {
    // The GNU "?:" operator substitutes "" when GTK returns null; list boxes, icons and browsers
    // have no text.
    case WindowImpl::Kind::Dialog: return gtk_window_get_title(GTK_WINDOW(impl.widget)) ?: "";
    case WindowImpl::Kind::Edit: return gtk_entry_get_text(GTK_ENTRY(impl.widget));
    case WindowImpl::Kind::MultiEdit: return MultiLineText(gtk_text_view_get_buffer(GTK_TEXT_VIEW(impl.widget)));
    case WindowImpl::Kind::Button: return gtk_button_get_label(GTK_BUTTON(impl.widget)) ?: "";
    case WindowImpl::Kind::Static: return gtk_label_get_text(GTK_LABEL(impl.widget));
    default: return "";
    }
}

void SetTextOf(WindowImpl& impl, const std::string& utf8)
{
    switch (impl.kind) {
    case WindowImpl::Kind::Dialog: gtk_window_set_title(GTK_WINDOW(impl.widget), utf8.c_str()); break;
    case WindowImpl::Kind::Edit: gtk_entry_set_text(GTK_ENTRY(impl.widget), utf8.c_str()); break;
    case WindowImpl::Kind::MultiEdit: SetMultiLineText(gtk_text_view_get_buffer(GTK_TEXT_VIEW(impl.widget)), utf8); break;
    // Buttons and labels take mnemonic syntax; entries and titles get the text as it is.
    case WindowImpl::Kind::Button: gtk_button_set_label(GTK_BUTTON(impl.widget), MnemonicToGtk(utf8).c_str()); break;
    case WindowImpl::Kind::Static: gtk_label_set_text_with_mnemonic(GTK_LABEL(impl.widget), MnemonicToGtk(utf8).c_str()); break;
    default: break;
    }
}

}  // namespace

std::string ToUtf8(const std::string& local) { return ConvertCodePage(CP_ACP, CP_UTF8, local); }
std::string FromUtf8(const std::string& utf8) { return ConvertCodePage(CP_UTF8, CP_ACP, utf8); }

// Example: "Save && _Exit &Now" becomes "Save & __Exit _Now". A lone '&' at the very end is kept
// as it is.
std::string MnemonicToGtk(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '_') out += "__";
        else if (c == '&' && i + 1 < text.size() && text[i + 1] == '&') out += '&', ++i;
        else if (c == '&' && i + 1 < text.size()) out += '_';
        else out += c;
    }
    return out;
}

void SetCurrentKeyState(unsigned state) { g_keyState = state; }

unsigned KeyStateFromModifiers(GdkModifierType modifiers)
{
    unsigned state = 0;
    if (modifiers & GDK_SHIFT_MASK) state |= KS_SHIFT;
    if (modifiers & GDK_CONTROL_MASK) state |= KS_CONTROL;
    if (modifiers & GDK_MOD1_MASK) state |= KS_ALT;
    return state;
}

// A key counts as down when its modifier bit is set, which returns the short with only the high
// bit (a negative value). Keys other than Control, Shift and Alt always read 0.
short GetKeyState(int virtualKey)
{
    unsigned bit = 0;
    if (virtualKey == VK_CONTROL) bit = KS_CONTROL;
    else if (virtualKey == VK_SHIFT) bit = KS_SHIFT;
    else if (virtualKey == VK_MENU) bit = KS_ALT;
    return (g_keyState & bit) ? static_cast<short>(0x8000) : 0;
}

CWnd::~CWnd()
{
    // Only the object still attached lets go, so destroying an object that was replaced does not
    // unhook its successor.
    if (m_impl && m_impl->object == this) DetachImpl();
}

void CWnd::AttachImpl(WindowImpl* impl)
{
    m_impl = impl;
    if (impl) impl->object = this;
}

void CWnd::DetachImpl()
{
    // The widget falls back to its default object, so GetDlgItem still finds an object for it.
    if (m_impl && m_impl->object == this) m_impl->object = m_impl->defaultObject.get();
    m_impl = nullptr;
}

CWnd* CWnd::GetDlgItem(int id) const
{
    // Only dialogs have child items; on a control this always yields null.
    if (!m_impl || !m_impl->dialog || m_impl->kind != WindowImpl::Kind::Dialog) return nullptr;
    WindowImpl* control = m_impl->dialog->Find(id);
    return control ? control->object : nullptr;
}

CString CWnd::GetWindowText() const { return m_impl ? CString(FromUtf8(TextOf(*m_impl))) : CString(); }

void CWnd::SetWindowText(const char* text)
{
    if (m_impl) SetTextOf(*m_impl, ToUtf8(text ? text : ""));
}

void CWnd::GetWindowRect(CRect* rect) const
{
    *rect = {};
    if (!m_impl) return;
    // For a dialog, its position and size on the screen as GTK reports them.
    if (m_impl->kind == WindowImpl::Kind::Dialog) {
        int x = 0, y = 0, w = 0, h = 0;
        gtk_window_get_position(GTK_WINDOW(m_impl->widget), &x, &y);
        gtk_window_get_size(GTK_WINDOW(m_impl->widget), &w, &h);
        *rect = {x, y, x + w, y + h};
        return;
    }
    // The rectangle the control was given, also when GTK draws it larger (it will not draw a
    // control below its minimum size): the layout's arithmetic must see what it set.
    CRect client = m_impl->placed;
    // The client origin shifts the placed rectangle to screen coordinates; a control without a
    // dialog keeps client coordinates.
    CPoint origin = m_impl->dialog ? m_impl->dialog->ClientOrigin() : CPoint{};
    *rect = {client.left + origin.x, client.top + origin.y, client.right + origin.x, client.bottom + origin.y};
}

void CWnd::GetClientRect(CRect* rect) const
{
    *rect = {};
    if (!m_impl) return;
    if (m_impl->kind == WindowImpl::Kind::Dialog) {
        DialogState* state = m_impl->dialog;
        GtkAllocation a;
        gtk_widget_get_allocation(state->client, &a);
        // Before the client is realized, or while its allocation is a pixel wide or less, the size
        // comes from the template in dialog units instead.
        if (gtk_widget_get_realized(state->client) && a.width > 1) {
            *rect = {0, 0, a.width, a.height};
        } else {
            CRect size = state->ToPixels(0, 0, state->tmpl->cx, state->tmpl->cy);
            *rect = {0, 0, size.Width(), size.Height()};
        }
        return;
    }
    CRect outer;
    // For a control, the client area is its placed rectangle moved to 0,0.
    GetWindowRect(&outer);
    *rect = {0, 0, outer.Width(), outer.Height()};
}

void CWnd::ScreenToClient(CRect* rect) const
{
    if (!m_impl || !m_impl->dialog) return;
    CPoint origin = m_impl->dialog->ClientOrigin();
    // Controls measure from their own top-left corner, the dialog from its client origin.
    if (m_impl->kind != WindowImpl::Kind::Dialog) {
        CRect mine;
        GetWindowRect(&mine);
        origin = {mine.left, mine.top};
    }
    *rect = {rect->left - origin.x, rect->top - origin.y, rect->right - origin.x, rect->bottom - origin.y};
}

void CWnd::MoveWindow(int x, int y, int width, int height, bool repaint)
{
    if (!m_impl) return;
    if (m_impl->kind == WindowImpl::Kind::Dialog) {
        gtk_window_move(GTK_WINDOW(m_impl->widget), x, y);
        // A dialog is never resized below 1 by 1.
        gtk_window_resize(GTK_WINDOW(m_impl->widget), std::max(1, width), std::max(1, height));
        return;
    }
    // The hook sees the id before the control is placed.
    if (g_controlMoved) g_controlMoved(m_impl->id);
    PlaceControl(*m_impl, CRect{x, y, x + width, y + height});
    if (repaint) gtk_widget_queue_draw(m_impl->outer);
}

void SetControlMovedHook(std::function<void(int id)> hook) { g_controlMoved = std::move(hook); }

bool CWnd::IsIconic() const { return m_impl && m_impl->dialog && m_impl->kind == WindowImpl::Kind::Dialog && m_impl->dialog->iconified; }

void CWnd::ShowWindow(int command)
{
    if (!m_impl) return;
    // A control is shown and hidden through its clip box, which is what sits in the client area.
    GtkWidget* widget = m_impl->kind == WindowImpl::Kind::Dialog ? m_impl->widget : m_impl->box;
    if (command == SW_HIDE) {
        gtk_widget_hide(widget);
        return;
    }
    gtk_widget_show(widget);
    // Minimize, maximize and restore apply only to dialogs; for controls any command other than
    // SW_HIDE just shows.
    if (m_impl->kind != WindowImpl::Kind::Dialog) return;
    GtkWindow* window = GTK_WINDOW(widget);
    if (command == SW_SHOWMINIMIZED) gtk_window_iconify(window);
    else if (command == SW_SHOWMAXIMIZED) gtk_window_maximize(window);
    else if (command == SW_RESTORE) {
        // Restore undoes both states, since the window may be minimized from a maximized state.
        gtk_window_deiconify(window);
        gtk_window_unmaximize(window);
    }
}

CMenu* CWnd::GetSystemMenu(bool)
{
    if (!m_impl || m_impl->kind != WindowImpl::Kind::Dialog) return nullptr;
    return m_impl->dialog->systemMenu.get();
}

HICON CWnd::SetIcon(HICON icon, bool bigIcon)
{
    if (!m_impl || m_impl->kind != WindowImpl::Kind::Dialog) return nullptr;
    DialogState* state = m_impl->dialog;
    HICON& slot = bigIcon ? state->bigIcon : state->smallIcon;
    HICON previous = slot;
    slot = icon;
    GList* list = nullptr;
    // The list is rebuilt from both slots on each call, big icon first; empty or undecoded slots
    // are skipped.
    for (HICON each : {state->bigIcon, state->smallIcon}) {
        if (GdkPixbuf* pixbuf = IconPixbuf(each)) list = g_list_append(list, pixbuf);
    }
    gtk_window_set_icon_list(GTK_WINDOW(state->window), list);
    // Only the list is freed here; the pixbufs stay owned by the icon cache in LoadIconResource.
    g_list_free(list);
    // Returns what that slot held before, null the first time.
    return previous;
}

HICON CWnd::GetIcon(bool bigIcon) const
{
    if (!m_impl || m_impl->kind != WindowImpl::Kind::Dialog) return nullptr;
    return bigIcon ? m_impl->dialog->bigIcon : m_impl->dialog->smallIcon;
}

void CWnd::SetFocus()
{
    if (m_impl) gtk_widget_grab_focus(m_impl->widget);
}

bool CWnd::PreTranslateMessage(MSG*) { return false; }

bool CWnd::OnWndMsg(MSG&, intptr_t&) { return false; }

bool CWnd::OnControlEvent(int, int, NavigateEventArgs&) { return false; }

intptr_t CWnd::SendMessage(unsigned message, uintptr_t wParam, intptr_t lParam)
{
    MSG msg;
    msg.target = this;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    if (message == WM_COMMAND) {
        // WM_COMMAND carries the control id in the low 16 bits of wParam and the notification code
        // in the high 16 bits.
        msg.id = static_cast<int>(wParam & 0xFFFF);
        msg.code = static_cast<unsigned>(wParam >> 16);
    }
    // WM_SIZE carries the width in the low 16 bits and the height in the next 16, so lParam
    // 0x00C80140 gives the point {320, 200}.
    if (message == WM_SIZE) msg.point = {static_cast<int32_t>(lParam & 0xFFFF), static_cast<int32_t>((lParam >> 16) & 0xFFFF)};
    return Dispatch(msg);
}

intptr_t CWnd::Dispatch(MSG& message)
{
    HandlerScope running;
    // The outer message is saved and restored, so a handler that sends a message of its own still
    // finds its own message in Default afterwards.
    MSG* outer = m_currentMessage;
    m_currentMessage = &message;
    intptr_t result = 0;
    try {
        // Unhandled messages fall to Default. A CException is reported, and the result is returned
        // as it stood when it was thrown.
        if (!OnWndMsg(message, result)) result = Default();
    } catch (const CException& error) {
        error.ReportError();
    }
    m_currentMessage = outer;
    return result;
}

bool CWnd::HandleMessage(MSG& message, intptr_t& result)
{
    HandlerScope running;
    MSG* outer = m_currentMessage;
    m_currentMessage = &message;
    bool handled = true;
    try {
        // Unlike Dispatch, this never falls back to Default. When a CException is thrown, the
        // message still counts as handled.
        handled = OnWndMsg(message, result);
    } catch (const CException& error) {
        error.ReportError();
    }
    m_currentMessage = outer;
    return handled;
}

bool CWnd::DispatchControlEvent(int controlId, int dispid, NavigateEventArgs& args)
{
    HandlerScope running;
    try {
        return OnControlEvent(controlId, dispid, args);
    } catch (const CException& error) {
        error.ReportError();
        // An event whose handler threw counts as handled.
        return true;
    }
}

intptr_t CWnd::Default()
{
    const MSG* msg = m_currentMessage;
    if (!msg || !m_impl) return 0;
    // WM_SETICON takes the icon from lParam, and wParam ICON_BIG selects the big slot. The
    // previous icon is returned.
    if (msg->message == WM_SETICON) return reinterpret_cast<intptr_t>(SetIcon(reinterpret_cast<HICON>(msg->lParam), msg->wParam == ICON_BIG));
    if (msg->message != WM_SYSCOMMAND || m_impl->kind != WindowImpl::Kind::Dialog) return 0;
    // The low four bits of the command are masked off before matching. Closing goes through the
    // IDCANCEL command, so it takes the same path as a Cancel button.
    switch (msg->wParam & 0xFFF0) {
    case SC_CLOSE: SendMessage(WM_COMMAND, IDCANCEL); break;
    case SC_MINIMIZE: ShowWindow(SW_SHOWMINIMIZED); break;
    case SC_MAXIMIZE: ShowWindow(SW_SHOWMAXIMIZED); break;
    case SC_RESTORE: ShowWindow(SW_RESTORE); break;
    default: break;
    }
    return 0;
}
