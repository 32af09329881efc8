#include "system/container/Array.h"

#include <gtest/gtest.h>

#include <string>

#include "../mem/heap_test_support.h"
#include "system/container/ListContains.h"
#include "system/mem/ResourceHeaps.h"

namespace {

class ArrayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(global.ok());
        ASSERT_TRUE(heap.create(1 << 20, &global.heap(), "arrays"));
    }
    void TearDown() override { heap.destroy(); }

    heaptest::GlobalHeapScope global;
    Hw::cHeapVariable heap;
};

using ByHeap = lib::DynamicArray<std::string, sys::AllocatorByHeap>;

TEST(StaticArray, FullArrayRefusesAndStaysUnchanged)
{
    lib::StaticArray<int, 3> a;
    EXPECT_EQ(a.getCapacity(), 3u);
    EXPECT_TRUE(a.pushBack(1));
    EXPECT_TRUE(a.pushBack(2));
    EXPECT_TRUE(a.pushBack(3));
    EXPECT_FALSE(a.pushBack(4));
    EXPECT_EQ(a.insert(a.begin(), 0), a.end());
    EXPECT_EQ(a.size(), 3u);
    EXPECT_EQ(a[0], 1);
    EXPECT_EQ(a[2], 3);
    a.reserve(10);  // never grows
    EXPECT_EQ(a.getCapacity(), 3u);
}

TEST(StaticArray, InsertShiftsAppendsAndRefusesOutsidePositions)
{
    lib::StaticArray<std::string, 8> a;
    a.pushBack("b");
    a.pushBack("d");
    EXPECT_EQ(a.insert(a.begin() + 1, "c"), a.begin() + 1);
    EXPECT_EQ(a.insert(a.begin(), "a"), a.begin());
    EXPECT_EQ(a.insert(a.end(), "e"), a.begin() + 4);  // at the end: appends
    EXPECT_EQ(a.insert(a.end() + 1, "x"), a.end());    // beyond the end: nothing
    EXPECT_EQ(a.insert(a.begin(), a[4]), a.begin());   // an element of the array itself
    ASSERT_EQ(a.size(), 6u);
    const char* expected[] = {"e", "a", "b", "c", "d", "e"};
    for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(a[i], expected[i]);
}

TEST(StaticArray, SwapWithInlineStorageIsRefused)
{
    lib::StaticArray<int, 2> a;
    lib::DynamicArray<int, sys::AllocatorByHeap> b;
    EXPECT_FALSE(a.swap(b));
    EXPECT_FALSE(b.swap(a));
}

TEST_F(ArrayTest, DynamicArrayGrowsToThirtyTwoThenDoubles)
{
    ByHeap a{sys::AllocatorByHeap(&heap)};
    EXPECT_EQ(a.getCapacity(), ByHeap::kUnlimited);
    EXPECT_EQ(a.capacity(), 0u);
    EXPECT_TRUE(a.pushBack("0"));
    EXPECT_EQ(a.capacity(), 32u);
    for (int i = 1; i < 32; ++i) a.pushBack(std::to_string(i));
    EXPECT_EQ(a.capacity(), 32u);
    EXPECT_TRUE(a.pushBack("32"));
    EXPECT_EQ(a.capacity(), 64u);
    for (uint32_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i], std::to_string(i));
    EXPECT_EQ(Hw::getBlockOwner(a.data()), &heap);
    EXPECT_TRUE(heaptest::isAligned(a.data(), 32));
}

TEST_F(ArrayTest, ReserveRecordsTheCountButTakesRoomForThirtyTwo)
{
    lib::DynamicArray<int, sys::AllocatorByHeap> a{sys::AllocatorByHeap(&heap)};
    a.reserve(5);
    EXPECT_EQ(a.capacity(), 5u);
    EXPECT_GE(heap.getBlockSize(a.data()), 32 * sizeof(int));
    const int* room = a.data();
    for (int i = 0; i < 5; ++i) a.pushBack(i);
    EXPECT_EQ(a.data(), room);
    a.pushBack(5);  // the sixth reallocates
    EXPECT_EQ(a.capacity(), 10u);
    a.reserve(3);  // nothing: already enough
    EXPECT_EQ(a.capacity(), 10u);
    EXPECT_EQ(a[5], 5);
}

