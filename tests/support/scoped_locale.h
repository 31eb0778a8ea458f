#pragma once
// Switches the process locale for one test and puts the former one back.
#include <clocale>
#include <string>

#include <gtest/gtest.h>

namespace testing_support {

class ScopedLocale {
public:
    explicit ScopedLocale(const char* name)
    {
        const char* current = std::setlocale(LC_ALL, nullptr);
        m_previous = current ? current : "C";
        m_ok = std::setlocale(LC_ALL, name) != nullptr;
        EXPECT_TRUE(m_ok) << "locale " << name << " is not installed (the set-up script generates it)";
    }
    ~ScopedLocale() { std::setlocale(LC_ALL, m_previous.c_str()); }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;
    bool ok() const { return m_ok; }

private:
    std::string m_previous;
    bool m_ok = false;
};

}  // namespace testing_support
