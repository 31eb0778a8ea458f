/*
 * Turns a message from the navigation script into a NavigationAnnouncement by reading its url,
 * kind and top properties through JavaScriptCore; a message that is not an object, or lacks any of
 * these with the right type, gives none.
 */
#include "platform/webkit/web_script_message.h"

#include <jsc/jsc.h>

#include <string>

#include "platform/webkit/web_gobject.h"

namespace {

// Takes ownership of the reference the getter returns, so it is released when the wrapper goes.
GObjectRef<JSCValue> Property(JSCValue* object, const char* name)
{
    return GObjectRef<JSCValue>::adopt(jsc_value_object_get_property(object, name));
}

std::optional<std::string> TextProperty(JSCValue* object, const char* name)
{
    GObjectRef<JSCValue> value = Property(object, name);
    // A url or kind that is a number or any other non-string is refused, not converted.
    if (!value || !jsc_value_is_string(value.get())) return std::nullopt;
    GText text(jsc_value_to_string(value.get()));
    return TextOrEmpty(text.get());
}

std::optional<bool> FlagProperty(JSCValue* object, const char* name)
{
    GObjectRef<JSCValue> value = Property(object, name);
    // Only a real boolean counts: a truthy number or string for "top" gives none.
    if (!value || !jsc_value_is_boolean(value.get())) return std::nullopt;
    return jsc_value_to_boolean(value.get()) != FALSE;
}

}  // namespace

std::optional<NavigationAnnouncement> ReadNavigationMessage(JSCValue* message)
{
    if (!message || !jsc_value_is_object(message)) return std::nullopt;
    std::optional<std::string> url = TextProperty(message, "url");
    std::optional<std::string> kind = TextProperty(message, "kind");
    std::optional<bool> top = FlagProperty(message, "top");
    if (!url || !kind || !top) return std::nullopt;
    NavigationAnnouncement announcement;
    announcement.url = *url;
    // Only kind "form" is matched by the address without query; "link" or any other kind is
    // matched by the full URL.
    announcement.withoutQuery = *kind == "form";
    announcement.mainFrame = *top;
    return announcement;
}
