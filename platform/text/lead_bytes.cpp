#include "platform/text/lead_bytes.h"

#include <cwchar>
#include <locale.h>

#include "platform/text/codepage.h"

namespace {

// The walk follows the process locale even where this thread has chosen one of its own.
class GlobalLocaleScope {
public:
    GlobalLocaleScope() : m_previous(uselocale(LC_GLOBAL_LOCALE)) {}
    ~GlobalLocaleScope() { uselocale(m_previous); }
    GlobalLocaleScope(const GlobalLocaleScope&) = delete;
    GlobalLocaleScope& operator=(const GlobalLocaleScope&) = delete;

private:
    locale_t m_previous;
};

// A lead byte alone is an incomplete character: the decoder waits for its trail byte.
bool WaitsForTrailByte(int byte)
{
    char single = static_cast<char>(byte);
    std::mbstate_t state{};
    return std::mbrlen(&single, 1, &state) == static_cast<size_t>(-2);
}

}  // namespace

LeadByteTable::LeadByteTable()
{
    GlobalLocaleScope global;
    // UTF-8 is not a double-byte code page; it has no lead bytes in this sense.
    if (CodePageCharset(CP_ACP) == "UTF-8") return;
    for (int byte = 0x80; byte < 0x100; ++byte) {
        m_lead[byte] = WaitsForTrailByte(byte);
        m_any = m_any || m_lead[byte];
    }
}
