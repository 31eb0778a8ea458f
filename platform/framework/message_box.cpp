/*
 * Routes every message box through one replaceable presenter; with none installed, the text goes
 * to stderr and the box counts as answered with OK.
 */
#include "platform/framework/message_box.h"

#include <unistd.h>

#include <cstdio>
#include <utility>

#include "platform/framework/exception.h"

namespace {
MessageBoxPresenter& Presenter()
{
    static MessageBoxPresenter presenter;
    return presenter;
}
}

MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter)
{
    // Returns the presenter installed before, so a test can put it back.
    return std::exchange(Presenter(), std::move(presenter));
}

CString AfxGetAppName()
{
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string name = length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string("tolmira");
    // With no slash, npos + 1 wraps to 0 and the whole name is kept.
    name = name.substr(name.find_last_of('/') + 1);
    size_t dot = name.find_last_of('.');
    // A name that starts with its only dot keeps it, since dot 0 is not treated as an extension.
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return CString(name);
}

int MessageBox(CWnd* owner, const char* text, const char* caption, unsigned type)
{
    // Only a null caption is replaced by the program name; an empty one, as ReportError passes,
    // stays empty.
    MessageBoxCall call{text ? text : "", caption ? std::string(caption) : AfxGetAppName().str(), type};
    if (Presenter()) return Presenter()(owner, call);
    // Without a window system there is nobody to ask; the message still must not vanish.
    std::fprintf(stderr, "%s: %s\n", call.caption.c_str(), call.text.c_str());
    return IDOK;
}

int AfxMessageBox(const char* text, unsigned type) { return MessageBox(nullptr, text, nullptr, type); }

void CException::ReportError() const { MessageBox(nullptr, m_message.c_str(), "", MB_OK); }