TEST_F(ArrayTest, DynamicInsertGrowsAndCarriesThePosition)
{
    ByHeap a{sys::AllocatorByHeap(&heap)};
    std::string* z = a.insert(a.end(), "z");  // empty: grows first
    EXPECT_EQ(z, a.begin());
    for (int i = 0; i < 31; ++i) a.pushBack("y");
    EXPECT_EQ(a.capacity(), 32u);
    std::string* at = a.insert(a.begin() + 1, "first");
    EXPECT_EQ(a.capacity(), 64u);
    EXPECT_EQ(at, a.begin() + 1);
    EXPECT_EQ(a[0], "z");
    EXPECT_EQ(a[1], "first");
    EXPECT_EQ(a.size(), 33u);
}

TEST_F(ArrayTest, ArrayWithoutAHeapCannotGrow)
{
    ByHeap a;
    EXPECT_FALSE(a.pushBack("x"));
    EXPECT_EQ(a.insert(a.end(), "x"), a.end());
    a.reserve(10);
    EXPECT_EQ(a.capacity(), 0u);
    EXPECT_EQ(a.size(), 0u);
}

TEST_F(ArrayTest, DestroyingADynamicArrayReturnsItsStorage)
{
    {
        ByHeap a{sys::AllocatorByHeap(&heap)};
        for (int i = 0; i < 100; ++i) a.pushBack(std::string(100, 'x'));
        ByHeap b{sys::AllocatorByHeap(&heap)};
        b.pushBack("only");
        EXPECT_TRUE(a.swap(b));
        EXPECT_EQ(a.size(), 1u);
        EXPECT_EQ(b.size(), 100u);
    }
    EXPECT_EQ(heap.getUsedSize(), 0u);
}

TEST_F(ArrayTest, GlobalAllocatorUsesTheGlobalNamedHeap)
{
    lib::DynamicArray<int> none;
    EXPECT_FALSE(none.pushBack(1));  // "GLOBAL" does not exist yet
    ASSERT_TRUE(g_GlobalHeap.create(1 << 20, &global.heap(), "GLOBAL"));
    {
        lib::DynamicArray<int> a;
        EXPECT_TRUE(a.pushBack(1));
        EXPECT_EQ(Hw::getBlockOwner(a.data()), &g_GlobalHeap);
    }
    EXPECT_EQ(g_GlobalHeap.getUsedSize(), 0u);
    g_GlobalHeap.destroy();
}

TEST_F(ArrayTest, AllocatedArrayTakesItsRoomOnceAndGivesItBack)
{
    {
        lib::AllocatedArray<std::string> a;
        EXPECT_FALSE(a.pushBack("x"));
        ASSERT_TRUE(a.allocate(3, &heap));
        EXPECT_EQ(a.getCapacity(), 3u);
        EXPECT_EQ(a.getAllocator().useCount(), 1);
        EXPECT_TRUE(a.pushBack("a"));
        EXPECT_TRUE(a.pushBack("b"));
        EXPECT_TRUE(a.pushBack("c"));
        EXPECT_FALSE(a.pushBack("d"));
        EXPECT_EQ(Hw::getBlockOwner(a.data()), &heap);
        ASSERT_TRUE(a.allocate(5, &heap));  // the old storage goes first
        EXPECT_EQ(a.size(), 0u);
        EXPECT_EQ(a.getCapacity(), 5u);
        EXPECT_FALSE(a.allocate(5, nullptr));
        EXPECT_EQ(a.getCapacity(), 0u);
        ASSERT_TRUE(a.allocate(2, &heap));
        a.pushBack(std::string(200, 'q'));
    }
    EXPECT_EQ(heap.getUsedSize(), 0u);
}

