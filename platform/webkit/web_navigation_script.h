#pragma once
// The script that the browser host injects into every frame, in a script world of its own,
// to tell the host which window a link or a GET form is about to navigate. It is a hint for
// the report's frame only: what a navigation sends comes from the browser's own request.

// The world the script runs in; page scripts cannot reach its globals.
inline constexpr const char* kNavigationScriptWorld = "tolmira-navigation";
// The message channel, registered in that world only.
inline constexpr const char* kNavigationMessageChannel = "tolmiraNavigation";

extern const char* const kNavigationScript;
