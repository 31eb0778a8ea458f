#pragma once
// The locale a fuzz target runs under: TOLMIRA_FUZZ_LOCALE, zh_CN.GBK when unset. The code
// pages of the program follow the process locale, so a target that converts text is run once
// per locale (scripts/fuzz.sh does both).
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fuzz_support {

inline const char* SetFuzzLocale()
{
    const char* name = std::getenv("TOLMIRA_FUZZ_LOCALE");
    if (!name || !*name) name = "zh_CN.GBK";
    if (!std::setlocale(LC_ALL, name)) {
        std::fprintf(stderr, "locale %s is not installed (scripts/setup.sh generates it)\n", name);
        std::abort();
    }
    return name;
}

// Whether the locale's character set is GBK; the references below know only GBK and UTF-8.
inline bool LocaleIsGbk(const char* name)
{
    return strcasestr(name, "GBK") != nullptr || strcasestr(name, "GB18030") != nullptr;
}

// Stops the run with the inputs' description when a property does not hold.
[[noreturn]] inline void Fail(const char* what)
{
    std::fprintf(stderr, "property violated: %s\n", what);
    std::abort();
}

}  // namespace fuzz_support

#define FUZZ_STRINGIFY2(x) #x
#define FUZZ_STRINGIFY(x) FUZZ_STRINGIFY2(x)
#define FUZZ_CHECK(condition) \
    do { \
        if (!(condition)) ::fuzz_support::Fail(#condition " (" __FILE__ ":" FUZZ_STRINGIFY(__LINE__) ")"); \
    } while (0)
