#include "lib/archive/TypeId.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>
#include <vector>

namespace {

struct TypeA {};
struct TypeB {};
template <int N>
struct Many {};

TEST(TypeId, ScalarIdsAreFixed)
{
    EXPECT_EQ(lib::getTypeId<bool>(), 1u);
    EXPECT_EQ(lib::getTypeId<char>(), 2u);
    EXPECT_EQ(lib::getTypeId<signed char>(), 3u);
    EXPECT_EQ(lib::getTypeId<unsigned char>(), 4u);
    EXPECT_EQ(lib::getTypeId<short>(), 5u);
    EXPECT_EQ(lib::getTypeId<unsigned short>(), 6u);
    EXPECT_EQ(lib::getTypeId<int>(), 7u);
    EXPECT_EQ(lib::getTypeId<unsigned int>(), 8u);
    EXPECT_EQ(lib::getTypeId<long long>(), 9u);
    EXPECT_EQ(lib::getTypeId<unsigned long long>(), 10u);
    EXPECT_EQ(lib::getTypeId<float>(), 11u);
    EXPECT_EQ(lib::getTypeId<double>(), 12u);
    EXPECT_EQ(lib::getTypeId<const int>(), 7u);
}

TEST(TypeId, CounterIdsAreStableAndDistinct)
{
    const uint32_t a = lib::getTypeId<TypeA>();
    const uint32_t b = lib::getTypeId<TypeB>();
    EXPECT_GE(a, lib::kFirstCounterTypeId);
    EXPECT_GE(b, lib::kFirstCounterTypeId);
    EXPECT_NE(a, b);
    EXPECT_EQ(lib::getTypeId<TypeA>(), a);
    EXPECT_EQ(lib::getTypeId<const TypeA>(), a);
    EXPECT_LT(lib::getTypeId<TypeB>(), lib::typeIdCounter().peek());
}

TEST(TypeId, FreshCounterStartsAtThirteen)
{
    lib::TypeIdCounter counter;
    EXPECT_EQ(counter.next(), 13u);
    EXPECT_EQ(counter.next(), 14u);
    EXPECT_EQ(counter.peek(), 15u);
}

template <int... N>
std::vector<uint32_t> idsOf(std::integer_sequence<int, N...>)
{
    return {lib::getTypeId<Many<N>>()...};
}

TEST(TypeId, FirstRequestsFromManyThreadsNeverShareAnId)
{
    // Eight threads ask for the ids of the same 64 fresh types at once; each
    // type must get one id, and no two types the same.
    constexpr int kThreads = 8;
    std::vector<std::vector<uint32_t>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&seen, t] { seen[t] = idsOf(std::make_integer_sequence<int, 64>{}); });
    for (std::thread& th : threads) th.join();
    for (int t = 1; t < kThreads; ++t) EXPECT_EQ(seen[t], seen[0]);
    const std::set<uint32_t> distinct(seen[0].begin(), seen[0].end());
    EXPECT_EQ(distinct.size(), seen[0].size());
}

}  // namespace
