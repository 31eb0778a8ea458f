#pragma once
// What the window and an exchange running on its worker thread share while the request is out,
// and what the window learns about it afterwards.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

// Shared between an exchange running on its worker thread and the window that waits for it.
struct ExchangeWatch {
    std::atomic<bool> cancel{false};          // set by the window; the worker ends within 100 ms
    std::atomic<bool> finished{false};        // set by the worker as its very last step
    std::atomic<uint64_t> bytesSent{0};
    std::atomic<uint64_t> bytesReceived{0};
    std::chrono::steady_clock::time_point started{std::chrono::steady_clock::now()};
};

// How Fetch waits for its worker. The window layer installs one that keeps the window painting
// and lets the user cancel (it may set watch.cancel) and returns once watch.finished is true.
// Without one, Fetch simply blocks until the worker ends. Returns the previous waiter.
using ExchangeWaiter = void (*)(ExchangeWatch& watch);
ExchangeWaiter SetExchangeWaiter(ExchangeWaiter waiter);

// What happened in the last Fetch, for the window to show until the next one.
struct FetchOutcome {
    bool failed = false;
    std::string reason;        // locale text (Chinese): why it failed; empty on success
    std::string notice;        // locale text (Chinese): "may be incomplete, because ..." or
                               // "could not be decompressed ..."; empty when none
    std::string statusLine;    // the head's first line, without CR LF
    std::chrono::milliseconds elapsed{0};
    uint64_t bytesSent = 0, bytesReceived = 0, bodyBytes = 0;
};
// Called on the window's thread at the end of every Fetch, before any message box.
using FetchObserver = void (*)(const FetchOutcome& outcome);
FetchObserver SetFetchObserver(FetchObserver observer);
