/*
 * Keeps a growable malloc'd byte block: it starts at 10 bytes, doubles when more room is needed
 * while capacity stays within 32 bits, and makes room before it appends.
 */
#include "request/request.h"

#include "request/huge_pages.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {
constexpr uint32_t kFirstCapacity = 10;

size_t Held(const ByteBuffer& buffer) { return static_cast<size_t>(buffer.end - buffer.begin); }
}

bool Request::InitBuffer(ByteBuffer& buffer)
{
    buffer.begin = static_cast<unsigned char*>(std::malloc(kFirstCapacity));
    buffer.end = buffer.begin;
    buffer.capacity = buffer.begin ? kFirstCapacity : 0;
    return buffer.begin != nullptr;
}

bool Request::GrowBuffer(ByteBuffer& buffer)
{
    // A buffer whose first allocation failed has capacity 0 and never grows; a doubling that would
    // pass UINT32_MAX is refused.
    if (buffer.capacity == 0 || buffer.capacity > UINT32_MAX / 2) return false;
    uint32_t capacity = buffer.capacity * 2;
    size_t held = Held(buffer);
    auto* grown = static_cast<unsigned char*>(std::realloc(buffer.begin, capacity));
    if (!grown) return false;
    AdviseHugePages(grown, capacity);
    buffer.begin = grown;
    buffer.end = grown + held;
    buffer.capacity = capacity;
    return true;
}

bool Request::AppendBytes(ByteBuffer& buffer, const void* bytes, size_t count)
{
    // The >= keeps at least one unused byte after the data: with capacity 10 and 9 bytes held,
    // appending 1 byte grows it to 20. A failed grow leaves the held bytes intact.
    while (Held(buffer) + count >= buffer.capacity)
        if (!GrowBuffer(buffer)) return false;
    if (count > 0) std::memcpy(buffer.end, bytes, count);
    buffer.end += count;
    return true;
}

bool Request::PushByte(ByteBuffer& buffer, unsigned char byte) { return AppendBytes(buffer, &byte, 1); }
