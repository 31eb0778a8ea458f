#pragma once
// What the window is doing, for the parts that must not act in the middle of it: whether one of
// the program's handlers is running, whether a busy wait is on, and how many busy waits the user
// has cancelled. The browser holds the navigations it reports meanwhile and delivers them, one
// at a time, once the window is quiet again.
#include <functional>

// A handler counts as running while one of these lives; the message dispatch makes one around
// each message and browser event it delivers.
class HandlerScope {
public:
    HandlerScope();
    ~HandlerScope();
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;
};

// A busy wait is on while one of these lives.
class BusyScope {
public:
    BusyScope();
    ~BusyScope();
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
};

bool IsBusy();
// No handler runs and no busy wait is on.
bool WindowQuiet();

// Cancels the user asked for so far; what was queued before one is dropped.
unsigned long BusyCancelCount();
void CountBusyCancel();

// `listener` is called each time the window becomes quiet, from the scope that ended; it should
// only schedule work. Returns a handle for RemoveQuietListener.
int AddQuietListener(std::function<void()> listener);
void RemoveQuietListener(int handle);
