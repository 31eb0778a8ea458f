#pragma once
// The measured processes, started by the runner as "window_bench --subject KIND [URL [FORM]]":
//   bare       a GTK window holding one WebKit view with WebKit's defaults, loading URL
//   bare-ours  the same with the program's WebKit environment and settings
//   ours       the program's main window; with URL, Run on it (a POST when FORM is given)
// URL defaults to about:blank (bare) or nothing (ours: the window after start-up).
int RunSubject(int argc, char** argv);
