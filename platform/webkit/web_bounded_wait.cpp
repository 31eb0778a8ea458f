#include "platform/webkit/web_bounded_wait.h"

#include <gtk/gtk.h>

#include "platform/webkit/web_gobject.h"

namespace {

// While it lives, keyboard and pointer events for the program's windows go to an invisible
// widget and are dropped. A modal dialog opened meanwhile grabs on top of it and works.
class InputHold {
public:
    InputHold() : m_sink(gtk_invisible_new())
    {
        g_object_ref_sink(m_sink);
        gtk_widget_show(m_sink);
        gtk_grab_add(m_sink);
    }
    InputHold(const InputHold&) = delete;
    InputHold& operator=(const InputHold&) = delete;
    ~InputHold()
    {
        gtk_grab_remove(m_sink);
        gtk_widget_destroy(m_sink);
        g_object_unref(m_sink);
    }

private:
    GtkWidget* m_sink;
};

gboolean MarkExpired(gpointer expired)
{
    *static_cast<bool*>(expired) = true;
    return G_SOURCE_REMOVE;
}

}  // namespace

bool WaitWithoutInput(const std::function<bool()>& done, std::chrono::milliseconds bound)
{
    if (done()) return true;
    InputHold hold;
    bool expired = false;
    SourceId timer;
    timer.set(g_timeout_add(static_cast<guint>(bound.count()), MarkExpired, &expired));
    while (!done() && !expired) g_main_context_iteration(nullptr, TRUE);
    if (expired) timer.ran();
    return done();
}
