// The clock of a playing motion: steps on the 1/30720 s grid, loops and
// holds, wraps, the end snap and refused steps.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "animation/MotionClock.h"

using Animation::Motion::MotionClock;

namespace {

MotionClock running(float time, float rate, float length, bool loop = true)
{
    MotionClock c;
    c.init(time, rate, length);
    c.advance(0.0f, 1.0f, -1.0f, loop);  // the start step moves nothing
    return c;
}

// A non-looping clock stepped by s: held at the end with the rate dropped.
void expectHeldAtEnd(MotionClock& c, float s)
{
    ASSERT_TRUE(c.advance(s, 1.0f, -1.0f, false));
    EXPECT_EQ(c.time, c.length);
    EXPECT_EQ(c.rate, 0.0f);
    EXPECT_TRUE(c.flags & MotionClock::kFlagEnd);
}

TEST(MotionClockTest, StartStepMovesNothing)
{
    MotionClock c;
    c.init(0.3f, 1.0f, 1.0f);
    ASSERT_TRUE(c.advance(0.25f, 1.0f, -1.0f, true));
    EXPECT_EQ(c.time, 0.3f);
    EXPECT_EQ(c.step, 0.0f);
    EXPECT_EQ(c.direction, 1);
    EXPECT_EQ(c.flags & MotionClock::kFlagStartedPrev, MotionClock::kFlagStartedPrev);
    ASSERT_TRUE(c.advance(0.25f, 1.0f, -1.0f, true));
    EXPECT_FLOAT_EQ(c.time, 0.55f);
    EXPECT_FLOAT_EQ(c.previousTime, 0.3f);
}

TEST(MotionClockTest, LoopWrapsOnceAndIsAtEndForThatStepOnly)
{
    MotionClock c = running(0.8f, 1.0f, 1.0f);
    ASSERT_TRUE(c.advance(0.4f, 1.0f, -1.0f, true));
    EXPECT_NEAR(c.time, 0.2f, 1e-6f);
    EXPECT_EQ(c.wrapsThisStep, 1);
    EXPECT_EQ(c.totalWraps, 1);
    EXPECT_TRUE(c.isAtEnd());
    EXPECT_TRUE(c.flags & MotionClock::kFlagEnd);
    ASSERT_TRUE(c.advance(0.1f, 1.0f, -1.0f, true));
    EXPECT_EQ(c.wrapsThisStep, 0);
    EXPECT_FALSE(c.flags & MotionClock::kFlagEnd);
}

TEST(MotionClockTest, BackwardsLoopCountsNegativeWraps)
{
    MotionClock c = running(0.2f, -1.0f, 1.0f);
    ASSERT_TRUE(c.advance(0.4f, 1.0f, -1.0f, true));
    EXPECT_NEAR(c.time, 0.8f, 1e-6f);
    EXPECT_EQ(c.wrapsThisStep, -1);
    EXPECT_EQ(c.direction, -1);
}

TEST(MotionClockTest, StepsLandOnTheGridAndSnapAtTheEnd)
{
    MotionClock c = running(0.0f, 1.0f, 1.0f);
    for (int i = 0; i < 7; ++i) {
        ASSERT_TRUE(c.advance(0.0123f, 1.0f, -1.0f, true));
        const double ticks = double(c.time) * 30720.0;
        EXPECT_NEAR(ticks, std::round(ticks), 1e-2) << c.time;
    }
    // A forward step landing within 0.001 s of the end wraps to 0.
    MotionClock d = running(0.9f, 1.0f, 1.0f);
    ASSERT_TRUE(d.advance(0.0995f, 1.0f, -1.0f, true));
    EXPECT_EQ(d.time, 0.0f);
    EXPECT_EQ(d.wrapsThisStep, 1);
    // Without looping the same step holds at the end and the rate drops.
    MotionClock e = running(0.9f, 1.0f, 1.0f, false);
    expectHeldAtEnd(e, 0.0995f);
}

TEST(MotionClockTest, NonLoopingHoldsTheLastPose)
{
    MotionClock c = running(0.0f, 1.0f, 1.0f, false);
    expectHeldAtEnd(c, 5.0f);
    ASSERT_TRUE(c.advance(0.5f, 1.0f, -1.0f, false));
    EXPECT_EQ(c.time, 1.0f);
    EXPECT_TRUE(c.flags & MotionClock::kFlagEnd) << "the end stays reached while the rate is 0";
}

TEST(MotionClockTest, NaturalStartDependsOnTheRate)
{
    const struct {
        float rate, expected;
    } cases[] = {{1.0f, 0.0f}, {0.0f, 0.0f}, {-1.0f, 2.0f}, {std::numeric_limits<float>::quiet_NaN(), 2.0f}};
    for (const auto& c : cases) {
        MotionClock k;
        k.init(-1.0f, c.rate, 2.0f);
        EXPECT_EQ(k.time, c.expected) << c.rate;
    }
}

TEST(MotionClockTest, SyncLengthStretchesTheStep)
{
    MotionClock c = running(0.0f, 1.0f, 1.0f);
    ASSERT_TRUE(c.advance(0.5f, 1.0f, 2.0f, true));  // the motion lasts 2 s
    EXPECT_NEAR(c.time, 0.25f, 1e-6f);
    ASSERT_TRUE(c.advance(0.5f, 0.5f, -1.0f, true));  // speed factor
    EXPECT_NEAR(c.time, 0.5f, 1e-6f);
}

TEST(MotionClockTest, RefusedAndHugeSteps)
{
    MotionClock c = running(0.5f, 1.0f, 1.0f);
    EXPECT_FALSE(c.advance(std::numeric_limits<float>::infinity(), 1.0f, -1.0f, true));
    EXPECT_FALSE(c.advance(std::numeric_limits<float>::quiet_NaN(), 1.0f, -1.0f, true));
    EXPECT_EQ(c.time, 0.5f);
    // A huge finite step is counted by division, not one length at a time.
    ASSERT_TRUE(c.advance(1.0e7f, 1.0f, -1.0f, true));
    EXPECT_GE(c.time, 0.0f);
    EXPECT_LE(c.time, 1.0f);
    EXPECT_NEAR(double(c.wrapsThisStep), 1.0e7, 2.0);
    MotionClock zero;
    zero.init(0.0f, 1.0f, 0.0f);
    EXPECT_FALSE(zero.advance(0.1f, 1.0f, -1.0f, true)) << "a motion of one frame does not play";
}

}  // namespace
