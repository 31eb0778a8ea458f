#pragma once
// Window messages and notifications, numbered as the program's handlers know them.
#include <cstdint>

#include "platform/framework/geometry.h"

enum : unsigned {
    WM_SIZE = 0x0005,
    WM_PAINT = 0x000F,
    WM_ICONERASEBKGND = 0x0027,
    WM_QUERYDRAGICON = 0x0037,
    WM_SETICON = 0x0080,
    WM_KEYDOWN = 0x0100,
    WM_CHAR = 0x0102,
    WM_COMMAND = 0x0111,
    WM_SYSCOMMAND = 0x0112,
    WM_LBUTTONDBLCLK = 0x0203,
};

// WM_COMMAND notification codes.
enum : unsigned { BN_CLICKED = 0, LBN_DBLCLK = 2 };

// WM_SIZE kinds.
enum : unsigned { SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2 };

// Window-menu commands.
enum : unsigned { SC_SIZE = 0xF000, SC_MOVE = 0xF010, SC_MINIMIZE = 0xF020, SC_MAXIMIZE = 0xF030,
                  SC_CLOSE = 0xF060, SC_RESTORE = 0xF120 };

enum : unsigned { ICON_SMALL = 0, ICON_BIG = 1 };

// Virtual keys the program looks at.
enum : int { VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12, VK_ESCAPE = 0x1B };

// One message on its way to a window. For WM_COMMAND, `code` and `id` are the notification
// and the control it came from; `keyState` is the modifier state that went with the message.
struct MSG {
    class CWnd* target = nullptr;
    unsigned message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
    unsigned code = 0;
    int id = 0;
    unsigned keyState = 0;  // bit set of KeyStateBits
    CPoint point;
};

enum KeyStateBits : unsigned { KS_SHIFT = 1, KS_CONTROL = 2, KS_ALT = 4 };

// The state of a modifier key as it was when the message being handled was sent:
// negative (high bit set) when down, as GetKeyState reports it.
short GetKeyState(int virtualKey);
