#include <gtest/gtest.h>

#include <vector>

#include "lib/message/MessageMap.h"

using lib::MessageCursor;
using lib::MessageEntry;
using lib::MessageMap;

namespace {

struct Entry : MessageEntry {
    explicit Entry(uint32_t a = 0, uint32_t b = 0, uint32_t c = 0, uint32_t d = 0)
    {
        key[0] = a;
        key[1] = b;
        key[2] = c;
        key[3] = d;
    }
};

struct Handler : lib::MessageHandler {
    uint32_t answer = 0;
    std::vector<uint32_t> seen;
    uint32_t handle(const uint32_t* key, uint32_t a, uint32_t b, uint32_t c) override
    {
        seen = {key[0], key[1], a, b, c};
        return answer;
    }
};

}  // namespace

TEST(MessageRegistry, FullAndPartialSets)
{
    MessageMap map;
    lib::MessageRegistry& r = *map.registry();
    Entry partial(1, 2, 3, 0), full(1, 2, 3, 9), other;
    r.add(&partial);
    const uint32_t k9[4] = {1, 2, 3, 9};
    const uint32_t k7[4] = {1, 2, 3, 7};
    EXPECT_EQ(r.find(k9), &partial);  // no full match: the partial one
    EXPECT_TRUE(r.contains(k7));
    r.add(&full);
    EXPECT_EQ(r.find(k9), &full);
    EXPECT_EQ(r.find(k7), &partial);
    EXPECT_EQ(r.full().count(), 1u);
    EXPECT_EQ(r.partial().count(), 1u);
    EXPECT_TRUE(r.holds(&full));
    EXPECT_FALSE(r.holds(&other));
    const uint32_t k5[4] = {5, 0, 0, 1};
    r.addWithKey(&other, k5);
    EXPECT_EQ(r.find(k5), &other);
    r.remove(&partial);
    EXPECT_FALSE(r.holds(&partial));
    EXPECT_EQ(r.find(k7), nullptr);
    r.clear();
    EXPECT_EQ(r.full().count(), 0u);
    EXPECT_FALSE(r.holds(&full));
}

TEST(MessageMap, DispatchCallsTheHandlerOfTheKey)
{
    MessageMap map;
    Handler h1, h2;
    h1.answer = 11;
    h2.answer = 22;
    const uint32_t k1[2] = {3, 1}, k2[2] = {3, 2}, k0[2] = {3, 0}, k4[2] = {4, 0};
    map.addHandler(&h1, k1);
    map.addHandler(&h2, k2);
    EXPECT_EQ(map.dispatch(k2, 7, 8, 9), 22u);
    EXPECT_EQ(h2.seen, (std::vector<uint32_t>{3, 2, 7, 8, 9}));
    EXPECT_EQ(map.dispatch(k1, 0, 0, 0), 11u);
    // No handler with the key: nothing is called and the answer is 0.
    h1.seen.clear();
    h2.seen.clear();
    EXPECT_EQ(map.dispatch(k0, 1, 1, 1), 0u);
    EXPECT_EQ(map.dispatch(k4, 1, 1, 1), 0u);
    EXPECT_TRUE(h1.seen.empty());
    EXPECT_TRUE(h2.seen.empty());
    EXPECT_EQ(map.dispatchTable()->count(), 2u);
}

TEST(MessageMap, CursorsMoveToThePreviousEntryOfTheSameKey)
{
    MessageMap map;
    Entry a(1, 0, 0, 1), b(1, 0, 0, 1), c(2, 0, 0, 1), d(1, 0, 0, 0);
    map.addEntry(&d);
    map.addEntry(&a);
    map.addEntry(&b);
    map.addEntry(&c);
    MessageCursor onB, onC, onD, elsewhere;
    map.addCursor(&onB);
    map.addCursor(&onC);
    map.addCursor(&onD);
    map.addCursor(&elsewhere);
    MessageMap::place(&onB, &b);
    MessageMap::place(&onC, &c);
    MessageMap::place(&onD, &d);
    MessageMap::place(&elsewhere, &a);

    map.removeEntry(&b);
    EXPECT_EQ(onB.node, &a);  // the previous entry has the same key
    map.removeEntry(&c);
    EXPECT_EQ(onC.node, nullptr);  // the previous entry (a) has another key
    // Erasing through the set goes the same way.
    map.entries().erase(&a);
    EXPECT_EQ(onB.node, nullptr);
    EXPECT_EQ(elsewhere.node, nullptr);
    EXPECT_EQ(onD.node, &d);
    EXPECT_FALSE(b.isHeld());
    EXPECT_EQ(map.entries().count(), 1u);
    map.removeCursor(&onD);
    map.removeEntry(&d);
    EXPECT_EQ(onD.node, &d);  // no longer repaired
    map.removeCursor(&onB);
    map.removeCursor(&onC);
    map.removeCursor(&elsewhere);
}

TEST(MessageMap, DestructionDetachesEverything)
{
    Entry e(1, 1, 1, 1), r(2, 2, 2, 2), p(3, 3, 3, 0);
    Handler h;
    MessageCursor cursor;
    {
        MessageMap map;
        map.addEntry(&e);
        map.registry()->add(&r);
        map.registry()->add(&p);
        const uint32_t k[2] = {1, 1};
        map.addHandler(&h, k);
        map.addCursor(&cursor);
        MessageMap::place(&cursor, &e);
    }
    EXPECT_FALSE(e.isHeld());
    EXPECT_FALSE(r.isHeld());
    EXPECT_FALSE(p.isHeld());
    EXPECT_FALSE(h.isHeld());
    EXPECT_EQ(cursor.node, nullptr);
    EXPECT_EQ(e.key[0], 0xFFFFFFFFu);
}

TEST(MessageMap, InstanceIsOneMap)
{
    EXPECT_EQ(&MessageMap::instance(), &MessageMap::instance());
}
