#include <gtest/gtest.h>

#include <string>

#include "../mem/heap_test_support.h"
#include "system/container/FixedElementFactory.h"
#include "system/container/OwnedFixedArray.h"
#include "system/container/PooledList.h"

namespace {

class PoolsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(global.ok());
        ASSERT_TRUE(heap.create(1 << 20, &global.heap(), "pools"));
    }
    void TearDown() override { heap.destroy(); }

    heaptest::GlobalHeapScope global;
    Hw::cHeapVariable heap;
};

struct Element {
    int value;
    double weight;
};

TEST_F(PoolsTest, FactoryReturnsLiveElementsToThePoolBeforeDestroyingIt)
{
    alignas(FixedElementFactory<Element>) unsigned char storage[sizeof(FixedElementFactory<Element>)];
    auto* factory = new (storage) FixedElementFactory<Element>();
    ASSERT_TRUE(factory->initialize(8, &heap, "elements"));
    Element* a = factory->create(Element{1, 1.0});
    Element* b = factory->create(Element{2, 2.0});
    Element* c = factory->create(Element{3, 3.0});
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(factory->getPool().getUsedBlockCount(), 3u);
    factory->freeAll();
    EXPECT_EQ(factory->getPool().getUsedBlockCount(), 0u);

    factory->create(Element{4, 4.0});
    factory->create(Element{5, 5.0});
    factory->create(Element{6, 6.0});
    factory->setBlock(heap.allocate(500, 32));
    factory->~FixedElementFactory<Element>();
    EXPECT_EQ(heap.getUsedSize(), 0u);
}

TEST_F(PoolsTest, FactoryWithoutAPoolFreesOnlyItsBlock)
{
    {
        FixedElementFactory<Element> factory;
        factory.setBlock(heap.allocate(100, 32));
        EXPECT_GT(heap.getUsedSize(), 0u);
        EXPECT_EQ(factory.create(Element{}), nullptr);
    }
    EXPECT_EQ(heap.getUsedSize(), 0u);
}

TEST_F(PoolsTest, PooledListTakesLinksRemovesAndIterates)
{
    lib::PooledList<int> list;
    ASSERT_TRUE(list.setup(3, &heap));
    EXPECT_FALSE(list.setup(3, &heap));
    EXPECT_EQ(list.first(), list.endNode());

    auto* a = list.take();
    auto* b = list.take();
    auto* c = list.take();
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(list.take(), nullptr);  // all in use
    EXPECT_EQ(list.usedCount(), 3);
    a->element = 1;
    b->element = 2;
    c->element = 3;
    list.linkBefore(a, list.endNode());
    list.linkBefore(c, list.endNode());
    list.linkBefore(b, c);
    auto values = [&] {
        std::vector<int> v;
        for (auto* n = list.first(); n != list.endNode(); n = n->next) v.push_back(n->element);
        return v;
    };
    EXPECT_EQ(values(), (std::vector<int>{1, 2, 3}));

    auto* d = list.remove(a);  // the head
    EXPECT_EQ(d, b);
    EXPECT_EQ(list.first(), b);
    EXPECT_EQ(list.usedCount(), 2);
    EXPECT_EQ(list.take(), a);  // a removed node is taken again first
    a->element = 0;
    list.linkBefore(a, list.first());
    EXPECT_EQ(values(), (std::vector<int>{0, 2, 3}));

    EXPECT_EQ(list.remove(c), list.endNode());
    EXPECT_EQ(values(), (std::vector<int>{0, 2}));

    auto* loose = list.take();
    EXPECT_EQ(list.remove(loose), nullptr);  // never linked: only given back
    EXPECT_EQ(list.usedCount(), 2);

    list.reset();
    EXPECT_EQ(list.usedCount(), 0);
    EXPECT_EQ(list.first(), list.endNode());
    list.release();
    EXPECT_EQ(list.first(), nullptr);
    EXPECT_EQ(list.take(), nullptr);
    EXPECT_EQ(heap.getUsedSize(), 0u);
}

TEST_F(PoolsTest, OwnedFixedArrayErasesAndReleases)
{
    lib::OwnedFixedArray<std::string> a;
    ASSERT_TRUE(a.allocate(4, &heap));
    EXPECT_FALSE(a.allocate(4, &heap));
    EXPECT_TRUE(a.ownsStorage());
    for (const char* s : {"a", "b", "c", "d"}) EXPECT_TRUE(a.pushBack(s));
    EXPECT_FALSE(a.pushBack("e"));
    EXPECT_EQ(a.erase(a.begin() + 1), a.begin() + 1);
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[1], "c");
    EXPECT_EQ(a[2], "d");
    EXPECT_EQ(a.erase(a.end()), a.end());
    a.release();
    EXPECT_EQ(a.capacity(), 0u);
    EXPECT_EQ(heap.getUsedSize(), 0u);

    std::string outside[2];
    ASSERT_TRUE(a.attach(outside, 2));
    EXPECT_FALSE(a.ownsStorage());
    a.release();  // not freed: someone else owns it
}

}  // namespace
