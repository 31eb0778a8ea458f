#pragma once
// Style bits of windows and controls in dialog templates, with their Windows values so that
// a template reads like the one it describes.
#include <cstdint>

enum : uint32_t {
    WS_OVERLAPPED = 0x00000000, WS_POPUP = 0x80000000, WS_CHILD = 0x40000000, WS_VISIBLE = 0x10000000,
    WS_CAPTION = 0x00C00000, WS_BORDER = 0x00800000, WS_VSCROLL = 0x00200000, WS_HSCROLL = 0x00100000,
    WS_SYSMENU = 0x00080000, WS_THICKFRAME = 0x00040000, WS_GROUP = 0x00020000, WS_TABSTOP = 0x00010000,
    WS_MINIMIZEBOX = 0x00020000, WS_MAXIMIZEBOX = 0x00010000,
};
enum : uint32_t { WS_EX_APPWINDOW = 0x00040000 };
enum : uint32_t { DS_MODALFRAME = 0x80, DS_SETFONT = 0x40, DS_FIXEDSYS = 0x8 };
enum : uint32_t {
    ES_LEFT = 0x0, ES_MULTILINE = 0x4, ES_AUTOVSCROLL = 0x40, ES_AUTOHSCROLL = 0x80,
    ES_READONLY = 0x800, ES_WANTRETURN = 0x1000,
};
enum : uint32_t { BS_PUSHBUTTON = 0x0, BS_DEFPUSHBUTTON = 0x1 };
enum : uint32_t { LBS_NOTIFY = 0x1, LBS_SORT = 0x2, LBS_NOINTEGRALHEIGHT = 0x100 };
enum : uint32_t { SS_LEFT = 0x0, SS_ICON = 0x3, SS_NOPREFIX = 0x80 };
