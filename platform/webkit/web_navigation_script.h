#pragma once
// The script that the browser host injects into every frame, in a script world of its own,
// to tell the host about the navigations a page is about to start: which frame a link or a
// form targets, and the body that a POST form sends.

// The world the script runs in; page scripts cannot reach its globals.
inline constexpr const char* kNavigationScriptWorld = "tolmira-navigation";
// The message channel, registered in that world only.
inline constexpr const char* kNavigationMessageChannel = "tolmiraNavigation";

extern const char* const kNavigationScript;
