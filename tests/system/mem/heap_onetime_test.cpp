#include <gtest/gtest.h>

#include "heap_test_support.h"

using namespace heaptest;
using Hw::cHeapOneTime;

namespace {

constexpr std::size_t kHeader = cHeapOneTime::kHeaderSize;

class OneTimeHeapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(global.ok());
        ASSERT_TRUE(parent.create(1 << 20, &global.heap(), "parent"));
    }
    void TearDown() override
    {
        heap.destroy();
        parent.destroy();
    }

    GlobalHeapScope global;
    Hw::cHeapVariable parent;
    cHeapOneTime heap;
};

TEST_F(OneTimeHeapTest, BlocksFollowOneAnotherAndTheLastThatFitsIsTaken)
{
    ASSERT_TRUE(heap.create(256, &parent, "once"));
    EXPECT_FALSE(heap.create(256, &parent, "again"));
    EXPECT_EQ(heap.getParentHeap(), nullptr);  // not linked as a child
    // Leave the cursor 24 bytes plus a header before the end.
    char* first = static_cast<char*>(heap.alloc(256 - kHeader - kHeader - 24, 4, 0, 0));
    ASSERT_NE(first, nullptr);
    const void* cursor = heap.getCursor();
    EXPECT_EQ(heap.alloc(28, 4, 0, 0), nullptr);
    EXPECT_EQ(heap.getCursor(), cursor);
    char* second = static_cast<char*>(heap.alloc(24, 4, 0, 0));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second, static_cast<const char*>(cursor) + kHeader);
    EXPECT_EQ(heap.getFreeSize(), 0u);
    EXPECT_EQ(heap.alloc(1, 4, 0, 0), nullptr);
}

TEST_F(OneTimeHeapTest, FreeingKeepsTheSpaceUntilTheReset)
{
    ASSERT_TRUE(heap.create(4096, &parent, "once"));
    void* a = heap.alloc(100, 32, 0, 0);
    void* b = heap.alloc(200, 64, 0, 0);
    void* c = heap.alloc(300, 16, 0, 0);
    ASSERT_TRUE(a && b && c);
    EXPECT_TRUE(isAligned(b, 64));
    const std::size_t used = heap.getUsedSize();
    heap.free(b);
    EXPECT_EQ(heap.getUsedSize(), used);
    std::vector<void*> live;
    for (void* p = heap.getNextBlock(nullptr); p; p = heap.getNextBlock(p)) live.push_back(p);
    EXPECT_EQ(live, (std::vector<void*>{a, c}));
    void* d = heap.alloc(100, 4, 0, 0);
    EXPECT_GT(d, c);  // freed space is not reused

    heap.initialize();
    EXPECT_EQ(heap.getUsedSize(), 0u);
    EXPECT_EQ(heap.getFreeSize(), 4096u);
    EXPECT_EQ(heap.getNextBlock(nullptr), nullptr);
    EXPECT_EQ(heap.alloc(100, 32, 0, 0), a);
}

struct FreeSizeCase {
    std::size_t total;
    std::size_t expected;
};

class OneTimeFreeSize : public OneTimeHeapTest, public ::testing::WithParamInterface<FreeSizeCase> {};

TEST_P(OneTimeFreeSize, IsZeroBelowOneHeader)
{
    ASSERT_TRUE(heap.create(GetParam().total, &parent, "once"));
    ASSERT_NE(heap.alloc(192, 4, 0, 0), nullptr);  // the area is 32-aligned: no gap
    EXPECT_EQ(heap.getFreeSize(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, OneTimeFreeSize,
                         ::testing::Values(FreeSizeCase{kHeader + 192 + kHeader - 1, 0},
                                           FreeSizeCase{kHeader + 192 + kHeader, kHeader},
                                           FreeSizeCase{kHeader + 192 + 100, 100}));

TEST_F(OneTimeHeapTest, RefusesOtherKindsChildrenAndUncreatedUse)
{
    EXPECT_EQ(heap.alloc(10, 4, 0, 0), nullptr);
    ASSERT_TRUE(heap.create(1024, &parent, "once"));
    EXPECT_EQ(heap.alloc(10, 4, 1, 0), nullptr);
    Hw::cHeapVariable child;
    EXPECT_FALSE(child.create(10, &heap, "child"));
    const std::size_t parentUsed = parent.getUsedSize();
    heap.destroy();
    EXPECT_LT(parent.getUsedSize(), parentUsed);
    EXPECT_EQ(heap.alloc(10, 4, 0, 0), nullptr);
}

}  // namespace
