// URL splitting: every output stays inside the capacity it was given and ends with a NUL, and
// holds what a plain reading of the splitting rule gives, cut to that capacity.
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz/support/fuzz_support.h"
#include "request/request.h"

namespace {

bool ReferenceHostChar(unsigned char ch)
{
    return ch != 0 && std::strchr("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-.:", ch) != nullptr;
}

struct Parts {
    std::string scheme, host, path;
};

// The rule as written: scheme up to the first colon (else HTTP), an optional "//", then the
// longest run of host characters; the path is the rest of the URL as given. All but the path
// in upper case.
Parts ReferenceSplit(const std::string& url)
{
    std::string upper = url;
    for (char& ch : upper)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
    Parts parts;
    size_t scan = 0;
    size_t colon = url.find(':');
    if (colon == std::string::npos) {
        parts.scheme = "HTTP";
    } else {
        parts.scheme = upper.substr(0, colon);
        scan = colon + 1;
    }
    if (upper.substr(scan, 2) == "//") scan += 2;
    size_t end = scan;
    while (end < upper.size() && ReferenceHostChar(static_cast<unsigned char>(upper[end]))) ++end;
    parts.host = upper.substr(scan, end - scan);
    parts.path = url.substr(end);
    return parts;
}

std::string Cut(const std::string& text, int capacity)
{
    return text.substr(0, static_cast<size_t>(capacity - 1));
}

// atoi's reading, saturated to int.
int ReferencePort(const std::string& digits)
{
    errno = 0;
    long long value = std::strtoll(digits.c_str(), nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

// A buffer of exactly `capacity` bytes (none for 0 or less), so that the sanitizer sees any
// byte written past it; filled with a marker so that a missing terminator shows.
std::unique_ptr<char[]> Output(int capacity)
{
    size_t size = capacity > 0 ? static_cast<size_t>(capacity) : 0;
    std::unique_ptr<char[]> buffer(new char[size]);
    std::memset(buffer.get(), 'Z', size);
    return buffer;
}

void CheckOutput(const char* buffer, int capacity, const std::string& expected)
{
    if (capacity <= 0) return;
    const void* nul = std::memchr(buffer, '\0', static_cast<size_t>(capacity));
    FUZZ_CHECK(nul != nullptr);
    FUZZ_CHECK(std::string(buffer) == Cut(expected, capacity));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const int schemeCapacity = input.ConsumeIntegralInRange<int>(-1, 40);
    const int hostCapacity = input.ConsumeIntegralInRange<int>(-1, 300);
    const int pathCapacity = input.ConsumeIntegralInRange<int>(-1, 600);
    const std::string url = input.ConsumeRemainingBytesAsString().c_str();

    for (int ch = -128; ch < 128; ++ch)
        FUZZ_CHECK((Request::IsHostChar(static_cast<char>(ch)) != 0) == ReferenceHostChar(static_cast<unsigned char>(ch)));

    auto scheme = Output(schemeCapacity);
    auto host = Output(hostCapacity);
    auto path = Output(pathCapacity);
    int port = -12345;
    Request::ParseUrl(url.c_str(), scheme.get(), schemeCapacity, host.get(), hostCapacity, path.get(), pathCapacity,
                      port);

    Parts expected = ReferenceSplit(url);
    int expectedPort = 80;
    if (hostCapacity > 0) {
        // The port is read from the host as kept, behind its first colon.
        std::string keptHost = Cut(expected.host, hostCapacity);
        size_t colon = keptHost.find(':');
        if (colon != std::string::npos) {
            expectedPort = ReferencePort(keptHost.substr(colon + 1));
            keptHost.resize(colon);
        }
        expected.host = keptHost;
    }
    CheckOutput(scheme.get(), schemeCapacity, expected.scheme);
    CheckOutput(host.get(), hostCapacity, expected.host);
    CheckOutput(path.get(), pathCapacity, expected.path);
    FUZZ_CHECK(port == expectedPort);
    return 0;
}
