/*
 * Splits a URL into scheme, host, path and port, written into the caller's fixed-size buffers,
 * each cut to fit and NUL-ended. Scheme and host come from an upper-cased copy; the path is taken
 * from the original text at the same offset, so its case stays.
 */
#include "request/request.h"

#include <climits>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// Keeps at most capacity - 1 bytes and always ends with a NUL, dropping the rest unseen.
void BoundedCopy(char* into, int capacity, std::string_view text)
{
    if (capacity <= 0) return;
    // Example: capacity 8 and a 12-byte text keep 7 bytes and the NUL.
    size_t kept = std::min(text.size(), static_cast<size_t>(capacity - 1));
    std::memcpy(into, text.data(), kept);
    into[kept] = '\0';
}

std::string UpperAscii(const char* text)
{
    std::string copy(text);
    for (char& ch : copy)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return copy;
}

bool IsCBlank(char ch) { return ch == ' ' || (ch >= '\t' && ch <= '\r'); }

// Reads a number the way atoi does, but saturates instead of overflowing.
int ReadPort(const char* text)
{
    while (IsCBlank(*text)) ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+') ++text;
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        if (value <= INT_MAX) value = value * 10 + (*text - '0');
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace

int Request::IsHostChar(char ch)
{
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-' ||
           ch == '.' || ch == ':';
}

void Request::ParseUrl(const char* url, char* scheme, int schemeCapacity, char* host, int hostCapacity, char* path,
                       int pathCapacity, int& port)
{
    BoundedCopy(scheme, schemeCapacity, "");
    BoundedCopy(host, hostCapacity, "");
    BoundedCopy(path, pathCapacity, "");
    // Without a port in the host, 80 stays.
    port = 80;

    const std::string upper = UpperAscii(url);
    size_t scan = 0;
    size_t colon = upper.find(':');
    if (colon != std::string::npos) {
        BoundedCopy(scheme, schemeCapacity, std::string_view(upper).substr(0, colon));
        scan = colon + 1;
    } else {
        BoundedCopy(scheme, schemeCapacity, "HTTP");
    }
    if (upper.compare(scan, 2, "//") == 0) scan += 2;

    size_t hostEnd = scan;
    while (hostEnd < upper.size() && IsHostChar(upper[hostEnd])) ++hostEnd;
    BoundedCopy(host, hostCapacity, std::string_view(upper).substr(scan, hostEnd - scan));
    BoundedCopy(path, pathCapacity, url + hostEnd);

    if (char* portColon = hostCapacity > 0 ? std::strchr(host, ':') : nullptr) {
        *portColon = '\0';
        port = ReadPort(portColon + 1);
    }
}
