#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "lib/message/HookSet.h"
#include "lib/message/MessageMap.h"

using lib::HookSet;
using lib::SetHook;
using lib::TwoWordOrder;

namespace {

struct Item : SetHook<2> {
    int id = 0;
};
using Set2 = HookSet<TwoWordOrder, Item>;

struct Item4 : SetHook<4> {
    int id = 0;
};
using Set4 = HookSet<lib::FourWordOrder, Item4>;
using Set3 = HookSet<lib::ThreeWordOrder, Item4>;

void setKey(Item& e, int32_t a, uint32_t b)
{
    e.key[0] = uint32_t(a);
    e.key[1] = b;
}

bool isDetached(const SetHook<2>& h)
{
    return h.node.parent == &h.node && h.node.greater == &h.node && h.node.lesser == &h.node && h.node.isNil == 1 &&
           h.node.colour == 0 && h.key[0] == 0xFFFFFFFFu && h.key[1] == 0 && h.owner == nullptr &&
           h.unlink == nullptr;
}

}  // namespace

TEST(HookSet, EqualKeysKeepTheirOrderOfInsertion)
{
    Set2 set;
    Item a, b, c;
    EXPECT_TRUE(isDetached(a));
    const uint32_t key[2] = {4, 4};
    set.insertWithKey(&a, key);
    set.insertWithKey(&b, key);
    set.insertWithKey(&c, key);
    EXPECT_EQ(set.find(key), &a);
    Set2::Iterator next = set.erase(&a);
    EXPECT_EQ(next.entry, &b);
    EXPECT_TRUE(isDetached(a));
    EXPECT_EQ(set.find(key), &b);
    EXPECT_FALSE(set.eraseHasNext(&c));
    EXPECT_EQ(set.count(), 1u);
    EXPECT_TRUE(set.checkInvariants());
}

TEST(HookSet, KeyOrderSignedThenUnsigned)
{
    Set2 set;
    Item items[4];
    setKey(items[0], 0, 0xFFFFFFFFu);
    setKey(items[1], 0, 1);
    setKey(items[2], 0, 0);
    setKey(items[3], -1, 0);
    for (Item& i : items) EXPECT_TRUE(set.insertBool(&i));
    std::vector<Item*> order;
    for (Item* e = set.least(); e != nullptr; e = Set2::next(e)) order.push_back(e);
    EXPECT_EQ(order, (std::vector<Item*>{&items[3], &items[2], &items[1], &items[0]}));
    const uint32_t probe[2] = {0, 2};
    EXPECT_EQ(set.lowerBound(probe), &items[0]);
    EXPECT_EQ(set.find(probe), nullptr);
    const uint32_t past[2] = {1, 0};
    EXPECT_EQ(set.lowerBound(past), nullptr);
}

TEST(HookSet, ThreeWordOrderIgnoresTheFourthWord)
{
    Item4 a;
    a.key[0] = 1;
    a.key[1] = 2;
    a.key[2] = 3;
    a.key[3] = 0;
    Set3 partial;
    partial.insert(&a);
    const uint32_t probe[4] = {1, 2, 3, 9};
    EXPECT_EQ(partial.find(probe), &a);
    Set4 full;
    full.insert(&a);  // moves it
    EXPECT_EQ(partial.count(), 0u);
    EXPECT_EQ(full.find(probe), nullptr);
    EXPECT_EQ(a.owner, &full);
}

TEST(HookSet, ReKeyingMovesAndKeepsTheCount)
{
    Set2 set;
    Item a, b;
    const uint32_t k1[2] = {1, 1}, k2[2] = {2, 2}, k3[2] = {3, 3};
    set.insertWithKey(&a, k1);
    set.insertWithKey(&b, k2);
    set.insertWithKey(&a, k3);
    EXPECT_EQ(set.count(), 2u);
    EXPECT_EQ(set.find(k1), nullptr);
    EXPECT_EQ(set.find(k3), &a);
    EXPECT_EQ(set.greatest(), &a);
    EXPECT_TRUE(set.checkInvariants());

    Set2 other;
    other.insert(&b);  // detached from the first set
    EXPECT_EQ(set.count(), 1u);
    EXPECT_EQ(set.erase(&b).entry, nullptr);  // not held here: nothing changes
    EXPECT_EQ(other.count(), 1u);
}

