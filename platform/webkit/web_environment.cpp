#include "platform/webkit/web_environment.h"

#include <webkit2/webkit2.h>

#include <cstdlib>

#include "platform/webkit/web_navigation_script.h"

namespace {

// Under memory pressure WebKit sheds caches and collects garbage early; a viewer of single
// responses loses nothing by it, and its processes stay much smaller.
constexpr guint kMemoryLimitMegabytes = 64;

WebKitMemoryPressureSettings* NewMemoryPressureSettings()
{
    WebKitMemoryPressureSettings* settings = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_memory_limit(settings, kMemoryLimitMegabytes);
    return settings;
}

}  // namespace

void PrepareWebEnvironment()
{
    // The DMA-BUF renderer keeps buffers of its own in every process; drawing into shared
    // memory is plenty for a page of text.
    setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 1);
}

WebKitWebContext* ProgramWebContext()
{
    static WebKitWebContext* context = [] {
        WebKitMemoryPressureSettings* pressure = NewMemoryPressureSettings();
        // The network process is shared by all contexts and takes its limit before it starts.
        webkit_website_data_manager_set_memory_pressure_settings(pressure);
        auto* created = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "memory-pressure-settings", pressure, nullptr));
        webkit_memory_pressure_settings_free(pressure);
        webkit_web_context_set_cache_model(created, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
        return created;
    }();
    return context;
}

WebKitUserContentManager* NewNavigationContentManager()
{
    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler_in_world(manager, kNavigationMessageChannel,
                                                                         kNavigationScriptWorld);
    WebKitUserScript* script = webkit_user_script_new_for_world(
        kNavigationScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
        kNavigationScriptWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
    return manager;
}

GtkWidget* NewConfiguredWebView(WebKitUserContentManager* contentManager)
{
    // Rendering a response needs no GPU, and a view that never goes back keeps no pages for it;
    // both save much memory.
    WebKitSettings* settings = WEBKIT_SETTINGS(g_object_new(
        WEBKIT_TYPE_SETTINGS, "hardware-acceleration-policy", WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER,
        "enable-page-cache", FALSE, nullptr));
    GtkWidget* view;
    if (contentManager) {
        view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", ProgramWebContext(), "settings", settings,
                                       "user-content-manager", contentManager, nullptr));
    } else {
        view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", ProgramWebContext(), "settings", settings,
                                       nullptr));
    }
    g_object_unref(settings);
    return view;
}
