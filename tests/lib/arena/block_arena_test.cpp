#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "lib/arena/BlockArena.h"

using lib::BlockArena;

namespace {
struct alignas(64) Buffer {
    uint8_t bytes[4096];
};
}  // namespace

TEST(BlockArena, FirstBlockAndItsFigures)
{
    Buffer buffer;
    BlockArena arena;
    EXPECT_EQ(arena.allocate(8, 4), nullptr);  // no buffer
    EXPECT_EQ(arena.attach(buffer.bytes, 64), buffer.bytes);
    EXPECT_EQ(arena.largestGap(), 64u);  // an empty arena: the buffer size
    void* p = arena.allocate(8, 16);
    EXPECT_EQ(p, buffer.bytes + 16);
    EXPECT_EQ(arena.usedBytes(), 16u);
    EXPECT_EQ(arena.largestGap(), 40u);
    EXPECT_EQ(arena.count(), 1u);
    size_t size = 0;
    EXPECT_TRUE(arena.blockSize(p, size));
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(arena.end(), buffer.bytes + 64);
    EXPECT_EQ(BlockArena::headerOf(p), buffer.bytes + 8);
}

TEST(BlockArena, FreedSpaceBelowTheLowestBlockIsNotReused)
{
    Buffer buffer;
    BlockArena arena;
    arena.attach(buffer.bytes, 256);
    auto* a = static_cast<uint8_t*>(arena.allocate(16, 4));
    auto* b = static_cast<uint8_t*>(arena.allocate(16, 4));
    EXPECT_EQ(a, buffer.bytes + 8);
    EXPECT_EQ(b, a + 16 + 8);
    EXPECT_TRUE(arena.free(a));
    EXPECT_FALSE(arena.free(a));  // freed twice
    auto* c = static_cast<uint8_t*>(arena.allocate(4, 4));
    EXPECT_EQ(c, b + 16 + 8);
    EXPECT_FALSE(arena.contains(a));
    EXPECT_TRUE(arena.contains(c));
    EXPECT_TRUE(arena.free(b));
    auto* d = static_cast<uint8_t*>(arena.allocate(4, 4));  // fills the gap after... nothing below c
    EXPECT_GT(d, c);
}

TEST(BlockArena, AlignmentAndRoom)
{
    Buffer buffer;
    BlockArena arena;
    arena.attach(buffer.bytes + 1, 100);
    auto* p = static_cast<uint8_t*>(arena.allocate(3, 1));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 4, 0u);  // alignment 1 becomes 4
    EXPECT_EQ(arena.allocate(8, 12), nullptr);           // not a power of two
    EXPECT_EQ(arena.allocate(1000, 4), nullptr);         // no room
    EXPECT_EQ(arena.count(), 1u);
    EXPECT_EQ(arena.allocate(size_t(1) << 40, 4), nullptr);

    BlockArena small;
    small.attach(buffer.bytes, 8);
    EXPECT_EQ(small.allocate(1, 4), nullptr);  // the header alone fills it
    EXPECT_EQ(small.largestGap(), 8u);
}

TEST(BlockArena, FreeChecksTheAddress)
{
    Buffer buffer;
    BlockArena arena;
    EXPECT_FALSE(arena.free(buffer.bytes));  // no buffer
    arena.attach(buffer.bytes, 128);
    void* p = arena.allocate(8, 8);
    EXPECT_FALSE(arena.free(buffer.bytes + 200));
    EXPECT_FALSE(arena.free(static_cast<uint8_t*>(p) + 4));
    EXPECT_FALSE(arena.free(buffer.bytes));
    EXPECT_TRUE(arena.free(p));
    EXPECT_EQ(arena.count(), 0u);
}

TEST(BlockArena, AttachAndResetUnlinkEveryBlock)
{
    Buffer buffer;
    BlockArena arena;
    arena.attach(buffer.bytes, 512);
    void* a = arena.allocate(8, 4);
    void* b = arena.allocate(8, 4);
    arena.attach(buffer.bytes + 1024, 512);
    EXPECT_EQ(arena.count(), 0u);
    uint32_t next;
    std::memcpy(&next, BlockArena::headerOf(a), 4);
    EXPECT_EQ(next, BlockArena::kNotLinked);
    std::memcpy(&next, BlockArena::headerOf(b), 4);
    EXPECT_EQ(next, BlockArena::kNotLinked);
    arena.allocate(8, 4);
    arena.reset();
    EXPECT_EQ(arena.base(), nullptr);
    EXPECT_EQ(arena.size(), 0u);
    EXPECT_EQ(arena.allocate(8, 4), nullptr);
    EXPECT_EQ(arena.attach(nullptr, 8), nullptr);
}

TEST(BlockArena, RandomUseKeepsBlocksInsideAndApart)
{
    Buffer buffer;
    BlockArena arena;
    arena.attach(buffer.bytes, sizeof buffer.bytes);
    std::mt19937 rng(7);
    std::vector<std::pair<uint8_t*, size_t>> live;
    for (int step = 0; step < 20000; ++step) {
        if (live.empty() || rng() % 3 != 0) {
            size_t size = rng() % 100;
            size_t align = size_t(1) << (rng() % 7);
            auto* p = static_cast<uint8_t*>(arena.allocate(size, align));
            if (p == nullptr) continue;
            ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % std::max<size_t>(align, 4), 0u);
            ASSERT_GE(p, buffer.bytes + 8);
            ASSERT_LE(p + size, buffer.bytes + sizeof buffer.bytes);
            for (auto& [q, n] : live) ASSERT_TRUE(p + size <= q - 8 || q + n <= p - 8);
            std::memset(p, 0xAB, size);
            live.emplace_back(p, size);
        } else {
            size_t i = rng() % live.size();
            ASSERT_TRUE(arena.free(live[i].first));
            live.erase(live.begin() + long(i));
        }
        ASSERT_EQ(arena.count(), live.size());
    }
}
