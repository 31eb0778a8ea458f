#pragma once
// Runs a script in the page a WebKit view shows, waiting (bounded) for its value; for checks
// on what the page holds and for acting inside it the way a person would.
#include <string>

typedef struct _GtkWidget GtkWidget;

// The script's value as text, or "error: ..." when it threw or did not finish.
std::string RunPageScriptIn(GtkWidget* webView, const std::string& script);
