#pragma once
// Resource and control numbers.

enum : int {
    IDD_ABOUTBOX = 100,
    IDS_ABOUTBOX = 101,
    IDD_VARNEL_DIALOG = 102,
    IDR_MAINFRAME = 128,
    IDD_DIALOG_BODY = 130,
};

// Controls of the main window.
enum : int {
    IDC_STATIC = -1,
    IDC_EDIT_URL = 1000,
    IDC_BUTTON_RUN = 1001,
    IDC_EDIT_SENT = 1002,
    IDC_EDIT_HEAD = 1003,
    IDC_EDIT_POSTDATA = 1004,
    IDC_BUTTON_FORMAT = 1014,
    IDC_BUTTON_RESET = 1015,
    IDC_BUTTON_DECODE = 1016,
    IDC_LIST_COMMANDS = 1017,
    IDC_BUTTON_SAVE = 1018,
    IDC_EDIT_NAME = 1019,
    IDC_BUTTON_DELETE = 1020,
    IDC_EXPLORER = 1135,
};

// The text viewer's one edit field.
enum : int { IDC_EDIT_BODY = 1016 };

// The About item of the window menu.
enum : unsigned { IDM_ABOUTBOX = 0x0010 };

// The program's resources, handed to the platform at start.
struct ResourceTable;
const ResourceTable& TolmiraResources();
