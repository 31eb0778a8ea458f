#pragma once
// Visiting the bytes of a small set in a text, eight bytes at a time: on dense text a loop
// with a branch per byte runs several times slower than copying.
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace byte_scan {

constexpr uint64_t kOnes = 0x0101010101010101u;
constexpr uint64_t kHighBits = 0x8080808080808080u;
constexpr uint64_t kLowBits = 0x7F7F7F7F7F7F7F7Fu;

// The eight bytes at `at`, the first in the lowest byte of the word.
inline uint64_t LoadWord(const char* at)
{
    uint64_t word;
    std::memcpy(&word, at, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
}

// The high bit of every byte of `word` that equals `byte`, and no other bit.
constexpr uint64_t BytesEqual(uint64_t word, unsigned char byte)
{
    uint64_t x = word ^ (kOnes * byte);
    return ~(((x & kLowBits) + kLowBits) | x) & kHighBits;
}

// Calls visit(position) for every byte that is one of `Bytes` or, with `visitHighBytes`,
// 0x80 or above, in order. visit returns where the text goes on: a byte before that
// position is part of what the visit has taken and is not visited.
template <unsigned char... Bytes, typename Visit>
void ForEachOf(std::string_view text, bool visitHighBytes, Visit&& visit)
{
    const uint64_t highMask = visitHighBytes ? kHighBits : 0;
    size_t next = 0;
    size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t word = LoadWord(text.data() + i);
        for (uint64_t hits = (word & highMask) | (BytesEqual(word, Bytes) | ...); hits; hits &= hits - 1) {
            size_t at = i + static_cast<size_t>(std::countr_zero(hits)) / 8;
            if (at >= next) next = visit(at);
        }
    }
    for (i = i > next ? i : next; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (i >= next && ((visitHighBytes && c >= 0x80) || ((c == Bytes) || ...))) next = visit(i);
    }
}

}  // namespace byte_scan
