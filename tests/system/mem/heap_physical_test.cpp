#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "heap_test_support.h"

using namespace heaptest;
using Hw::cHeapPhysical;
using Hw::cHeapPhysicalBase;

namespace {

constexpr std::size_t kAnchor = cHeapPhysicalBase::kAnchorSize;
constexpr std::size_t kHeader = cHeapPhysicalBase::kHeaderSize;

class PhysicalHeapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(global.ok());
        ASSERT_TRUE(parent.create(1 << 24, &global.heap(), "parent"));
    }
    void TearDown() override
    {
        heap.destroy();
        parent.destroy();
    }
    char* areaEnd() const { return static_cast<char*>(heap.getArea()) + heap.getTotalSize(); }

    GlobalHeapScope global;
    Hw::cHeapVariable parent;
    cHeapPhysical heap;
};

TEST_F(PhysicalHeapTest, CreateTakesAPageAlignedAreaFromItsParent)
{
    const std::size_t before = parent.getUsedSize();
    ASSERT_TRUE(heap.create(65536, &parent, "phys"));
    EXPECT_TRUE(isAligned(heap.getArea(), 4096));
    EXPECT_GT(parent.getUsedSize(), before);
    EXPECT_EQ(heap.getUsedSize(), kAnchor);
    EXPECT_EQ(heap.getFreeSize(), 65536 - kAnchor - kHeader);
    EXPECT_EQ(heap.getHeaderSize(), kHeader);
    EXPECT_EQ(heap.getParentHeap(), &parent);
    EXPECT_EQ(parent.getFirstChildHeap(), &heap);
    EXPECT_FALSE(heap.create(65536, &parent, "again"));

    heap.destroy();
    EXPECT_FALSE(heap.isCreated());
    EXPECT_EQ(parent.getUsedSize(), before);
    EXPECT_EQ(parent.getFirstChildHeap(), nullptr);
}

TEST_F(PhysicalHeapTest, CreateFailsWithoutASuitableParent)
{
    Hw::cHeapFixed pool;
    ASSERT_TRUE(pool.create(64, 4, 32, &parent, "pool"));
    EXPECT_FALSE(heap.create(4096, &pool, "phys"));  // fixed heaps give no device memory
    EXPECT_FALSE(heap.create(kAnchor - 1, &parent, "tiny"));
    EXPECT_FALSE(heap.create(4096, nullptr, "orphan"));
    pool.setFallbackHeap(&parent);
    EXPECT_TRUE(heap.create(4096, &pool, "phys"));  // retried on the fallback
    heap.destroy();
    pool.destroy();
}

TEST_F(PhysicalHeapTest, FreedBlockMergesIntoItsPredecessorAndIsReused)
{
    ASSERT_TRUE(heap.create(65536, &parent, "phys"));
    char* a = static_cast<char*>(heap.alloc(100, 32, 0, 0));
    char* b = static_cast<char*>(heap.alloc(200, 32, 0, 0));
    char* c = static_cast<char*>(heap.alloc(300, 32, 0, 0));
    ASSERT_TRUE(a && b && c);
    EXPECT_TRUE(a < b && b < c);
    EXPECT_EQ(heap.getBlockSize(b), 200 + kHeader);
    EXPECT_EQ(heap.getUsedSize(), kAnchor + 600 + 3 * kHeader);

    std::vector<void*> order;
    for (void* p = heap.getNextBlock(nullptr); p; p = heap.getNextBlock(p)) order.push_back(p);
    EXPECT_EQ(order, (std::vector<void*>{a, b, c}));

    heap.free(b);
    EXPECT_TRUE(allBytesAre(b - kHeader, 200 + kHeader, Hw::kFillFreed));
    EXPECT_EQ(heap.getUsedSize(), kAnchor + 400 + 2 * kHeader);
    EXPECT_EQ(heap.alloc(200, 32, 0, 0), b);
    heap.free(a);
    heap.free(c);
    heap.free(b);
    EXPECT_EQ(heap.getUsedSize(), kAnchor);
    EXPECT_EQ(heap.getFreeSize(), 65536 - kAnchor - kHeader);
}

