/*
 * Implements CString's search and slicing on top of std::string: int arguments become byte
 * positions through Clamp, and npos results become -1 through Position.
 */
#include "platform/text/CString.h"

#include <algorithm>

namespace {
// Left(-3) is empty, and Left(99) of a 5-byte string keeps all 5 bytes.
size_t Clamp(int value, size_t size) { return value < 0 ? 0 : std::min(static_cast<size_t>(value), size); }
int Position(size_t pos) { return pos == std::string::npos ? -1 : static_cast<int>(pos); }
}

int CString::Find(char ch, int start) const { return Position(m_bytes.find(ch, Clamp(start, m_bytes.size()))); }

int CString::Find(const char* sub, int start) const
{
    // A null `sub` searches for empty text, which matches at the clamped start.
    return Position(m_bytes.find(sub ? sub : "", Clamp(start, m_bytes.size())));
}

CString CString::Left(int count) const { return CString(m_bytes.substr(0, Clamp(count, m_bytes.size()))); }

CString CString::Mid(int first) const { return CString(m_bytes.substr(Clamp(first, m_bytes.size()))); }

CString CString::Mid(int first, int count) const
{
    size_t from = Clamp(first, m_bytes.size());
    // Mid(3, 10) on "hello" clamps 10 to the 2 bytes left and gives "lo".
    return CString(m_bytes.substr(from, Clamp(count, m_bytes.size() - from)));
}
