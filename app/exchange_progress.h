#pragma once
// While a request is out, the window shows how far it has got and lets the user cancel it;
// afterwards it shows what the request came to, until the next one.
#include <chrono>
#include <cstdint>
#include <string>

#include "request/exchange_watch.h"

class CWnd;

// Installs the waiter and the observer of Fetch for `window`; null takes them away again.
void InstallExchangeProgress(CWnd* window);

// The texts the title bar shows, in the locale's character set.
std::string ExchangeProgressText(std::chrono::milliseconds elapsed, uint64_t bytesSent, uint64_t bytesReceived);
std::string FetchOutcomeText(const FetchOutcome& outcome);
// "850 字节", "12.3 KB", "4.0 MB": the size as a person reads it, in the locale's character set.
std::string SizeText(uint64_t bytes);