struct TopDownCase {
    std::size_t size;
    std::size_t alignment;
};

class PhysicalTopDown : public PhysicalHeapTest, public ::testing::WithParamInterface<TopDownCase> {};

TEST_P(PhysicalTopDown, EndsWithinOneAlignmentOfTheAreaEnd)
{
    const TopDownCase& c = GetParam();
    ASSERT_TRUE(heap.create(100000, &parent, "phys"));
    char* p = static_cast<char*>(heap.alloc(c.size, c.alignment, Hw::kMemoryTopDown, 0));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(isAligned(p, c.alignment));
    const std::ptrdiff_t slack = areaEnd() - (p + Hw::align4(c.size));
    EXPECT_GE(slack, 0);
    EXPECT_LT(slack, static_cast<std::ptrdiff_t>(Hw::alignWord(c.alignment)));
    // A second top-down block goes right below the first.
    char* q = static_cast<char*>(heap.alloc(c.size, c.alignment, Hw::kMemoryTopDown, 0));
    ASSERT_NE(q, nullptr);
    EXPECT_LT(q, p);
    EXPECT_LE(q + Hw::align4(c.size), p - kHeader);
    heap.free(p);
    heap.free(q);
}

INSTANTIATE_TEST_SUITE_P(Table, PhysicalTopDown,
                         ::testing::Values(TopDownCase{1, 4}, TopDownCase{100, 32}, TopDownCase{1000, 256},
                                           TopDownCase{5000, 4096}, TopDownCase{3, 48}));

struct FreeSizeCase {
    std::size_t total;
    std::size_t blockSize;  // 0: no block
    std::size_t expected;
};

class PhysicalFreeSize : public PhysicalHeapTest, public ::testing::WithParamInterface<FreeSizeCase> {};

