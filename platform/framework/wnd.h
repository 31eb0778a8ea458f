#pragma once
// Windows and controls. A CWnd stands for one window of a dialog; the widget behind it is
// the platform's business and never shows in this header.
#include <cstdint>

#include "platform/framework/geometry.h"
#include "platform/framework/messages.h"
#include "platform/framework/resources.h"
#include "platform/framework/variant.h"
#include "platform/text/CString.h"

struct WindowImpl;
class CMenu;

class CObject {
public:
    virtual ~CObject() = default;
};

class CCmdTarget : public CObject {};

class CWnd : public CCmdTarget {
public:
    CWnd() = default;
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // The control with this id in this window; null when no control has it.
    CWnd* GetDlgItem(int id) const;

    CString GetWindowText() const;
    void SetWindowText(const char* text);

    // The outer edges of the window, border included, in screen coordinates.
    void GetWindowRect(CRect* rect) const;
    void GetClientRect(CRect* rect) const;
    void ScreenToClient(CRect* rect) const;
    void MoveWindow(int x, int y, int width, int height, bool repaint = true);
    bool IsIconic() const;
    void ShowWindow(int command);

    CMenu* GetSystemMenu(bool revert);
    HICON SetIcon(HICON icon, bool bigIcon);
    HICON GetIcon(bool bigIcon) const;

    void SetFocus();

    // Delivers a message through this window's message table, as Windows' SendMessage would;
    // what the table leaves unhandled gets the default processing.
    intptr_t SendMessage(unsigned message, uintptr_t wParam = 0, intptr_t lParam = 0);
    // Called for keyboard and mouse messages before they reach the window; true consumes it.
    virtual bool PreTranslateMessage(MSG* message);

    WindowImpl* impl() const { return m_impl; }
    // Binds this object to a control's window (once); it then receives the control's messages.
    void AttachImpl(WindowImpl* impl);
    void DetachImpl();

    // Entry points of the platform's dispatch.
    intptr_t Dispatch(MSG& message);
    // Runs the message table only; false when no entry took the message.
    bool HandleMessage(MSG& message, intptr_t& result);
    bool DispatchControlEvent(int controlId, int dispid, NavigateEventArgs& args);

protected:
    virtual bool OnWndMsg(MSG& message, intptr_t& result);
    virtual bool OnControlEvent(int controlId, int dispid, NavigateEventArgs& args);
    // The default processing of the message being handled.
    intptr_t Default();
    const MSG* GetCurrentMessage() const { return m_currentMessage; }

private:
    WindowImpl* m_impl = nullptr;
    MSG* m_currentMessage = nullptr;
};

enum : int { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOWMAXIMIZED = 3, SW_RESTORE = 9 };

enum : unsigned { MF_STRING = 0x0, MF_SEPARATOR = 0x800 };

// The window menu: it lives in the window's own title bar.
struct MenuImpl;
class CMenu {
public:
    explicit CMenu(MenuImpl* impl) : m_impl(impl) {}
    bool AppendMenu(unsigned flags, uintptr_t id = 0, const char* text = nullptr);
    int GetMenuItemCount() const;
    unsigned GetMenuItemID(int position) const;  // 0 for a separator
    CString GetMenuString(int position) const;
    MenuImpl* impl() const { return m_impl; }

private:
    MenuImpl* m_impl;
};

enum : int { SM_CXICON = 11, SM_CYICON = 12 };
int GetSystemMetrics(int index);

// A paint context for the window being painted.
class CPaintDC {
public:
    explicit CPaintDC(CWnd* window);
    ~CPaintDC();
    void DrawIcon(int x, int y, HICON icon);
    uintptr_t GetSafeHdc() const { return reinterpret_cast<uintptr_t>(m_context); }

private:
    CWnd* m_window;
    void* m_context;
};
