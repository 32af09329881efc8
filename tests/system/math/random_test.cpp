#include "system/math/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>
#include <vector>

namespace {

// The state s whose next step is x: s = (x - c) * a^-1 mod 2^32.
uint32_t stateBefore(uint32_t x)
{
    uint32_t inv = Hw::kRandomMultiplier;  // Newton iteration for the inverse of an odd number
    for (int i = 0; i < 5; ++i) inv *= 2u - Hw::kRandomMultiplier * inv;
    return (x - Hw::kRandomIncrement) * inv;
}

}  // namespace

TEST(Random, SequenceFromSeedZero)
{
    Hw::cRandom r;
    r.setSeed(0);
    EXPECT_EQ(r.next32(), 1013904223u);
    EXPECT_EQ(r.next32(), 1196435762u);
    EXPECT_EQ(r.getSeed(), 1196435762u);
    r.setSeed(0);
    EXPECT_EQ(r.next16(), 1013904223u >> 16);
    r.clearSeed();
    EXPECT_EQ(r.getSeed(), 0u);
}

TEST(Random, SavedStateReplaysTheSequence)
{
    Hw::cRandom r(77);
    r.next32();
    uint32_t saved = r.getSeed();
    uint32_t a = r.next32(), b = r.next32();
    r.setSeed(saved);
    EXPECT_EQ(r.next32(), a);
    EXPECT_EQ(r.next32(), b);
}

TEST(Random, IntegerRanges)
{
    Hw::cRandom r(1);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(r.RandomRangeInt(5, 5), 5);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        int v = r.RandomRangeInt(-3, 3);
        ASSERT_GE(v, -3);
        ASSERT_LE(v, 3);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 7u);
    for (int i = 0; i < 2000; ++i) {
        int v = r.RandomRangeU16(60000, 65535);
        ASSERT_GE(v, 60000);
        ASSERT_LE(v, 65535);
    }

    struct Case {
        uint32_t nextState;
        int lo, hi, expect;
        bool u16;
    } cases[] = {
        {0xFFFF0000u, 0, 99, 99, false},
        {0x0000FFFFu, 0, 99, 0, false},
        {0xFFFF1234u, -32768, 32767, 32767, false},
        {0x00000000u, -32768, 32767, -32768, false},
        {0xFFFFFFFFu, 0, 65535, 65535, true},
        {0x80000000u, 10, 11, 11, true},
    };
    for (const Case& c : cases) {
        r.setSeed(stateBefore(c.nextState));
        int v = c.u16 ? r.RandomRangeU16(static_cast<uint16_t>(c.lo), static_cast<uint16_t>(c.hi))
                      : r.RandomRangeInt(static_cast<int16_t>(c.lo), static_cast<int16_t>(c.hi));
        EXPECT_EQ(v, c.expect) << std::hex << c.nextState;
        EXPECT_EQ(r.getSeed(), c.nextState);
    }
}

TEST(Random, FloatRangeReachesBothEnds)
{
    Hw::cRandom r;
    r.setSeed(stateBefore(0x000000FFu));  // x >> 8 == 0
    EXPECT_EQ(r.RandomRangeFloat(1.0f, 2.0f), 2.0f);
    r.setSeed(stateBefore(0xFFFFFF00u));  // x >> 8 == 16777215
    EXPECT_EQ(r.RandomRangeFloat(1.0f, 2.0f), 1.0f);
    r.setSeed(9);
    for (int i = 0; i < 1000; ++i) {
        float v = r.RandomRangeFloat(-2.0f, 3.0f);
        ASSERT_GE(v, -2.0f);
        ASSERT_LE(v, 3.0f);
    }
}

TEST(Random, SharedGeneratorLosesAndRepeatsNoDraw)
{
    EXPECT_TRUE(initRandom());
    EXPECT_EQ(gRandom.getSeed(), 0u);
    gRandom.clearSeed();
    gRandom.setSeed(4242);
    constexpr int kThreads = 4, kDraws = 20000;
    std::vector<std::vector<uint32_t>> drawn(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            drawn[t].reserve(kDraws);
            for (int i = 0; i < kDraws; ++i) drawn[t].push_back(gRandom.next32());
        });
    for (auto& th : threads) th.join();

    std::vector<uint32_t> all;
    for (auto& d : drawn) all.insert(all.end(), d.begin(), d.end());
    std::vector<uint32_t> expect;
    Hw::cRandom ref(4242);
    for (int i = 0; i < kThreads * kDraws; ++i) expect.push_back(ref.next32());
    std::sort(all.begin(), all.end());
    std::sort(expect.begin(), expect.end());
    EXPECT_EQ(all, expect);
    initRandom();
}
