#include "platform/webkit/web_bounded_wait.h"

#include <gtk/gtk.h>

#include "platform/webkit/web_gobject.h"

namespace {

// A key or click that arrives while input is held is refused with the error bell, as the
// window's busy wait refuses it, so that nobody types on believing the keys went in.
gboolean RefuseKey(GtkWidget* sink, GdkEventKey* event, gpointer)
{
    if (!event->is_modifier) gtk_widget_error_bell(sink);
    return TRUE;
}

gboolean RefuseClick(GtkWidget* sink, GdkEventButton*, gpointer)
{
    gtk_widget_error_bell(sink);
    return TRUE;
}

// While it lives, keyboard and pointer events for the program's windows go to an invisible
// widget and are refused. A modal dialog opened meanwhile grabs on top of it and works.
class InputHold {
public:
    InputHold() : m_sink(gtk_invisible_new())
    {
        g_object_ref_sink(m_sink);
        g_signal_connect(m_sink, "key-press-event", G_CALLBACK(RefuseKey), nullptr);
        g_signal_connect(m_sink, "button-press-event", G_CALLBACK(RefuseClick), nullptr);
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
