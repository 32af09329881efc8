#include "system/thread/LFFreeList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "../mem/heap_test_support.h"

namespace {

struct Record {
    uint64_t payload[3];
};

class LFFreeListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(global.ok());
        ASSERT_TRUE(heap.create(1 << 20, &global.heap(), "pool heap"));
    }
    void TearDown() override { heap.destroy(); }

    heaptest::GlobalHeapScope global;
    Hw::cHeapVariable heap;
};

TEST_F(LFFreeListTest, EmptyPoolPopsNull)
{
    Hw::cHwLFFreeListTemp<Record> list;
    EXPECT_EQ(list.pop(), nullptr);
    EXPECT_EQ(list.getFreeCount(), 0);
    EXPECT_FALSE(list.initialize(0, &heap));
    EXPECT_FALSE(list.initialize(4, nullptr));
}

TEST_F(LFFreeListTest, HandsOutTheLastRecordFirstAndIsLastInFirstOut)
{
    Hw::cHwLFFreeListTemp<Record> list;
    ASSERT_TRUE(list.initialize(5, &heap));
    EXPECT_EQ(list.getFreeCount(), 5);
    for (uint32_t i = 5; i-- > 0;) EXPECT_EQ(list.pop(), list.getRecord(i));
    EXPECT_EQ(list.pop(), nullptr);
    EXPECT_EQ(list.getFreeCount(), 0);

    Record* r = list.getRecord(2);
    EXPECT_TRUE(list.push(r));
    EXPECT_TRUE(list.push(list.getRecord(0)));
    EXPECT_EQ(list.pop(), list.getRecord(0));
    EXPECT_EQ(list.pop(), r);
    EXPECT_EQ(list.getRecord(5), nullptr);
    EXPECT_EQ(list.indexOfRecord(r), 2u);

    list.reset();
    EXPECT_EQ(list.getFreeCount(), 5);
    EXPECT_EQ(list.pop(), list.getRecord(4));
}

TEST_F(LFFreeListTest, RefusesForeignAndAlreadyFreeRecords)
{
    Hw::cHwLFFreeListTemp<Record> list;
    ASSERT_TRUE(list.initialize(3, &heap));
    Record outside;
    EXPECT_FALSE(list.push(&outside));
    EXPECT_FALSE(list.push(list.getRecord(1)));  // still on the stack
    auto* misaligned = reinterpret_cast<Record*>(reinterpret_cast<char*>(list.getRecord(0)) + 4);
    EXPECT_FALSE(list.push(misaligned));
    Record* r = list.pop();
    EXPECT_TRUE(list.push(r));
    EXPECT_FALSE(list.push(r));  // pushed twice
    EXPECT_EQ(list.getFreeCount(), 3);
}

TEST_F(LFFreeListTest, BlockComesFromAndReturnsToTheHeap)
{
    {
        Hw::cHwLFFreeListTemp<Record> list;
        ASSERT_TRUE(list.initialize(100, &heap));
        EXPECT_EQ(Hw::getBlockOwner(list.getBlock()), &heap);
        EXPECT_TRUE(heaptest::isAligned(list.getBlock(), 32));
        const std::size_t used = heap.getUsedSize();
        ASSERT_TRUE(list.initialize(10, &heap));  // the old block is freed first
        EXPECT_LT(heap.getUsedSize(), used);
    }
    EXPECT_EQ(heap.getUsedSize(), 0u);
}

// Eight threads pop and push one small pool as fast as they can; every
// record is held by one thread at a time and none is lost.
TEST_F(LFFreeListTest, EightThreadsNeverShareARecordAndLoseNone)
{
    constexpr uint32_t kRecords = 16;
    constexpr int kThreads = 8;
    constexpr int kRounds = 1000000;
    Hw::cHwLFFreeListTemp<Record> list;
    ASSERT_TRUE(list.initialize(kRecords, &heap));
    struct alignas(64) Holder {
        std::atomic<int> count{0};
    };
    Holder holders[kRecords];
    std::atomic<int> clashes{0};
    std::atomic<int> refused{0};

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds;) {
                Record* r = list.pop();
                if (!r) continue;
                const uint32_t index = list.indexOfRecord(r);
                if (holders[index].count.fetch_add(1, std::memory_order_relaxed) != 0) ++clashes;
                r->payload[0] = static_cast<uint64_t>(t);
                if (r->payload[0] != static_cast<uint64_t>(t)) ++clashes;
                holders[index].count.fetch_sub(1, std::memory_order_relaxed);
                if (!list.push(r)) ++refused;
                ++i;
            }
        });
    for (auto& th : threads) th.join();

    EXPECT_EQ(clashes.load(), 0);
    EXPECT_EQ(refused.load(), 0);
    EXPECT_EQ(list.getFreeCount(), static_cast<int32_t>(kRecords));
    std::vector<int> seen(kRecords, 0);
    while (Record* r = list.pop()) ++seen[list.indexOfRecord(r)];
    for (uint32_t i = 0; i < kRecords; ++i) EXPECT_EQ(seen[i], 1) << "record " << i;
}

}  // namespace
