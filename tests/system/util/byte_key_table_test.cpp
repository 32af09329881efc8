#include "system/util/ByteKeyTable10.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> keys(const ByteKeyTable10& t)
{
    std::vector<int> k;
    for (const auto& e : t) k.push_back(e.key);
    return k;
}

}  // namespace

TEST(ByteKeyTable10, FindOrInsertNeverDuplicatesAndRefusesWhenFull)
{
    ByteKeyTable10 t;
    EXPECT_EQ(t.size(), 0);
    EXPECT_EQ(t.capacity(), 10);
    for (int k = 0; k < 10; ++k) {
        auto* e = t.findOrInsert(static_cast<uint8_t>(k * 3));
        ASSERT_NE(e, nullptr);
        e->first = k;
    }
    EXPECT_FALSE(t.hasRoom());
    EXPECT_EQ(t.findOrInsert(200), nullptr);
    auto* existing = t.findOrInsert(9);
    ASSERT_NE(existing, nullptr);
    EXPECT_EQ(existing->first, 3u);
    EXPECT_EQ(t.size(), 10);
    EXPECT_EQ(t.insertKey(1), nullptr);
    EXPECT_EQ(t.pushBack(ByteKeyTable10::Entry{1, 2, 3}), nullptr);
}

TEST(ByteKeyTable10, EraseKeepsTheOrderOfTheOthers)
{
    ByteKeyTable10 t;
    const uint8_t in[] = {1, 2, 7, 3, 4, 7, 5};
    for (uint8_t k : in) ASSERT_NE(t.insertKey(k), nullptr);
    auto* newEnd = t.eraseKey(7);
    EXPECT_EQ(newEnd, t.end());
    EXPECT_EQ(keys(t), (std::vector<int>{1, 2, 3, 4, 5}));
    auto* pos = t.begin() + 1;
    EXPECT_EQ(t.erase(pos), pos);
    EXPECT_EQ(keys(t), (std::vector<int>{1, 3, 4, 5}));
    EXPECT_EQ(t.erase(t.end()), t.end());  // not an entry in use: nothing happens
    EXPECT_EQ(t.size(), 4);
    t.clear();
    EXPECT_EQ(t.size(), 0);
}

TEST(ByteKeyTable10, FindFromAndSetValues)
{
    ByteKeyTable10 t;
    for (uint8_t k : {5, 6, 5, 8}) t.insertKey(k);
    EXPECT_EQ(t.find(5), t.begin());
    EXPECT_EQ(t.findFrom(t.begin() + 1, 5), t.begin() + 2);
    EXPECT_EQ(t.findFrom(t.begin() + 3, 5), t.end());
    EXPECT_EQ(t.find(42), t.end());

    EXPECT_EQ(t.setValues(6, 10, 20), 1);
    EXPECT_EQ(t.at(1).first, 10u);
    EXPECT_EQ(t.at(1).second, 20u);
    for (uint8_t k = 100; t.hasRoom(); ++k) t.insertKey(k);
    ByteKeyTable10 before = t;
    EXPECT_EQ(t.setValues(250, 1, 1), 0);
    EXPECT_EQ(keys(t), keys(before));
    EXPECT_EQ(t.setValues(8, 7, 9), 1);
    EXPECT_EQ(t.find(8)->second, 9u);

    ByteKeyTable10::Entry e{1, 0, 0};
    e = std::pair<uint32_t, uint32_t>{4, 5};
    EXPECT_EQ(e, (ByteKeyTable10::Entry{1, 4, 5}));
}
