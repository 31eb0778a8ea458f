/*
 * Holds the limits in one function-local static, started from the defaults; SetLimits swaps in new
 * limits and returns those that were in force.
 */
#include "request/request.h"

#include <utility>

namespace {
ExchangeLimits& CurrentLimits()
{
    static ExchangeLimits limits = kDefaultExchangeLimits;
    return limits;
}
}

const ExchangeLimits& Request::Limits() { return CurrentLimits(); }

ExchangeLimits Request::SetLimits(const ExchangeLimits& limits) { return std::exchange(CurrentLimits(), limits); }
