#include <algorithm>
#include <gtest/gtest.h>

#include "heap_test_support.h"

using namespace heaptest;
using Hw::cHeapFixed;

namespace {

class FixedHeapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(global.ok());
        ASSERT_TRUE(parent.create(1 << 20, &global.heap(), "parent"));
        ASSERT_TRUE(pool.create(64, 4, 16, &parent, "pool"));
    }
    void TearDown() override
    {
        pool.destroy();
        parent.destroy();
    }

    GlobalHeapScope global;
    Hw::cHeapVariable parent;
    cHeapFixed pool;
};

struct FixedRequest {
    const char* what;
    std::size_t size;
    std::size_t alignment;
    uint32_t kind;
    bool accepted;
};

class FixedHeapRequests : public FixedHeapTest, public ::testing::WithParamInterface<FixedRequest> {};

TEST_P(FixedHeapRequests, AcceptsOnlyWhatFitsTheBlock)
{
    const FixedRequest& r = GetParam();
    void* p = pool.alloc(r.size, r.alignment, r.kind, 0);
    EXPECT_EQ(p != nullptr, r.accepted) << r.what;
    if (p) {
        // The block keeps the heap's alignment whatever was asked.
        EXPECT_TRUE(isAligned(p, pool.getBlockAlignment()));
        EXPECT_EQ(Hw::getBlockOwner(p), &pool);
        pool.dealloc(p, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, FixedHeapRequests,
                         ::testing::Values(FixedRequest{"exact size", 64, 16, 0, true},
                                           FixedRequest{"size rounds up to the block size", 61, 16, 0, true},
                                           FixedRequest{"size above the block size", 65, 16, 0, false},
                                           FixedRequest{"smaller size", 1, 16, 0, true},
                                           FixedRequest{"memory kind 1", 16, 16, 1, false},
                                           FixedRequest{"memory kind 3", 16, 16, 3, false},
                                           FixedRequest{"alignment not a multiple", 16, 8, 0, false},
                                           FixedRequest{"larger multiple of the alignment", 16, 32, 0, true},
                                           FixedRequest{"alignment 48 is a multiple of 16", 16, 48, 0, true}));

TEST_F(FixedHeapTest, GeometryFollowsTheHeaderSize)
{
    const std::size_t stride = Hw::roundUp(64 + cHeapFixed::kHeaderSize, 16);
    EXPECT_EQ(pool.getBlockStride(), stride);
    EXPECT_EQ(pool.getTotalSize(), stride * 4 + 16);
    EXPECT_GE(pool.getBlockCount(), 4u);
    EXPECT_EQ(pool.getUsedSize(), 0u);
    EXPECT_EQ(pool.getFreeSize(), 64u);
    EXPECT_EQ(pool.getHeaderSize(), 0u);
    EXPECT_EQ(pool.getNextBlock(nullptr), nullptr);
}

TEST_F(FixedHeapTest, FillsAndReusesTheMostRecentlyFreedBlock)
{
    void* a = pool.allocateBlock();
    void* b = pool.allocateBlock();
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(allBytesAre(a, 64, Hw::kFillAllocated));
    EXPECT_EQ(pool.getUsedSize(), 2 * pool.getBlockStride());
    EXPECT_EQ(pool.getUsedBlockCount(), 2u);

    pool.free(a);
    EXPECT_TRUE(allBytesAre(a, 64, Hw::kFillFreed));
    EXPECT_EQ(Hw::getBlockOwner(a), &pool);  // the owner word survives the fill
    EXPECT_EQ(pool.allocateBlock(), a);
    pool.free(b);
    pool.free(a);
    EXPECT_EQ(pool.getUsedBlockCount(), 0u);
}

TEST_F(FixedHeapTest, RunsOutAndReportsNoFreeSize)
{
    std::vector<void*> blocks;
    while (void* p = pool.allocateBlock()) blocks.push_back(p);
    EXPECT_EQ(blocks.size(), pool.getBlockCount());
    EXPECT_EQ(pool.getFreeSize(), 0u);
    EXPECT_FALSE(pool.canAllocate(64, 1));
    // Handed out in address order, one stride apart.
    for (std::size_t i = 1; i < blocks.size(); ++i)
        EXPECT_EQ(static_cast<char*>(blocks[i]) - static_cast<char*>(blocks[i - 1]),
                  static_cast<std::ptrdiff_t>(pool.getBlockStride()));
    for (void* p : blocks) Hw::deallocate(p);
    EXPECT_TRUE(pool.canAllocate(64, pool.getBlockCount()));
    EXPECT_FALSE(pool.canAllocate(65, 1));
}

TEST_F(FixedHeapTest, IteratesLiveBlocksAndInitializeFreesThemAll)
{
    void* a = pool.allocateBlock();
    void* b = pool.allocateBlock();
    void* c = pool.allocateBlock();
    pool.free(b);
    std::vector<void*> live;
    for (void* p = pool.getNextBlock(nullptr); p; p = pool.getNextBlock(p)) live.push_back(p);
    EXPECT_EQ(live, (std::vector<void*>{a, c}));
    pool.initialize();
    EXPECT_EQ(pool.getUsedBlockCount(), 0u);
    EXPECT_EQ(pool.getNextBlock(nullptr), nullptr);
}

TEST_F(FixedHeapTest, RefusesChildHeapsAndSecondCreate)
{
    Hw::PrivateHeap* area = nullptr;
    EXPECT_FALSE(pool.createChildArea(&area, 100));
    EXPECT_EQ(area, nullptr);
    EXPECT_FALSE(pool.create(64, 4, 16, &parent, "again"));
    Hw::cHeapVariable child;
    EXPECT_FALSE(child.create(100, &pool, "child"));
}

TEST_F(FixedHeapTest, DestroyGivesTheAreaBackToItsParent)
{
    const std::size_t before = parent.getUsedSize();
    cHeapFixed other;
    ASSERT_TRUE(other.create(128, 10, 32, &parent, "other"));
    EXPECT_GT(parent.getUsedSize(), before);
    EXPECT_EQ(Hw::getBlockOwner(other.allocateBlock()), &other);
    other.destroy();
    EXPECT_FALSE(other.isCreated());
    EXPECT_EQ(parent.getUsedSize(), before);
    EXPECT_EQ(other.allocateBlock(), nullptr);
}

TEST_F(FixedHeapTest, CreateFailsWhenNoParentCanSupplyTheArea)
{
    cHeapFixed small;
    ASSERT_TRUE(small.create(32, 1, 32, &parent, "small"));
    cHeapFixed inner;
    EXPECT_FALSE(inner.create(64, 100, 32, &small, "inner"));  // small's blocks are too small
    small.setFallbackHeap(&parent);
    EXPECT_TRUE(inner.create(64, 100, 32, &small, "inner"));  // retried on the fallback
    EXPECT_EQ(Hw::getBlockOwner(inner.allocateBlock()), &inner);
    inner.destroy();
    small.destroy();
}

}  // namespace

TEST_F(FixedHeapTest, WalkVisitsEveryUsedBlockOnceWhileFreeingTheCurrentOne)
{
    // Used blocks scattered over the area (freed ones in between, reused
    // ones out of order), then a walk that frees each block before it asks
    // for the next.
    cHeapFixed pool;
    ASSERT_TRUE(pool.create(48, 12, 16, &parent, "walk"));
    std::vector<void*> blocks;
    for (int i = 0; i < 12; ++i) blocks.push_back(pool.allocateBlock());
    ASSERT_EQ(std::count(blocks.begin(), blocks.end(), nullptr), 0);
    for (int i : {1, 4, 5, 9}) pool.free(blocks[size_t(i)]);
    void* again = pool.allocateBlock();  // takes block 9's place
    EXPECT_EQ(again, blocks[9]);
    std::vector<void*> expected;
    for (int i : {0, 2, 3, 6, 7, 8, 9, 10, 11}) expected.push_back(blocks[size_t(i)]);

    std::vector<void*> visited;
    for (void* p = pool.getNextBlock(nullptr); p;) {
        visited.push_back(p);
        pool.free(p);
        p = pool.getNextBlock(p);
    }
    EXPECT_EQ(visited, expected);
    EXPECT_EQ(pool.getUsedBlockCount(), 0u);
    EXPECT_EQ(pool.getNextBlock(nullptr), nullptr);
    // A second free of the same block changes nothing.
    pool.free(blocks[0]);
    EXPECT_EQ(pool.getUsedBlockCount(), 0u);
    std::vector<void*> fresh;
    for (uint32_t i = 0; i < pool.getBlockCount(); ++i) fresh.push_back(pool.allocateBlock());
    EXPECT_EQ(pool.allocateBlock(), nullptr);
    std::sort(fresh.begin(), fresh.end());
    EXPECT_EQ(std::adjacent_find(fresh.begin(), fresh.end()), fresh.end());
    for (void* p : fresh) pool.free(p);
    // A pointer that is not a block of this heap ends the walk.
    int outside = 0;
    EXPECT_EQ(pool.getNextBlock(&outside), nullptr);
    pool.destroy();
}
