#pragma once
// The character-wise walk of the system's ANSI code page. In a double-byte code page a lead
// byte and whatever byte follows it are one character, so a byte behind a lead byte never
// starts a match; in every other code page each byte starts a character of this walk.
#include <array>
#include <cstddef>
#include <string_view>

class LeadByteTable {
public:
    // Reads the code page of the process locale at this moment.
    LeadByteTable();

    bool Any() const { return m_any; }
    bool IsLead(char byte) const { return m_lead[static_cast<unsigned char>(byte)]; }

    // Length of the character that starts at `i`; a lead byte at the very end stands alone.
    size_t CharLength(std::string_view text, size_t i) const { return IsLead(text[i]) && i + 1 < text.size() ? 2 : 1; }

private:
    std::array<bool, 256> m_lead{};
    bool m_any = false;
};
