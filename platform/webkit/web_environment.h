#pragma once
// How the program's WebKit is set up, in one place for the browser host and for whatever
// measures it beside a bare view.
typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitUserContentManager WebKitUserContentManager;
typedef struct _WebKitWebContext WebKitWebContext;

// Settles the environment WebKit reads when it starts its processes; main calls it before
// anything touches GTK or WebKit.
void PrepareWebEnvironment();

// The one web context of the program: its web and network processes keep to a memory limit.
WebKitWebContext* ProgramWebContext();

// A content manager that injects the navigation script into every frame, with its message
// channel registered (a full reference).
WebKitUserContentManager* NewNavigationContentManager();

// A view in the program's context with the program's settings (a floating reference).
GtkWidget* NewConfiguredWebView(WebKitUserContentManager* contentManager = nullptr);