namespace {
int gRemovals = 0;
SetHook<2>::Unlink gKindRemove = nullptr;
int countingRemove(void* owner, SetHook<2>* hook)
{
    ++gRemovals;
    return gKindRemove(owner, hook);
}
}  // namespace

TEST(HookSet, ClearCallsTheRemovalRoutineForEachEntry)
{
    Set2 set;
    std::vector<Item> items(7);
    for (size_t i = 0; i < items.size(); ++i) {
        setKey(items[i], int32_t(i % 3), uint32_t(i));
        set.insert(&items[i]);
        gKindRemove = items[i].unlink;
        items[i].unlink = countingRemove;
    }
    gRemovals = 0;
    set.clear();
    EXPECT_EQ(gRemovals, 7);
    EXPECT_EQ(set.count(), 0u);
    for (Item& i : items) EXPECT_TRUE(isDetached(i));
    EXPECT_TRUE(set.checkInvariants());
}

TEST(HookSet, SetsCanBeHeldBySetsAndEntriesLeaveWhenDestroyed)
{
    using Inner = HookSet<TwoWordOrder, Item>;
    HookSet<TwoWordOrder, Inner> outer;
    Item x;
    {
        Inner inner;
        inner.key[0] = 5;
        inner.insert(&x);
        outer.insert(&inner);
        EXPECT_EQ(outer.count(), 1u);
        EXPECT_EQ(inner.count(), 1u);
        {
            Item y;
            inner.insert(&y);
            EXPECT_EQ(inner.count(), 2u);
        }
        EXPECT_EQ(inner.count(), 1u);
        EXPECT_TRUE(inner.checkInvariants());
    }
    EXPECT_EQ(outer.count(), 0u);
    EXPECT_TRUE(isDetached(x));
}

TEST(HookSet, RandomOperationsMatchAMultimap)
{
    std::mt19937 rng(2024);
    const int kItems = 2000;
    std::vector<Item> items(kItems);
    for (int i = 0; i < kItems; ++i) items[i].id = i;
    Set2 set;
    using Key = std::pair<int32_t, uint32_t>;
    std::multimap<Key, int> model;
    auto modelErase = [&](Item& e) {
        Key k{int32_t(e.key[0]), e.key[1]};
        for (auto it = model.lower_bound(k); it != model.end() && it->first == k; ++it) {
            if (it->second == e.id) {
                model.erase(it);
                return;
            }
        }
    };
    for (int step = 0; step < 100000; ++step) {
        Item& e = items[rng() % kItems];
        uint32_t k[2] = {uint32_t(int32_t(rng() % 64) - 32), uint32_t(rng() % 4)};
        switch (rng() % 3) {
        case 0:  // insert or re-key
            if (e.owner == &set) modelErase(e);
            set.insertWithKey(&e, k);
            model.emplace(Key{int32_t(k[0]), k[1]}, e.id);
            break;
        case 1:
            if (e.owner == &set) modelErase(e);
            set.erase(&e);
            break;
        default: {
            Item* found = set.find(k);
            auto it = model.lower_bound(Key{int32_t(k[0]), k[1]});
            bool modelHas = it != model.end() && it->first == Key{int32_t(k[0]), k[1]};
            ASSERT_EQ(found != nullptr, modelHas);
            if (found) {
                // The first inserted among equals: the model keeps insertion order too.
                ASSERT_EQ(found->id, it->second);
            }
        }
        }
        if (step % 5000 == 0) {
            ASSERT_TRUE(set.checkInvariants()) << step;
        }
    }
    ASSERT_TRUE(set.checkInvariants());
    ASSERT_EQ(set.count(), model.size());
    auto it = model.begin();
    for (Item* e = set.least(); e != nullptr; e = Set2::next(e), ++it) {
        ASSERT_EQ(e->id, it->second);
    }
    set.clear();
}