TEST_F(ArrayTest, LastAllocatorHandleFreesCoreAndControlBlock)
{
    {
        lib::helper::AllocatorProxy first = lib::helper::AllocatorProxy::forHeap(&heap);
        ASSERT_FALSE(first.empty());
        const std::size_t withHandle = heap.getUsedSize();
        EXPECT_GT(withHandle, 0u);
        {
            lib::helper::AllocatorProxy copy = first;
            lib::helper::AllocatorProxy third;
            third = copy;
            EXPECT_EQ(first.useCount(), 3);
            void* p = copy.allocate(100);
            EXPECT_EQ(Hw::getBlockOwner(p), &heap);
            first.deallocate(p);
        }
        EXPECT_EQ(first.useCount(), 1);
        EXPECT_EQ(heap.getUsedSize(), withHandle);
    }
    EXPECT_EQ(heap.getUsedSize(), 0u);
}

TEST_F(ArrayTest, HandleIsEmptyWhenTheHeapCannotHoldBothParts)
{
    Hw::cHeapFixed one;
    ASSERT_TRUE(one.create(64, 1, 32, &heap, "one"));
    lib::helper::AllocatorProxy proxy = lib::helper::AllocatorProxy::forHeap(&one);
    EXPECT_TRUE(proxy.empty());
    EXPECT_EQ(proxy.allocate(8), nullptr);
    EXPECT_EQ(one.getUsedBlockCount(), 0u);  // the part that fitted was given back
    one.destroy();
}

TEST(ListContains, WalksTheChainThroughTheFirstWord)
{
    struct Info {
        const Info* base;
    };
    const Info root{nullptr};
    const Info middle{&root};
    const Info leaf{&middle};
    const Info other{nullptr};
    EXPECT_TRUE(ListContains(&leaf, &leaf));
    EXPECT_TRUE(ListContains(&leaf, &root));
    EXPECT_FALSE(ListContains(&middle, &leaf));
    EXPECT_FALSE(ListContains(&leaf, &other));
    EXPECT_FALSE(ListContains(nullptr, &root));
}

}  // namespace

TEST_F(ArrayTest, FullArraysRefuseAndEraseMovesTheRestDown)
{
    lib::StaticArray<std::string, 4> fixed;
    lib::AllocatedArray<std::string> allocated;
    ASSERT_TRUE(allocated.allocate(4, &heap));
    for (lib::Array<std::string>* a : {static_cast<lib::Array<std::string>*>(&fixed),
                                       static_cast<lib::Array<std::string>*>(&allocated)}) {
        for (const char* s : {"a", "b", "c", "d"}) ASSERT_TRUE(a->pushBack(s));
        EXPECT_FALSE(a->pushBack("e"));  // full: nothing stored
        EXPECT_EQ(a->size(), 4u);
        EXPECT_EQ((*a)[3], "d");
        EXPECT_EQ(a->insert(a->begin(), "z"), a->end());
        // Erase from the middle, the end and the front.
        EXPECT_EQ(a->erase(a->begin() + 1), a->begin() + 1);
        EXPECT_EQ(a->size(), 3u);
        EXPECT_EQ((*a)[0], "a");
        EXPECT_EQ((*a)[1], "c");
        EXPECT_EQ((*a)[2], "d");
        std::string* last = a->erase(a->end() - 1);
        EXPECT_EQ(last, a->end());
        EXPECT_EQ(a->erase(a->begin()), a->begin());
        EXPECT_EQ(a->size(), 1u);
        EXPECT_EQ((*a)[0], "c");
        // Outside the elements: nothing removed.
        std::string* past = a->erase(a->end());
        EXPECT_EQ(past, a->end());
        std::string elsewhere;
        std::string* other = a->erase(&elsewhere);
        EXPECT_EQ(other, a->end());
        EXPECT_EQ(a->size(), 1u);
        // Room again after the erase.
        EXPECT_TRUE(a->pushBack("x"));
        EXPECT_EQ((*a)[1], "x");
    }
    lib::AllocatedArray<int> none;
    EXPECT_EQ(none.erase(none.begin()), none.end());
}
