#pragma once
// The browser host's synchronous calls wait for WebKit in a nested main loop. The loop takes
// no user input (a key or click meanwhile rings the error bell) and gives up after a bound, so
// a page or a web process that never answers cannot hang the program.
#include <chrono>
#include <functional>

// Runs the main loop until `done` holds or `bound` has passed; true when `done` held.
bool WaitWithoutInput(const std::function<bool()>& done, std::chrono::milliseconds bound);