TEST_P(PhysicalFreeSize, IsTheLargestGapLessOneHeader)
{
    const FreeSizeCase& c = GetParam();
    ASSERT_TRUE(heap.create(c.total, &parent, "phys"));
    if (c.blockSize) {
        ASSERT_NE(heap.alloc(c.blockSize, 8, 0, 0), nullptr);
    }
    EXPECT_EQ(heap.getFreeSize(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PhysicalFreeSize,
    ::testing::Values(FreeSizeCase{kAnchor + 100, 0, 100 - kHeader},
                      FreeSizeCase{kAnchor + kHeader, 0, 0},
                      FreeSizeCase{kAnchor + kHeader - 1, 0, 0},
                      FreeSizeCase{kAnchor + kHeader + 40 + 60, 40, 0},     // 60 bytes left: below a header
                      FreeSizeCase{kAnchor + kHeader + 40 + 68, 40, 4}));  // 68 left

TEST_F(PhysicalHeapTest, AllocationFailsWhenNoGapFits)
{
    ASSERT_TRUE(heap.create(kAnchor + kHeader + 100, &parent, "phys"));
    EXPECT_EQ(heap.alloc(101, 8, 0, 0), nullptr);
    void* p = heap.alloc(100, 8, 0, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(heap.alloc(1, 8, 0, 0), nullptr);
    EXPECT_EQ(heap.alloc(1, 8, Hw::kMemoryTopDown, 0), nullptr);
    heap.free(p);
    EXPECT_NE(heap.alloc(100, 8, Hw::kMemoryTopDown, 0), nullptr);
}

TEST_F(PhysicalHeapTest, SizeBinsPlaceBlocksHighAndAnswerFromTheHighestBin)
{
    heap.enableSizeBins(true);
    ASSERT_TRUE(heap.create(kAnchor + 5000, &parent, "bins"));
    EXPECT_EQ(heap.getFreeSize(), 5000 - kHeader);

    char* a = static_cast<char*>(heap.alloc(100, 8, 0, 0));
    ASSERT_NE(a, nullptr);
    EXPECT_LT(areaEnd() - (a + 100), 8);  // binned placement moves the block up
    char* b = static_cast<char*>(heap.alloc(1000, 8, 0, 0));
    ASSERT_NE(b, nullptr);
    EXPECT_LE(b + 1000, a - kHeader);
    const std::size_t anchorGap = 5000 - (100 + kHeader) - (1000 + kHeader);
    EXPECT_LE(heap.getFreeSize(), anchorGap - kHeader);
    EXPECT_GT(heap.getFreeSize() + 16, anchorGap - kHeader);

    // Only bins from the request's start bin up are searched: the anchor's
    // gap could hold this block, but its bin lies below the start bin.
    EXPECT_EQ(heap.alloc(anchorGap - 122, 8, 0, 0), nullptr);
    heap.free(b);  // merges into the anchor
    heap.free(a);
    EXPECT_EQ(heap.getFreeSize(), 5000 - kHeader);
    EXPECT_NE(heap.alloc(4000, 8, 0, 0), nullptr);
}

// Random allocation and free against the block list's invariants, with and
// without size bins.
class PhysicalRandom : public PhysicalHeapTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PhysicalRandom, KeepsBlocksDisjointAlignedAndIntact)
{
    heap.enableSizeBins(GetParam());
    const std::size_t total = 1 << 20;
    ASSERT_TRUE(heap.create(total, &parent, "random"));
    struct Live {
        uint8_t* p;
        std::size_t size;
        uint8_t tag;
    };
    std::vector<Live> live;
    std::mt19937 rng(1234);
    const std::size_t alignments[] = {4, 8, 16, 32, 64, 256, 4096};
    auto check = [&] {
        std::size_t used = kAnchor;
        const char* prevEnd = static_cast<const char*>(heap.getArea()) + kAnchor;
        for (void* p = heap.getNextBlock(nullptr); p; p = heap.getNextBlock(p)) {
            const char* h = static_cast<const char*>(p) - kHeader;
            EXPECT_GE(h, prevEnd);
            prevEnd = h + heap.getBlockSize(p);
            used += heap.getBlockSize(p);
        }
        EXPECT_LE(prevEnd, areaEnd());
        EXPECT_EQ(heap.getUsedSize(), used);
    };
    for (int step = 0; step < 4000; ++step) {
        if (live.empty() || rng() % 100 < 55) {
            const std::size_t size = 1 + rng() % 3000;
            const std::size_t a = alignments[rng() % std::size(alignments)];
            const uint32_t kind = rng() % 3 == 0 ? uint32_t{Hw::kMemoryTopDown} : 0u;
            auto* p = static_cast<uint8_t*>(heap.alloc(size, a, kind, 0));
            if (!p) continue;
            ASSERT_TRUE(isAligned(p, a));
            const auto tag = static_cast<uint8_t>(step);
            std::memset(p, tag, size);
            live.push_back({p, size, tag});
        } else {
            const std::size_t i = rng() % live.size();
            ASSERT_TRUE(allBytesAre(live[i].p, live[i].size, live[i].tag)) << "block overwritten";
            heap.free(live[i].p);
            live[i] = live.back();
            live.pop_back();
        }
        if (step % 200 == 0) check();
    }
    check();
    for (const Live& l : live) {
        ASSERT_TRUE(allBytesAre(l.p, l.size, l.tag));
        heap.free(l.p);
    }
    EXPECT_EQ(heap.getUsedSize(), kAnchor);
    EXPECT_EQ(heap.getFreeSize(), total - kAnchor - kHeader);
}

INSTANTIATE_TEST_SUITE_P(Bins, PhysicalRandom, ::testing::Bool());

TEST_F(PhysicalHeapTest, ThreadsShareOneHeap)
{
    ASSERT_TRUE(heap.create(1 << 22, &parent, "shared"));
    std::vector<std::thread> threads;
    std::atomic<int> corrupt{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            std::mt19937 rng(t);
            std::vector<std::pair<uint8_t*, std::size_t>> mine;
            for (int i = 0; i < 3000; ++i) {
                if (mine.size() < 20 && rng() % 2) {
                    const std::size_t size = 16 + rng() % 500;
                    auto* p = static_cast<uint8_t*>(heap.alloc(size, 32, rng() % 4 == 0 ? 2 : 0, 0));
                    if (!p) continue;
                    std::memset(p, t + 1, size);
                    mine.emplace_back(p, size);
                } else if (!mine.empty()) {
                    if (!allBytesAre(mine.back().first, mine.back().second, static_cast<uint8_t>(t + 1))) ++corrupt;
                    Hw::deallocate(mine.back().first);
                    mine.pop_back();
                }
            }
            for (auto& m : mine) Hw::deallocate(m.first);
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(corrupt.load(), 0);
    EXPECT_EQ(heap.getUsedSize(), kAnchor);
}

TEST_F(PhysicalHeapTest, RefusesChildHeaps)
{
    ASSERT_TRUE(heap.create(65536, &parent, "phys"));
    Hw::cHeapVariable child;
    EXPECT_FALSE(child.create(100, &heap, "child"));
}

TEST_F(PhysicalHeapTest, SharedHeapClearsTheSourceAreaAndAllocatesInIt)
{
    ASSERT_TRUE(heap.create(65536, &parent, "source"));
    ASSERT_NE(heap.alloc(1000, 32, 0, 0), nullptr);
    ASSERT_NE(heap.alloc(2000, 32, Hw::kMemoryTopDown, 0), nullptr);

    Hw::cShareHeapPhysical share;
    ASSERT_TRUE(share.attach(&heap, "share"));
    EXPECT_FALSE(share.attach(&heap, "again"));
    EXPECT_TRUE(share.isCreated());
    EXPECT_TRUE(share.clear());
    EXPECT_EQ(share.getTotalSize(), 65536u);
    EXPECT_EQ(share.getFreeSize(), 65536 - kAnchor - kHeader);
    EXPECT_EQ(share.getNextBlock(nullptr), nullptr);
    EXPECT_TRUE(allBytesAre(static_cast<char*>(heap.getArea()) + kAnchor, 65536 - kAnchor, Hw::kFillFreed));

    void* p = share.allocate(500, 32);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Hw::getBlockOwner(p), &share);
    EXPECT_GE(static_cast<char*>(p), static_cast<char*>(heap.getArea()));
    EXPECT_LT(static_cast<char*>(p), areaEnd());
    heap.free(p);  // through the owner word: back to the shared heap
    EXPECT_EQ(share.getUsedSize(), kAnchor);
    share.destroy();  // does nothing
    EXPECT_TRUE(share.isCreated());
}

TEST_F(PhysicalHeapTest, SharedHeapClearForgetsItsSearchHints)
{
    ASSERT_TRUE(heap.create(65536, &parent, "source"));
    Hw::cShareHeapPhysical share;
    ASSERT_TRUE(share.attach(&heap, "share"));
    share.clear();
    ASSERT_NE(share.alloc(100, 32, 0, 0), nullptr);
    ASSERT_NE(share.alloc(100, 32, Hw::kMemoryTopDown, 0), nullptr);
    // The hinted blocks are gone after the clear; searches start afresh.
    share.clear();
    void* p = share.alloc(200, 32, 0, 0);
    void* q = share.alloc(200, 32, Hw::kMemoryTopDown, 0);
    ASSERT_TRUE(p && q);
    EXPECT_LT(p, q);
    EXPECT_EQ(share.getUsedSize(), kAnchor + 2 * (200 + kHeader));
}

class PhysicalOneBlock : public PhysicalHeapTest, public ::testing::WithParamInterface<TopDownCase> {};

TEST_P(PhysicalOneBlock, AreaForOneBlockHoldsExactlyThatBlock)
{
    const TopDownCase& c = GetParam();
    ASSERT_TRUE(heap.create(cHeapPhysicalBase::areaForOneBlock(c.size, c.alignment), &parent, "one"));
    void* p = heap.alloc(c.size, c.alignment, 0, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(isAligned(p, c.alignment));
}

INSTANTIATE_TEST_SUITE_P(Table, PhysicalOneBlock,
                         ::testing::Values(TopDownCase{1, 4}, TopDownCase{100, 32}, TopDownCase{4000, 4096},
                                           TopDownCase{50, 128}));

}  // namespace

// The block search against a plain model of the first-fit walk: from the
// hint of the request's direction (when the request is at least as large
// and as aligned as the one that set it) or from the end the direction
// starts at, the first block whose gap holds the request; bottom-up right
// after the alignment gap, top-down as high as the alignment allows. The
// model reads the block list through the public queries only.
TEST_F(PhysicalHeapTest, TheSearchPlacesEveryBlockWhereAFirstFitWalkWould)
{
    const std::size_t total = 1 << 20;
    ASSERT_TRUE(heap.create(total, &parent, "walk"));
    struct Hint {
        std::uintptr_t block = 0;
        std::size_t need = 0, alignment = 0;
    } hints[2];
    struct Block {
        std::uintptr_t header;
        std::size_t used;
    };
    auto blocks = [&] {
        std::vector<Block> list{{reinterpret_cast<std::uintptr_t>(heap.getArea()), kAnchor}};
        for (void* p = heap.getNextBlock(nullptr); p; p = heap.getNextBlock(p))
            list.push_back({reinterpret_cast<std::uintptr_t>(p) - kHeader, heap.getBlockSize(p)});
        return list;
    };
    auto predict = [&](std::size_t size, std::size_t alignment, bool topDown, std::uintptr_t* block) -> void* {
        const std::vector<Block> list = blocks();
        const std::size_t need = Hw::align4(size) + kHeader;
        const std::size_t a = Hw::alignWord(alignment);
        const Hint& hint = hints[topDown];
        std::ptrdiff_t i = topDown ? std::ptrdiff_t(list.size()) - 1 : 0;
        if (hint.block && need >= hint.need && a >= hint.alignment)
            for (std::size_t k = 0; k < list.size(); ++k)
                if (list[k].header == hint.block) i = std::ptrdiff_t(k);
        for (; i >= 0 && i < std::ptrdiff_t(list.size()); i += topDown ? -1 : 1) {
            const std::uintptr_t start = list[i].header + list[i].used;
            const std::uintptr_t end = std::size_t(i) + 1 < list.size() ? list[i + 1].header
                                                                         : reinterpret_cast<std::uintptr_t>(areaEnd());
            const std::size_t freeAfter = end - start;
            const std::uintptr_t user = Hw::roundUp(start + kHeader, a);
            const std::size_t gap = user - kHeader - start;
            if (freeAfter < gap + need) continue;
            *block = list[i].header;
            return reinterpret_cast<void*>(topDown ? user + (freeAfter - gap - need) / a * a : user);
        }
        return nullptr;
    };

    std::vector<void*> live;
    std::mt19937 rng(99);
    const std::size_t alignments[] = {4, 16, 64, 256, 4096};
    int placed = 0, refused = 0;
    for (int step = 0; step < 6000; ++step) {
        if (live.empty() || rng() % 100 < 58) {
            const std::size_t size = rng() % 8 == 0 ? 1 + rng() % 30000 : 1 + rng() % 400;
            const std::size_t a = alignments[rng() % std::size(alignments)];
            const bool topDown = rng() % 4 == 0;
            std::uintptr_t block = 0;
            void* expected = predict(size, a, topDown, &block);
            void* p = heap.alloc(size, a, topDown ? uint32_t{Hw::kMemoryTopDown} : 0u, 0);
            ASSERT_EQ(p, expected) << "step " << step << " size " << size << " alignment " << a;
            if (!p) {
                ++refused;
                continue;
            }
            ++placed;
            hints[topDown] = Hint{block, Hw::align4(size) + kHeader, Hw::alignWord(a)};
            live.push_back(p);
        } else {
            const std::size_t i = rng() % live.size();
            heap.free(live[i]);
            live[i] = live.back();
            live.pop_back();
            hints[0] = hints[1] = Hint{};
        }
    }
    // Both outcomes were seen many times.
    EXPECT_GT(placed, 1000);
    EXPECT_GT(refused, 50);
    for (void* p : live) heap.free(p);
}
