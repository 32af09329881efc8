// The owner word, the fallback retry and program-wide new and delete.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "heap_test_support.h"

using namespace heaptest;

namespace {

class OwnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(global.ok());
        ASSERT_TRUE(variable.create(1 << 20, &global.heap(), "variable"));
        ASSERT_TRUE(pool.create(64, 2, 32, &variable, "pool"));
    }
    void TearDown() override
    {
        pool.destroy();
        variable.destroy();
    }

    GlobalHeapScope global;
    Hw::cHeapVariable variable;
    Hw::cHeapFixed pool;
};

TEST_F(OwnerTest, FallbackBlockFreedThroughTheFirstHeapGoesBackToTheFallback)
{
    pool.setFallbackHeap(&variable);
    const std::size_t before = variable.getUsedSize();
    void* a = pool.allocate(64, 32);
    void* b = pool.allocate(64, 32);
    void* c = pool.allocate(64, 32);  // the pool is full: from the fallback
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(Hw::getBlockOwner(a), &pool);
    EXPECT_EQ(Hw::getBlockOwner(c), &variable);
    EXPECT_GT(variable.getUsedSize(), before);
    pool.free(c);
    EXPECT_EQ(variable.getUsedSize(), before);
    EXPECT_EQ(pool.getUsedBlockCount(), 2u);
    void* big = pool.allocate(1000, 32);  // too big for the pool
    EXPECT_EQ(Hw::getBlockOwner(big), &variable);
    variable.free(a);  // any heap frees any block
    EXPECT_EQ(pool.getUsedBlockCount(), 1u);
    pool.free(big);
    pool.free(b);
    pool.clearFallbackHeap();
    EXPECT_EQ(pool.allocate(1000, 32), nullptr);
}

TEST_F(OwnerTest, FallbackIsTriedOnceNotChained)
{
    Hw::cHeapFixed second;
    ASSERT_TRUE(second.create(64, 1, 32, &variable, "second"));
    pool.setFallbackHeap(&second);
    second.setFallbackHeap(&variable);
    EXPECT_EQ(pool.allocate(1000, 32), nullptr);  // second refuses; variable is not asked
    second.destroy();
}

TEST_F(OwnerTest, BlockFreedToTheWrongHeapIsRefusedAndReported)
{
    ErrorCapture errors;
    void* p = variable.allocate(10, 32);
    pool.dealloc(p, 0);
    EXPECT_EQ(ErrorCapture::messages().size(), 1u);
    EXPECT_EQ(pool.getUsedBlockCount(), 0u);
    Hw::deallocate(p);
}

struct alignas(32) Obj {
    explicit Obj(int v) : value(v) { ++live; }
    virtual ~Obj() { --live; }
    int value;
    static inline int live = 0;
};

struct alignas(128) Wide {
    char bytes[200];
};

TEST_F(OwnerTest, NewWithAHeapIsAlignedAndDeleteFindsTheHeap)
{
    const std::size_t before = variable.getUsedSize();
    Obj* o = new (&variable) Obj(7);
    ASSERT_NE(o, nullptr);
    EXPECT_TRUE(isAligned(o, 32));
    EXPECT_EQ(Hw::getBlockOwner(o), &variable);
    EXPECT_EQ(o->value, 7);
    delete o;
    EXPECT_EQ(Obj::live, 0);
    EXPECT_EQ(variable.getUsedSize(), before);

    Obj* many = new (&variable) Obj[3]{Obj(1), Obj(2), Obj(3)};
    ASSERT_NE(many, nullptr);
    EXPECT_EQ(Obj::live, 3);
    delete[] many;
    EXPECT_EQ(Obj::live, 0);
    EXPECT_EQ(variable.getUsedSize(), before);

    Wide* w = new (&variable) Wide;
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(isAligned(w, 128));
    delete w;
    EXPECT_EQ(variable.getUsedSize(), before);
}

TEST_F(OwnerTest, NewFromAFullOrMissingHeapIsNullAndConstructsNothing)
{
    Hw::cHeapFixed tiny;
    ASSERT_TRUE(tiny.create(sizeof(Obj), 1, 32, &variable, "tiny"));
    Obj* a = new (&tiny) Obj(1);
    ASSERT_NE(a, nullptr);
    Obj* b = new (&tiny) Obj(2);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(Obj::live, 1);
    tiny.setFallbackHeap(&variable);
    Obj* c = new (&tiny) Obj(3);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Hw::getBlockOwner(c), &variable);
    delete a;
    delete c;
    EXPECT_EQ(new (static_cast<Hw::cHeap*>(nullptr)) Obj(4), nullptr);
    EXPECT_EQ(Obj::live, 0);
    tiny.destroy();
}

TEST(GlobalNew, UnqualifiedNewUsesTheCAllocatorWithoutAnyHeap)
{
    // Works whether or not any heap exists.
    auto* p = new int(5);
    EXPECT_TRUE(Hw::isSystemAllocatorBlock(p));
    EXPECT_TRUE(isAligned(p, __STDCPP_DEFAULT_NEW_ALIGNMENT__));
    delete p;
    auto* w = new Wide;
    EXPECT_TRUE(isAligned(w, 128));
    EXPECT_TRUE(Hw::isSystemAllocatorBlock(w));
    delete w;
    int* n = new (std::nothrow) int[10];
    ASSERT_NE(n, nullptr);
    delete[] n;
    Hw::deallocate(nullptr);
    delete static_cast<int*>(nullptr);

    // The standard library's containers and threads go through it too.
    std::string text(1000, 'x');
    auto shared = std::make_shared<std::string>(text);
    std::thread t([&] { shared->append("y"); });
    t.join();
    EXPECT_EQ(shared->size(), 1001u);

    void* block = Hw::systemAllocate(100, 64);
    EXPECT_TRUE(isAligned(block, 64));
    Hw::deallocate(block);
}

TEST(GlobalNew, HugeUnqualifiedRequestThrows)
{
    EXPECT_THROW((void)::operator new(std::size_t(1) << 62), std::bad_alloc);
    EXPECT_EQ(::operator new(std::size_t(1) << 62, std::nothrow), nullptr);
}

}  // namespace
