#include "system/thread/Futex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace {

// One wait of a waiter's life and the spin the budget gives for the next.
struct Step {
    uint64_t waited;
    uint32_t nextSpin;
};

TEST(SpinBudget, LearnsFromItsWaitsWithinFloorAndCeiling)
{
    constexpr uint32_t kFloor = 10'000, kCeiling = 100'000;
    const std::vector<Step> steps = {
        {1'000, 10'000},     // short waits keep the floor
        {30'000, 60'000},    // a wait the spin missed: cover twice it
        {2'000, 52'500},     // short again: decays by an eighth
        {80'000, 100'000},   // never past the ceiling
        {500'000, 50'000},   // past the ceiling: halves
        {900'000, 25'000},
        {900'000, 12'500},
        {900'000, 10'000},   // never below the floor
    };
    Hw::SpinBudget budget;
    EXPECT_EQ(budget.next(kFloor, kCeiling, 0), kFloor);
    for (size_t i = 0; i < steps.size(); ++i) {
        budget.learn(steps[i].waited, kFloor, kCeiling);
        EXPECT_EQ(budget.next(kFloor, kCeiling, 0), steps[i].nextSpin) << "step " << i;
    }
}

TEST(SpinBudget, AfterLosingItsProcessorItSpinsOnlyTheFloorForAWhile)
{
    constexpr uint32_t kFloor = 10'000, kCeiling = 100'000;
    constexpr uint64_t kNow = 5'000'000'000;
    Hw::SpinBudget budget;
    budget.learn(50'000, kFloor, kCeiling);
    ASSERT_EQ(budget.next(kFloor, kCeiling, kNow), kCeiling);
    budget.contended(kFloor, kNow);
    EXPECT_EQ(budget.next(kFloor, kCeiling, kNow), kFloor);
    // Waits that would grow it do not while the hold lasts...
    budget.learn(50'000, kFloor, kCeiling);
    EXPECT_EQ(budget.next(kFloor, kCeiling, kNow + Hw::SpinBudget::kContendedHoldNs - 1), kFloor);
    // ...and count once it is over.
    EXPECT_EQ(budget.next(kFloor, kCeiling, kNow + Hw::SpinBudget::kContendedHoldNs), kCeiling);
}

TEST(SpinBudget, FloorZeroTurnsSpinningOffAndACeilingBelowTheFloorIsTheFloor)
{
    Hw::SpinBudget budget;
    budget.learn(50'000, 10'000, 100'000);
    EXPECT_EQ(budget.next(0, 100'000, 0), 0u);
    EXPECT_EQ(budget.next(10'000, 1'000, 0), 10'000u);
    budget.learn(5'000, 10'000, 1'000);
    EXPECT_EQ(budget.ns, 10'000u);
}

TEST(LingerFor, ReportsReadyTimeOutAndNoSpin)
{
    std::atomic<int> looks{0};
    EXPECT_EQ(Hw::lingerFor(4'000'000'000u, 4'000'000'000u, [&] { return ++looks >= 100; }), 1);
    EXPECT_GE(looks.load(), 100);
    looks = 0;
    EXPECT_EQ(Hw::lingerFor(0, 1'000'000'000, [&] { return ++looks > 5; }), 0);
    EXPECT_EQ(looks.load(), 1);  // one look, no spin
    EXPECT_EQ(Hw::lingerFor(20'000, 1'000'000'000, [] { return false; }), 0);
}

}  // namespace
