#pragma once
// Waiting, inside a handler, for work that runs beside the window (a request on its worker).
// The window keeps painting and shows that it is busy: a spinner, the progress text and a Cancel
// button in its title bar, a busy pointer. It takes no input but the ways to cancel: Esc, the
// close box and that button. Any other key or click is refused with the error bell and a note
// in the title bar; nothing is kept to be delivered later.
#include <functional>
#include <string>

class CWnd;

struct BusyWork {
    std::function<bool()> done;              // polled on the window's thread
    std::function<void()> cancel;            // the user asked to stop; done() follows soon
    std::function<std::string()> progress;   // locale text, shown at least every 250 ms
};

// Returns once work.done() holds. A close box pressed meanwhile cancels the work, and once it is
// done the window is closed as the close box would close it.
void WaitWhileBusy(CWnd* window, const BusyWork& work);

// Locale text the title bar shows below the title until the next busy wait (what the last one
// came to).
void ShowStatusNote(CWnd* window, const std::string& localText);
