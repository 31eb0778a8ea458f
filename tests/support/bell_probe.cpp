#include "tests/support/bell_probe.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace testing_support {

BellProbe::BellProbe()
{
    m_display = XOpenDisplay(nullptr);
    if (!m_display) return;
    int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    if (!XkbQueryExtension(m_display, &opcode, &m_xkbEvent, &error, &major, &minor) ||
        !XkbSelectEvents(m_display, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask)) {
        XCloseDisplay(m_display);
        m_display = nullptr;
        return;
    }
    XSync(m_display, False);
}

BellProbe::~BellProbe()
{
    if (m_display) XCloseDisplay(m_display);
}

int BellProbe::bells()
{
    if (!m_display) return 0;
    // The round trip brings every notification the server sent before it.
    XSync(m_display, False);
    while (XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type == m_xkbEvent && reinterpret_cast<XkbEvent&>(event).any.xkb_type == XkbBellNotify) ++m_bells;
    }
    return m_bells;
}

}  // namespace testing_support
