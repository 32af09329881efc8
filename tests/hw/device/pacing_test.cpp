// Frame pacing on a fake clock: thirds of a millisecond, whole-millisecond
// sleeps for the remaining time, polling below one millisecond.
#include "hw/device/Device.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

uint64_t gNow = 0;      // thirds of a millisecond
uint64_t gPollStep = 0;  // what each clock read costs
std::vector<uint32_t> gSleeps;
uint32_t gReads = 0;

uint64_t fakeClock()
{
    ++gReads;
    uint64_t now = gNow;
    gNow += gPollStep;
    return now;
}

void fakeSleep(uint32_t ms)
{
    gSleeps.push_back(ms);
    gNow += uint64_t(ms) * 3;
}

class PacingTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        Hw::setPacingClock(nullptr, nullptr);
        Hw::setFrameRateMode(0);
    }
    // Starts the pacing at `start`, lets a frame take `frame` thirds, then
    // presents and waits; returns the mark the wait left (the clock at its end).
    uint64_t paceFrame(uint64_t start, uint64_t frame)
    {
        gNow = start;
        gPollStep = 0;
        Hw::setFramePacingEnabled(true);
        Hw::setPacingClock(&fakeClock, &fakeSleep);
        gSleeps.clear();
        gReads = 0;
        gNow += frame;
        gPollStep = 1;
        Hw::presentAndWait();  // no device: the present fails, the pacing runs
        gPollStep = 0;
        return gNow - 1;
    }
};

}  // namespace

TEST_F(PacingTest, TargetsInThirdsOfAMillisecond)
{
    Hw::setFrameRateMode(0);
    EXPECT_EQ(Hw::getPacingTarget(), 50u);
    Hw::setFrameRateMode(1);
    EXPECT_EQ(Hw::getPacingTarget(), 100u);
    EXPECT_EQ(Hw::getFrameRateMode(), 1u);
    Hw::setFrameRateMode(2);
    EXPECT_EQ(Hw::getPacingTarget(), 50u);
}

TEST_F(PacingTest, ATenMillisecondFrameSleepsSixThenPollsToTheTarget)
{
    const uint64_t hour = 3ull * 1000 * 3600;
    struct Case {
        uint64_t start;
        uint32_t mode;
        uint64_t frame;
        std::vector<uint32_t> sleeps;
        uint64_t end;  // thirds after the start
    };
    const Case cases[] = {
        {0, 0, 30, {6}, 50},
        {100 * hour, 0, 30, {6}, 50},           // after 100 hours of uptime
        {24 * 400 * hour, 0, 30, {6}, 50},      // past 2^32 thirds
        {100 * hour, 1, 30, {23}, 100},         // 30 frames a second
        {100 * hour, 0, 49, {}, 50},            // below a millisecond left: polls only
        {100 * hour, 0, 80, {}, 80},            // late: no wait, the mark is now
    };
    for (const Case& c : cases) {
        Hw::setFrameRateMode(c.mode);
        uint64_t end = paceFrame(c.start, c.frame);
        EXPECT_EQ(gSleeps, c.sleeps) << c.start << " " << c.frame;
        EXPECT_EQ(end - c.start, c.end) << c.start << " " << c.frame;
        // The next frame measures from the mark the wait left.
        gSleeps.clear();
        gNow = end + 30;
        gPollStep = 1;
        Hw::presentAndWait();
        gPollStep = 0;
        EXPECT_EQ(gNow - 1 - end, Hw::getPacingTarget()) << c.start;
    }
}

TEST_F(PacingTest, SwitchedOffItDoesNotWait)
{
    Hw::setPacingClock(&fakeClock, &fakeSleep);
    Hw::setFramePacingEnabled(false);
    gSleeps.clear();
    gReads = 0;
    Hw::presentAndWait();
    EXPECT_TRUE(gSleeps.empty());
    EXPECT_EQ(gReads, 0u);
    Hw::setFramePacingEnabled(true);
}
