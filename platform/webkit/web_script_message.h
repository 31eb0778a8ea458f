#pragma once
// Reads a message that the injected navigation script posted to the host.
#include <optional>

#include "platform/webkit/web_navigation_announcements.h"

typedef struct _JSCValue JSCValue;

// None when the value is not a message of the expected shape.
std::optional<NavigationAnnouncement> ReadNavigationMessage(JSCValue* message);
