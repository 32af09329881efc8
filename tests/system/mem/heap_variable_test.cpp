#include <gtest/gtest.h>

#include "heap_test_support.h"

using namespace heaptest;
using Hw::cHeapVariable;
using Hw::cHeapVariableBase;

namespace {

class VariableHeapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(global.ok());
        ASSERT_TRUE(heap.create(1 << 20, &global.heap(), "variable"));
    }
    void TearDown() override { heap.destroy(); }

    static std::size_t rawSize(std::size_t size, std::size_t alignment)
    {
        return Hw::align4(size) + Hw::alignWord(alignment) + cHeapVariableBase::kHeaderSize - 1;
    }

    GlobalHeapScope global;
    cHeapVariable heap;
};

struct KindCase {
    uint32_t kind;
    std::size_t alignment;
    bool accepted;
};

class VariableHeapKinds : public VariableHeapTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(VariableHeapKinds, DeviceKindsNeedPageAlignment)
{
    const KindCase& c = GetParam();
    void* p = heap.alloc(100, c.alignment, c.kind, 0);
    EXPECT_EQ(p != nullptr, c.accepted) << "kind " << c.kind << " alignment " << c.alignment;
    if (!p) return;
    EXPECT_TRUE(isAligned(p, c.alignment));
    EXPECT_EQ(heap.getBlockSize(p), rawSize(100, c.alignment));
    if (c.kind == 0 || c.kind == 3) {
        EXPECT_TRUE(allBytesAre(p, 100, Hw::kFillAllocated));
    }
    heap.free(p);
}

INSTANTIATE_TEST_SUITE_P(Table, VariableHeapKinds,
                         ::testing::Values(KindCase{0, 4, true}, KindCase{0, 16, true}, KindCase{0, 64, true},
                                           KindCase{0, 4096, true}, KindCase{1, 4096, true}, KindCase{2, 4096, true},
                                           KindCase{3, 4096, true}, KindCase{1, 2048, false}, KindCase{2, 32, false},
                                           KindCase{3, 8192, false}, KindCase{4, 4096, false},
                                           KindCase{4, 32, false}));

TEST_F(VariableHeapTest, AccountsRawSizesAndIteratesOldestFirst)
{
    const std::size_t total = heap.getTotalSize();
    void* a = heap.alloc(10, 32, 0, 0);
    void* b = heap.alloc(300, 64, 0, 0);
    void* c = heap.alloc(1, 4, 0, 0);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(heap.getUsedSize(), rawSize(10, 32) + rawSize(300, 64) + rawSize(1, 4));
    EXPECT_EQ(heap.getFreeSize(), total - heap.getUsedSize());
    EXPECT_EQ(heap.getHeaderSize(), cHeapVariableBase::kHeaderSize);

    std::vector<void*> order;
    for (void* p = heap.getNextBlock(nullptr); p; p = heap.getNextBlock(p)) order.push_back(p);
    EXPECT_EQ(order, (std::vector<void*>{a, b, c}));

    heap.free(b);
    order.clear();
    for (void* p = heap.getNextBlock(nullptr); p; p = heap.getNextBlock(p)) order.push_back(p);
    EXPECT_EQ(order, (std::vector<void*>{a, c}));
    heap.free(a);
    heap.free(c);
    EXPECT_EQ(heap.getUsedSize(), 0u);
    EXPECT_EQ(heap.getNextBlock(nullptr), nullptr);
}

TEST_F(VariableHeapTest, NominalSizeIsNotEnforcedAndFreeSizeClampsToZero)
{
    cHeapVariable tiny;
    ASSERT_TRUE(tiny.create(100, &heap, "tiny"));
    EXPECT_EQ(tiny.getFreeSize(), 100u);
    void* p = tiny.alloc(40, 4, 0, 0);  // raw 87: 13 left, below the header size
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(tiny.getFreeBytes(), 100 - static_cast<int64_t>(rawSize(40, 4)));
    EXPECT_EQ(tiny.getFreeSize(), 0u);
    void* q = tiny.alloc(1000, 4, 0, 0);  // over the nominal size: still served
    ASSERT_NE(q, nullptr);
    EXPECT_LT(tiny.getFreeBytes(), 0);
    EXPECT_EQ(tiny.getFreeSize(), 0u);
    tiny.free(p);
    // Live blocks go with the heap.
    tiny.destroy();
}

