/*
 * Keeps one shared count of running handlers and busy waits, plus a table of listeners called when
 * both are zero. Each scope's destructor decrements its count and then notifies. A listener
 * therefore runs once for every scope that ends while the window is quiet.
 */
#include "platform/framework/busy_state.h"

#include <map>
#include <utility>

namespace {

struct State {
    int handlers = 0;
    int busy = 0;
    unsigned long cancels = 0;
    // Handles start at 1 and are never reused.
    int nextListener = 1;
    std::map<int, std::function<void()>> listeners;
};

State& Current()
{
    static State state;
    return state;
}

void NotifyIfQuiet()
{
    if (!WindowQuiet()) return;
    // A listener may add or remove listeners; call a copy.
    std::map<int, std::function<void()>> listeners = Current().listeners;
    for (auto& [handle, listener] : listeners) listener();
}

}  // namespace

HandlerScope::HandlerScope() { ++Current().handlers; }

HandlerScope::~HandlerScope()
{
    --Current().handlers;
    NotifyIfQuiet();
}

BusyScope::BusyScope() { ++Current().busy; }

BusyScope::~BusyScope()
{
    --Current().busy;
    NotifyIfQuiet();
}

bool IsBusy() { return Current().busy > 0; }

bool WindowQuiet() { return Current().handlers == 0 && Current().busy == 0; }

unsigned long BusyCancelCount() { return Current().cancels; }

void CountBusyCancel() { ++Current().cancels; }

int AddQuietListener(std::function<void()> listener)
{
    int handle = Current().nextListener++;
    Current().listeners.emplace(handle, std::move(listener));
    return handle;
}

// Erasing a handle that is not in the table does nothing.
void RemoveQuietListener(int handle) { Current().listeners.erase(handle); }
