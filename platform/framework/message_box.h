#pragma once
// Message boxes. The text and caption are in the locale's character set. A null caption
// means the application's name, as the framework's own boxes show it.
#include <functional>
#include <string>

#include "platform/text/CString.h"

enum MessageBoxType : unsigned { MB_OK = 0x0, MB_ICONERROR = 0x10, MB_ICONWARNING = 0x30, MB_ICONINFORMATION = 0x40 };
enum : int { IDOK = 1, IDCANCEL = 2 };

class CWnd;

int MessageBox(CWnd* owner, const char* text, const char* caption, unsigned type);
int AfxMessageBox(const char* text, unsigned type = MB_OK);

// For a program that opens no window of its own and only has to say why it cannot go on:
// starts the window system just for this box, or writes the text to stderr without a display.
void ShowMessageBoxWithoutWindows(int* argc, char*** argv, const char* text, unsigned type);

// The executable's file name without its extension.
CString AfxGetAppName();

// What a box asked for, as the presenter receives it (caption already resolved).
struct MessageBoxCall {
    std::string text;
    std::string caption;
    unsigned type = MB_OK;
};

// The presenter shows the box and returns the button pressed. The window layer installs the
// real one; tests install their own to read what a box said without a person pressing OK.
using MessageBoxPresenter = std::function<int(CWnd* owner, const MessageBoxCall&)>;
MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter);
