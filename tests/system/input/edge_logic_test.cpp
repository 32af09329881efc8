#include "system/input/InputRecords.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Runs a pad record through `frames` frames of the given bits and returns
// the frames (counted from the first) whose repeat word had `bit`.
std::vector<int> repeatFrames(const std::vector<uint32_t>& bits, uint32_t bit, uint32_t delay, uint32_t interval)
{
    Hw::PadRecord record;
    std::vector<int> frames;
    for (size_t i = 0; i < bits.size(); ++i) {
        Hw::updateEdges(record, bits[i], delay, interval);
        if (record.repeat & bit) frames.push_back(static_cast<int>(i));
    }
    return frames;
}

}  // namespace

TEST(EdgeLogic, PressedAndReleasedComeFromTheChange)
{
    struct Case {
        uint32_t previous, current, pressed, released;
    };
    const Case cases[] = {
        {0x0, 0x1, 0x1, 0x0},
        {0x1, 0x1, 0x0, 0x0},
        {0x1, 0x0, 0x0, 0x1},
        {0x3, 0x6, 0x4, 0x1},
        {0xF0000000, 0x0F000000, 0x0F000000, 0xF0000000},
    };
    for (const Case& c : cases) {
        Hw::PadRecord record;
        Hw::updateEdges(record, c.previous, 10, 3);
        Hw::updateEdges(record, c.current, 10, 3);
        EXPECT_EQ(record.buttons, c.current);
        EXPECT_EQ(record.pressed, c.pressed) << std::hex << c.previous << " -> " << c.current;
        EXPECT_EQ(record.released, c.released) << std::hex << c.previous << " -> " << c.current;
        // A fresh press repeats at once.
        EXPECT_EQ(record.repeat, c.pressed);
    }
}

TEST(EdgeLogic, HeldButtonRepeatsAfterTheDelayThenEveryInterval)
{
    // Frame 0 presses; the button is then held for 40 frames.
    std::vector<uint32_t> bits(41, 0x10);
    EXPECT_EQ(repeatFrames(bits, 0x10, 20, 6), (std::vector<int>{0, 20, 26, 32, 38}));
    EXPECT_EQ(repeatFrames(bits, 0x10, 10, 3), (std::vector<int>{0, 10, 13, 16, 19, 22, 25, 28, 31, 34, 37, 40}));
}

TEST(EdgeLogic, AnyChangeRestartsTheCount)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> bits;
        std::vector<int> repeats;  // frames with bit 0x10 repeating
    };
    std::vector<uint32_t> releasedAgain(30, 0x10);
    releasedAgain[15] = 0;  // released at 15, pressed again at 16
    std::vector<uint32_t> otherButton(30, 0x10);
    for (size_t i = 15; i < otherButton.size(); ++i) otherButton[i] = 0x30;  // another button joins at 15
    const Case cases[] = {
        {"release and press again", releasedAgain, {0, 10, 13, 16, 26, 29}},
        {"another button joins", otherButton, {0, 10, 13, 25, 28}},
    };
    for (const Case& c : cases) EXPECT_EQ(repeatFrames(c.bits, 0x10, 10, 3), c.repeats) << c.name;
}

TEST(EdgeLogic, WorksAcrossTheWordsOfABitArray)
{
    uint32_t previous[2] = {0, 0x1};
    uint32_t current[2] = {0x80000000, 0};
    uint32_t pressed[2], released[2], repeat[2];
    uint32_t hold = 7;
    Hw::updateEdges(current, previous, pressed, released, repeat, 2, hold, 10, 3);
    EXPECT_EQ(pressed[0], 0x80000000u);
    EXPECT_EQ(pressed[1], 0u);
    EXPECT_EQ(released[0], 0u);
    EXPECT_EQ(released[1], 0x1u);
    EXPECT_EQ(hold, 0u);
}

TEST(EdgeLogic, BitsAreNumberedFromTheMostSignificantBit)
{
    uint32_t words[6] = {};
    Hw::setBitMsb(words, 6, 0);
    Hw::setBitMsb(words, 6, 173);
    Hw::setBitMsb(words, 6, 192);  // beyond the array: ignored
    EXPECT_EQ(words[0], 0x80000000u);
    EXPECT_EQ(words[5], 0x80000000u >> (173 % 32));
    EXPECT_TRUE(Hw::testBitMsb(words, 6, 173));
    EXPECT_FALSE(Hw::testBitMsb(words, 6, 172));
    EXPECT_FALSE(Hw::testBitMsb(words, 6, 500));
}
