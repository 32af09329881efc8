// Entity handles: issue order, generations, stale handles and lock-free
// resolution while other threads allocate and release.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "behavior/EntityHandle.h"
#include "behavior_test_support.h"

namespace {

using behaviortest::ensureHeaps;

Entity* fake(uintptr_t n) { return reinterpret_cast<Entity*>(n * 64); }
uint32_t slotOf(uint32_t h) { return (h >> 8) & 0xFFFFu; }

class HandleTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureHeaps();
        ASSERT_TRUE(table_.initialize());
    }
    void TearDown() override { table_.finalize(); }
    EntityHandleTable table_;
};

TEST_F(HandleTable, FirstHandleSkipsTheNullValue)
{
    EXPECT_FALSE(table_.initialize()) << "a second initialize changes nothing";
    const uint32_t h = table_.allocate(fake(1));
    EXPECT_EQ(h, 0x01000000u);
    EXPECT_EQ(table_.lookup(h), fake(1));
    EXPECT_EQ(table_.lookup(0), nullptr);
}

TEST_F(HandleTable, FullTableRefusesThenReissuesTheFreedSlotWithANewGeneration)
{
    std::vector<uint32_t> handles;
    for (uint32_t i = 0; i < EntityHandleTable::kCapacity; ++i) {
        const uint32_t h = table_.allocate(fake(i + 1));
        ASSERT_NE(h, 0u) << i;
        EXPECT_EQ(h & 0xFFu, 0u);
        handles.push_back(h);
    }
    EXPECT_EQ(table_.usedCount(), EntityHandleTable::kCapacity);
    EXPECT_EQ(table_.allocate(fake(9999)), 0u) << "full";

    const uint32_t old = handles[100];
    table_.release(old);
    EXPECT_EQ(table_.lookup(old), nullptr);
    const uint32_t again = table_.allocate(fake(5000));
    EXPECT_EQ(slotOf(again), 100u) << "the freed slot is the one found";
    EXPECT_NE(again >> 24, old >> 24) << "a reissued slot has another generation";
    EXPECT_EQ(table_.lookup(again), fake(5000));
    EXPECT_EQ(table_.lookup(old), nullptr) << "the old handle stays stale";

    // Releasing the stale handle does not free the reissued slot.
    table_.release(old);
    EXPECT_EQ(table_.lookup(again), fake(5000));
    EXPECT_EQ(table_.usedCount(), EntityHandleTable::kCapacity);
}

TEST_F(HandleTable, GenerationMovesOnlyOnAWrap)
{
    const uint32_t a = table_.allocate(fake(1));
    const uint32_t b = table_.allocate(fake(2));
    table_.release(a);
    const uint32_t c = table_.allocate(fake(3));
    EXPECT_EQ(slotOf(b), slotOf(a) + 1);
    EXPECT_EQ(slotOf(c), slotOf(b) + 1) << "the search moves on past a freed slot";
    EXPECT_EQ(b >> 24, c >> 24);
}

TEST_F(HandleTable, ResolutionRules)
{
    const uint32_t h = table_.allocate(fake(7));
    struct Case {
        uint32_t handle;
        Entity* expected;
        const char* what;
    } cases[] = {
        {h, fake(7), "the handle"},
        {h | 0x5Au, fake(7), "low byte ignored"},
        {h | 0xFFu, fake(7), "low byte ignored"},
        {(h & 0xFF000000u) | (4096u << 8), nullptr, "slot index 4096"},
        {(h & 0xFF000000u) | (0xFFFFu << 8), nullptr, "slot index 65535"},
        {h + 0x01000000u, nullptr, "another generation"},
        {0, nullptr, "null"},
    };
    for (const Case& c : cases) EXPECT_EQ(table_.lookup(c.handle), c.expected) << c.what;
}

TEST(EntityHandleValue, OperationsOnTheProgramTable)
{
    ensureHeaps();
    EntityHandleTable::instance().initialize();
    EntityHandle null;
    EXPECT_TRUE(null.isNull());
    EXPECT_EQ(null.getEntity(), nullptr);
    const uint32_t raw = EntityHandleTable::instance().allocate(fake(11));
    EntityHandle h(raw), copy = h;
    EXPECT_EQ(copy, h);
    EXPECT_EQ(copy.getEntity(), fake(11));
    copy.reset();
    EXPECT_NE(copy, h);
    EntityHandleTable::instance().release(raw);
    EXPECT_EQ(h.getEntity(), nullptr);
}

// Eight threads allocate, resolve and release; each also resolves the
// handles the others publish, which must give null or one of the threads'
// entities, never a torn pointer. (Which thread's: a handle kept across
// 256 wraps of the table may name a reissued slot, by design.)
TEST_F(HandleTable, ConcurrentAllocateReleaseResolve)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 1000000;
    std::atomic<uint32_t> published[kThreads];
    for (auto& p : published) p = 0;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            Entity* mine = fake(t + 1);
            for (int i = 0; i < kRounds; ++i) {
                const uint32_t h = table_.allocate(mine);
                if (h == 0 || table_.lookup(h) != mine) ++wrong;
                published[t].store(h, std::memory_order_relaxed);
                const int other = (t + 1 + i) % kThreads;
                Entity* seen = table_.lookup(published[other].load(std::memory_order_relaxed));
                const uintptr_t n = reinterpret_cast<uintptr_t>(seen) / 64;
                if (seen != nullptr && (reinterpret_cast<uintptr_t>(seen) % 64 != 0 || n < 1 || n > kThreads)) ++wrong;
                table_.release(h);
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(table_.usedCount(), 0u);
}

}  // namespace
