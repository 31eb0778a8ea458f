/*
 * Tests how a ByteBuffer grows under Request's InitBuffer, PushByte, AppendBytes and GrowBuffer.
 * TestBuffer sets up one buffer with InitBuffer and frees its begin pointer when it goes out of
 * scope. held() reads back the content, and each test checks both that content and the capacity.
 * The capacity starts at 10 and doubles, and it stays above the content size so that a terminating
 * NUL always fits.
 */
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "request/request.h"

namespace {

// Copying is deleted so that begin is freed exactly once, by the one object that owns it.
class TestBuffer {
public:
    TestBuffer() { EXPECT_TRUE(Request::InitBuffer(buffer)); }
    ~TestBuffer() { std::free(buffer.begin); }
    TestBuffer(const TestBuffer&) = delete;
    TestBuffer& operator=(const TestBuffer&) = delete;

    // Builds the string from the range [begin, end), so an embedded NUL such as byte 7 below
    // counts as content and does not end it.
    std::string held() const { return std::string(buffer.begin, buffer.end); }
    ByteBuffer buffer;
};

}  // namespace

TEST(ByteBufferTest, StartsAtTenAndDoublesWhileLeavingRoomForTheNul)
{
    TestBuffer b;
    EXPECT_EQ(b.buffer.capacity, 10u);
    EXPECT_EQ(b.held(), "");

    std::string expected;
    std::vector<uint32_t> capacities;
    for (int i = 0; i < 45; ++i) {
        // Byte 7 is a NUL, which shows that PushByte stores zero as data.
        unsigned char byte = static_cast<unsigned char>(i == 7 ? 0 : 'a' + i % 26);
        ASSERT_TRUE(Request::PushByte(b.buffer, byte));
        expected += static_cast<char>(byte);
        // After every push the content must be strictly smaller than the capacity, never equal to
        // it.
        ASSERT_LT(b.held().size(), b.buffer.capacity);
        // Records each capacity once. With 45 pushes, the 10th push would bring the size to 10,
        // which equals the capacity of 10, so the buffer grows to 20. Later pushes grow it to 40
        // and then to 80.
        if (capacities.empty() || capacities.back() != b.buffer.capacity) capacities.push_back(b.buffer.capacity);
    }
    EXPECT_EQ(b.held(), expected);
    // The tenth byte may not fill a block of ten: there must stay room for the NUL.
    EXPECT_EQ(capacities, (std::vector<uint32_t>{10, 20, 40, 80}));
}

TEST(ByteBufferTest, AppendGrowsAsOftenAsTheRunNeeds)
{
    struct Case {
        std::vector<size_t> runs;
        uint32_t capacity;
    };
    // Each case gives the total bytes and the capacity needed to keep one spare byte. For 100
    // bytes the capacity doubles 10, 20, 40, 80 and then 160, because 100 needs more than 100. For
    // three runs of 511 (1533 bytes) it ends at 2560. Ten bytes in runs of 5, 4 and 1 still reach
    // 20.
    const Case cases[] = {
        {{0}, 10},
        {{9}, 10},
        {{10}, 20},
        {{100}, 160},
        {{511, 511, 511}, 2560},
        {{5, 4, 1}, 20},
    };
    for (const Case& c : cases) {
        TestBuffer b;
        std::string expected;
        for (size_t run : c.runs) {
            // The letter depends on how many bytes came before, so each run differs from the last
            // and a misplaced append would show.
            std::string bytes(run, static_cast<char>('A' + expected.size() % 26));
            ASSERT_TRUE(Request::AppendBytes(b.buffer, bytes.data(), bytes.size()));
            expected += bytes;
        }
        EXPECT_EQ(b.held(), expected);
        EXPECT_EQ(b.buffer.capacity, c.capacity) << expected.size() << " bytes";
    }
}

TEST(ByteBufferTest, GrowKeepsTheContentAndMovesBothEnds)
{
    TestBuffer b;
    ASSERT_TRUE(Request::AppendBytes(b.buffer, "abcdef", 6));
    // GrowBuffer doubles 10 to 20 and keeps end 6 bytes past begin, even when begin moves.
    ASSERT_TRUE(Request::GrowBuffer(b.buffer));
    EXPECT_EQ(b.buffer.capacity, 20u);
    EXPECT_EQ(b.buffer.end - b.buffer.begin, 6);
    EXPECT_EQ(b.held(), "abcdef");
}
