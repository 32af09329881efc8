#include "system/timer/Timer.h"

#include <gtest/gtest.h>

TEST(Timer, SecondInitializeFailsAndKeepsTheStart)
{
    Hw::Timer::terminate();  // nothing when not started
    ASSERT_TRUE(Hw::Timer::initialize());
    int64_t before = Hw::Timer::getElapsedTicks();
    EXPECT_FALSE(Hw::Timer::initialize());
    EXPECT_GE(Hw::Timer::getElapsedTicks(), before);  // not restarted
    Hw::Timer::terminate();
    EXPECT_FALSE(Hw::Timer::isInitialized());
}

TEST(Timer, TickConversionIsExact)
{
    const int64_t f = static_cast<int64_t>(Hw::Timer::getFrequency());
    EXPECT_EQ(Hw::Timer::ticksToMs(5, 5), 0.0f);
    EXPECT_EQ(Hw::Timer::ticksToMs(0, f), 1000.0f);
    // Far into a long run the difference keeps full precision.
    const int64_t tenDays = f * 86400 * 10;
    EXPECT_EQ(Hw::Timer::ticksToMs(tenDays, tenDays + f / 1000), 1.0f);
}

TEST(Timer, LocalTimeIsPlausible)
{
    Hw::LocalTime t{};
    Hw::getLocalTime(&t);
    EXPECT_GE(t.year, 2020);
    EXPECT_GE(t.month, 1);
    EXPECT_LE(t.month, 12);
    EXPECT_LE(t.dayOfWeek, 6);
    EXPECT_LT(t.milliseconds, 1000);
}
