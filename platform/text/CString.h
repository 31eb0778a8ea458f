#pragma once
// A counted byte string with value semantics. It may hold any byte, NUL included; text in it
// is in the locale's character set unless the code says otherwise.
#include <compare>
#include <cstring>
#include <string>
#include <string_view>

class CString {
public:
    CString() = default;
    CString(const char* text) : m_bytes(text ? text : "") {}
    CString(const char* bytes, int length) : m_bytes(bytes, length > 0 ? length : 0) {}
    CString(std::string bytes) : m_bytes(std::move(bytes)) {}
    CString(std::string_view bytes) : m_bytes(bytes) {}

    int GetLength() const { return static_cast<int>(m_bytes.size()); }
    bool IsEmpty() const { return m_bytes.empty(); }
    void Empty() { m_bytes.clear(); }

    // NUL-terminated view; text behind an inner NUL is invisible through it.
    const char* GetString() const { return m_bytes.c_str(); }
    operator const char*() const { return m_bytes.c_str(); }

    char GetAt(int index) const { return m_bytes[static_cast<size_t>(index)]; }

    CString& operator=(const char* text) { m_bytes = text ? text : ""; return *this; }
    CString& operator+=(const CString& other) { m_bytes += other.m_bytes; return *this; }
    CString& operator+=(const char* text) { if (text) m_bytes += text; return *this; }
    CString& operator+=(char ch) { m_bytes += ch; return *this; }

    friend CString operator+(CString left, const CString& right) { return left += right; }
    friend CString operator+(CString left, const char* right) { return left += right; }
    friend CString operator+(const char* left, const CString& right) { return CString(left) += right; }

    friend bool operator==(const CString& a, const CString& b) { return a.m_bytes == b.m_bytes; }
    friend bool operator==(const CString& a, const char* b) { return a.m_bytes == (b ? b : ""); }
    friend std::strong_ordering operator<=>(const CString& a, const CString& b) { return a.m_bytes <=> b.m_bytes; }

    // Byte positions; -1 when not found.
    int Find(char ch, int start = 0) const;
    int Find(const char* sub, int start = 0) const;
    CString Left(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;

    const std::string& str() const { return m_bytes; }
    std::string& str() { return m_bytes; }

private:
    std::string m_bytes;
};
