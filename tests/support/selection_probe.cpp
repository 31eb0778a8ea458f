#include "tests/support/selection_probe.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <cstdlib>

namespace testing_support {

namespace {

constexpr auto kQueryInterval = std::chrono::milliseconds(20);
// An answer later than this counts as this long: the window was not answering.
constexpr int kGiveUpMs = 10000;

// Waits for the SelectionNotify to `window`; false when none came in time or the probe stops.
bool WaitForNotify(Display* display, Window window, XEvent& notify, int timeoutMs, const std::atomic<bool>& stopping)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        while (XPending(display) > 0) {
            XNextEvent(display, &notify);
            if (notify.type == SelectionNotify && notify.xselection.requestor == window) return true;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
        if (left <= 0 || stopping) return false;
        pollfd p{ConnectionNumber(display), POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(std::min<long>(left, 20)));
    }
}

std::string ReadAnswer(Display* display, Window window, Atom property)
{
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(display, window, property, 0, 1 << 16, True, AnyPropertyType, &type, &format, &count, &after,
                           &data) == Success && data) {
        text.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    return text;
}

}  // namespace

SelectionProbe::SelectionProbe(std::string expected) : m_expected(std::move(expected))
{
    m_thread = std::thread([this] { run(); });
}

SelectionProbe::~SelectionProbe() { stop(); }

void SelectionProbe::stop()
{
    m_stopping = true;
    if (m_thread.joinable()) m_thread.join();
}

std::chrono::milliseconds SelectionProbe::longestWait() const
{
    std::lock_guard lock(m_mutex);
    return m_longest;
}

size_t SelectionProbe::answers() const
{
    std::lock_guard lock(m_mutex);
    return m_answers;
}

size_t SelectionProbe::wrongAnswers() const
{
    std::lock_guard lock(m_mutex);
    return m_wrong;
}

void SelectionProbe::run()
{
    Display* display = XOpenDisplay(std::getenv("DISPLAY"));
    if (!display) return;
    m_connected = true;
    Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom property = XInternAtom(display, "TOLMIRA_PROBE", False);
    while (!m_stopping) {
        auto asked = std::chrono::steady_clock::now();
        XConvertSelection(display, clipboard, utf8, property, window, CurrentTime);
        XFlush(display);
        XEvent notify;
        bool answered = WaitForNotify(display, window, notify, kGiveUpMs, m_stopping);
        // The question asked as the test stopped the probe goes unanswered while the window's
        // thread waits for the probe: it measures nothing.
        if (!answered && m_stopping) break;
        auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
        std::string text = answered && notify.xselection.property != None ? ReadAnswer(display, window, property) : "";
        {
            std::lock_guard lock(m_mutex);
            if (waited > m_longest) m_longest = waited;
            ++m_answers;
            if (text != m_expected) ++m_wrong;
        }
        std::this_thread::sleep_for(kQueryInterval);
    }
    XDestroyWindow(display, window);
    XCloseDisplay(display);
}

}  // namespace testing_support