TEST_F(VariableHeapTest, ChildHeapsAreAccountedAndUnlinked)
{
    const int64_t before = heap.getFreeBytes();
    cHeapVariable a, b;
    ASSERT_TRUE(a.create(1000, &heap, "a"));
    ASSERT_TRUE(b.createForBlock(200, 64, &heap, "b"));
    EXPECT_EQ(b.getTotalSize(), cHeapVariable::sizeForBlock(200, 64));
    EXPECT_EQ(heap.getChildHeapsSize(), 1000 + b.getTotalSize());
    EXPECT_EQ(heap.getFreeBytes(), before - 1000 - static_cast<int64_t>(b.getTotalSize()));
    EXPECT_EQ(heap.getFirstChildHeap(), &a);
    EXPECT_EQ(a.getNextSiblingHeap(), &b);
    EXPECT_EQ(a.getParentHeap(), &heap);

    // One block of that size and alignment uses up the heap exactly.
    void* only = b.alloc(200, 64, 0, 0);
    ASSERT_NE(only, nullptr);
    EXPECT_EQ(b.getFreeBytes(), 0);

    a.destroy();
    EXPECT_EQ(heap.getFirstChildHeap(), &b);
    b.destroy();
    EXPECT_EQ(heap.getFirstChildHeap(), nullptr);
    EXPECT_EQ(heap.getChildHeapsSize(), 0u);
    EXPECT_EQ(heap.getFreeBytes(), before);
    EXPECT_FALSE(a.isCreated());
    EXPECT_EQ(a.alloc(10, 4, 0, 0), nullptr);
}

TEST_F(VariableHeapTest, CreateRefusesTwiceAndUncreatedParents)
{
    EXPECT_FALSE(heap.create(100, &global.heap(), "again"));
    cHeapVariable orphan, child;
    EXPECT_FALSE(child.create(100, &orphan, "child"));  // the parent has no memory
    EXPECT_FALSE(child.create(100, nullptr, "child"));
}

TEST_F(VariableHeapTest, HeapWithChildrenIsKeptAndReported)
{
    ErrorCapture errors;
    cHeapVariable parentHeap, child;
    ASSERT_TRUE(parentHeap.create(1000, &heap, "outer"));
    ASSERT_TRUE(child.create(100, &parentHeap, "inner"));
    void* p = child.alloc(10, 4, 0, 0);
    parentHeap.destroy();
    EXPECT_TRUE(parentHeap.isCreated());
    ASSERT_EQ(ErrorCapture::messages().size(), 1u);
    EXPECT_NE(ErrorCapture::messages()[0].find("outer"), std::string::npos);
    EXPECT_NE(ErrorCapture::messages()[0].find("inner"), std::string::npos);
    child.free(p);
    child.destroy();
    parentHeap.destroy();
    EXPECT_FALSE(parentHeap.isCreated());
    EXPECT_EQ(ErrorCapture::messages().size(), 1u);
}

TEST_F(VariableHeapTest, LargeBlocksComeBackToTheSystem)
{
    // Areas of physical heaps and other large blocks are mapped on their own;
    // they are not filled on free (their pages go away).
    void* big = heap.alloc(8 << 20, 4096, 1, 0);
    ASSERT_NE(big, nullptr);
    static_cast<char*>(big)[(8 << 20) - 1] = 1;
    heap.free(big);
    EXPECT_EQ(heap.getUsedSize(), 0u);
}

TEST(GlobalHeap, CreateOnceWithSizeAndName)
{
    GlobalHeapScope scope(12345);
    ASSERT_TRUE(scope.ok());
    EXPECT_FALSE(Hw::cHeapGlobal::create(1, "again"));
    EXPECT_EQ(scope.heap().getTotalSize(), 12345u);
    EXPECT_STREQ(scope.heap().getName(), "ALL RESOURCE");
    EXPECT_EQ(scope.heap().getParentHeap(), nullptr);
    void* p = scope.heap().allocate(100, 32);
    EXPECT_EQ(Hw::getBlockOwner(p), &scope.heap());
    scope.heap().destroy();  // the live block goes with it
    EXPECT_FALSE(scope.heap().isCreated());
    EXPECT_EQ(scope.heap().allocate(100, 32), nullptr);
}

}  // namespace
