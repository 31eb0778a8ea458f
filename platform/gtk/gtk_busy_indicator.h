#pragma once
// Platform-internal: the busy indicator in a dialog's title bar, as tests look at it.
#include <gtk/gtk.h>

#include <functional>
#include <string>

struct DialogState;

struct BusyIndicatorState {
    bool busy = false;         // a busy wait is on for this window
    bool spinning = false;
    bool cancelShown = false;
    std::string subtitle;      // UTF-8
    unsigned long refusals = 0;  // keys and clicks refused since start, in any window
};
BusyIndicatorState InspectBusyIndicator(const DialogState& dialog);
// The Cancel button of the title bar; null before the window's first busy wait.
GtkWidget* BusyCancelButton(const DialogState& dialog);
// Called with the progress text (UTF-8) each time a busy wait shows it, until cleared with {}.
void ObserveBusyProgress(std::function<void(const std::string& utf8)> observer);
