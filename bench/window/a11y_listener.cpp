// An accessibility client as a screen reader is one: registered on the AT-SPI bus for the
// events of every application, reading each one's source as it arrives.
#include <atspi/atspi.h>

#include <cstdio>

namespace {

void OnEvent(AtspiEvent* event, void*)
{
    // A screen reader asks who spoke before it decides whether to say anything.
    if (event->source) {
        gchar* name = atspi_accessible_get_name(event->source, nullptr);
        g_free(name);
    }
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

}  // namespace

int RunListener()
{
    if (atspi_init() < 0) return 1;
    AtspiEventListener* listener = atspi_event_listener_new(OnEvent, nullptr, nullptr);
    const char* kinds[] = {"object:", "window:", "focus:", "document:"};
    for (const char* kind : kinds) atspi_event_listener_register(listener, kind, nullptr);
    std::printf("listening\n");
    std::fflush(stdout);
    atspi_event_main();
    return 0;
}
