/*
 * Keeps the installed waiter and observer in two process-wide atomics, so that either can be
 * swapped while a worker thread reads it; each setter returns the one it replaced.
 */
#include "request/exchange_watch.h"

#include "request/exchange_run.h"

namespace {
std::atomic<ExchangeWaiter> g_waiter{nullptr};
std::atomic<FetchObserver> g_observer{nullptr};
}  // namespace

ExchangeWaiter SetExchangeWaiter(ExchangeWaiter waiter) { return g_waiter.exchange(waiter); }
FetchObserver SetFetchObserver(FetchObserver observer) { return g_observer.exchange(observer); }

ExchangeWaiter CurrentExchangeWaiter() { return g_waiter.load(); }
FetchObserver CurrentFetchObserver() { return g_observer.load(); }
