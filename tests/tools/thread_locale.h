#pragma once
// Gives the calling thread a locale of its own for one test, as uselocale does.
#include <locale.h>

#include <gtest/gtest.h>

class ThreadLocale {
public:
    explicit ThreadLocale(const char* name) : m_locale(newlocale(LC_ALL_MASK, name, static_cast<locale_t>(nullptr)))
    {
        EXPECT_NE(m_locale, static_cast<locale_t>(nullptr)) << "locale " << name << " is not installed";
        m_previous = uselocale(m_locale ? m_locale : LC_GLOBAL_LOCALE);
    }
    ~ThreadLocale()
    {
        uselocale(m_previous);
        if (m_locale) freelocale(m_locale);
    }
    ThreadLocale(const ThreadLocale&) = delete;
    ThreadLocale& operator=(const ThreadLocale&) = delete;

private:
    locale_t m_locale;
    locale_t m_previous;
};
