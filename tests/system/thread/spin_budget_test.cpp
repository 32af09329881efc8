#include "system/thread/Futex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace {

// One step of a waiter's life: a wait that took `waited` ns (or a spin cut
// short by pre-emption), then the spin the budget gives for the next wait.
struct Step {
    enum Kind { kWaited, kPreempted } kind;
    uint64_t waited;
    uint32_t nextSpin;
};

TEST(SpinBudget, LearnsFromItsWaitsWithinFloorAndCeiling)
{
    constexpr uint32_t kFloor = 10'000, kCeiling = 100'000;
    const std::vector<Step> steps = {
        {Step::kWaited, 1'000, 10'000},     // short waits keep the floor
        {Step::kWaited, 30'000, 60'000},    // a wait the spin missed: cover twice it
        {Step::kWaited, 2'000, 52'500},     // short again: decays by an eighth
        {Step::kWaited, 80'000, 100'000},   // never past the ceiling
        {Step::kWaited, 500'000, 50'000},   // past the ceiling: halves
        {Step::kPreempted, 0, 25'000},      // taken off the processor: halves
        {Step::kWaited, 900'000, 12'500},
        {Step::kWaited, 900'000, 10'000},   // never below the floor
        {Step::kPreempted, 0, 10'000},
    };
    Hw::SpinBudget budget;
    EXPECT_EQ(budget.next(kFloor, kCeiling), kFloor);
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        if (s.kind == Step::kWaited) budget.learn(s.waited, kFloor, kCeiling);
        else budget.preempted(kFloor);
        EXPECT_EQ(budget.next(kFloor, kCeiling), s.nextSpin) << "step " << i;
    }
}

TEST(SpinBudget, FloorZeroTurnsSpinningOffAndACeilingBelowTheFloorIsTheFloor)
{
    Hw::SpinBudget budget;
    budget.learn(50'000, 10'000, 100'000);
    EXPECT_EQ(budget.next(0, 100'000), 0u);
    EXPECT_EQ(budget.next(10'000, 1'000), 10'000u);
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
