#pragma once
// The thread that exchanges run on, off the window's thread. One long-lived worker serves the
// exchanges one after another: handing a job to a waiting thread costs far less than starting
// a thread for every request.
#include <functional>

// Runs `job` on the worker and `meanwhile` on the calling thread, and returns once both have
// ended. Should the worker be busy with another caller's job, `job` gets a thread of its own.
void RunBeside(const std::function<void()>& job, const std::function<void()>& meanwhile);
