#include "input_fakes.h"

#include <cmath>

using inputtest::InputFixture;
namespace PadBit = Hw::PadBit;
namespace pb = platform::padbutton;

namespace {

class PadTest : public InputFixture {
protected:
    // Polls once and builds pad 0's record.
    Hw::PadRecord read(uint32_t logicalPad = 0)
    {
        Hw::Input::poll();
        Hw::Pad::update(record, logicalPad);
        return record;
    }
    Hw::PadRecord record;
};

platform::GamepadState sticks(int16_t lx, int16_t ly, int16_t rx = 0, int16_t ry = 0)
{
    platform::GamepadState s;
    s.thumbLX = lx;
    s.thumbLY = ly;
    s.thumbRX = rx;
    s.thumbRY = ry;
    return s;
}

}  // namespace

TEST_F(PadTest, ApplicationStickAndTriggerParametersAreSetAtStartUp)
{
    EXPECT_FLOAT_EQ(Hw::Pad::stickParameters(0).deadZone, 200.0f);
    EXPECT_FLOAT_EQ(Hw::Pad::stickParameters(1).threshold, 600.0f);
    EXPECT_FLOAT_EQ(Hw::Pad::stickParameters(2).deadZone, 50.0f);
    EXPECT_FLOAT_EQ(Hw::Pad::stickParameters(3).threshold, 100.0f);
    Hw::Pad::setStickParameters(10.0f, 1.0f, 5.0f, 5);  // entry 5 sets all four
    for (uint32_t e = 0; e < 4; ++e) EXPECT_FLOAT_EQ(Hw::Pad::stickParameters(e).scale, 10.0f);
}

TEST_F(PadTest, ThumbValuesScaleToPlusMinusScale)
{
    struct Case {
        int16_t thumb;
        float expected;
    };
    const Case cases[] = {{32767, 1000.0f}, {-32768, -1000.0f}, {16384, 1000.0f * 16384 / 32767},
                          {-16384, -500.0f}, {0, 0.0f}};
    for (const Case& c : cases) {
        pad(0, sticks(c.thumb, 0, 0, c.thumb));
        Hw::PadRecord r = read();
        EXPECT_FLOAT_EQ(r.leftX, c.expected) << c.thumb;
        EXPECT_FLOAT_EQ(r.rightY, c.expected) << c.thumb;
    }
    // Exact ends, not merely close.
    pad(0, sticks(-32768, 32767));
    Hw::PadRecord r = read();
    EXPECT_EQ(r.leftX, -1000.0f);
    EXPECT_EQ(r.leftY, 1000.0f);
}

TEST_F(PadTest, RadialDeadZoneKeepsItsBoundary)
{
    // Scale 32767 makes positive stick values equal the thumb values (exactly
    // so for multiples of 1024).
    Hw::Pad::setStickParameters(32767.0f, 5120.0f, 20000.0f, 0);
    struct Case {
        int16_t x, y;
        bool kept;
    };
    const Case cases[] = {
        {5120, 0, true},      // exactly at the dead zone
        {5119, 0, false},     // just inside
        {3072, 4096, true},   // length 5120
        {3072, 4095, false},  // length just under 5120
        {0, 6000, true},
    };
    for (const Case& c : cases) {
        pad(0, sticks(c.x, c.y));
        Hw::PadRecord r = read();
        if (c.kept) {
            EXPECT_EQ(r.leftX, static_cast<float>(c.x)) << c.x << "," << c.y;
            EXPECT_EQ(r.leftY, static_cast<float>(c.y)) << c.x << "," << c.y;
        } else {
            EXPECT_EQ(r.leftX, 0.0f) << c.x << "," << c.y;
            EXPECT_EQ(r.leftY, 0.0f) << c.x << "," << c.y;
        }
    }
}

TEST_F(PadTest, StickDirectionBitsUseInclusiveThresholdsWithYUp)
{
    Hw::Pad::setStickParameters(32767.0f, 100.0f, 16384.0f, 0);
    Hw::Pad::setStickParameters(32767.0f, 100.0f, 16384.0f, 1);
    struct Case {
        int16_t lx, ly, rx, ry;
        uint32_t bits;
    };
    const Case cases[] = {
        {0, 16384, 0, 0, PadBit::kLeftStickUp},  // exactly at the threshold
        {16383, 16383, 0, 0, 0},
        {0, -20000, 0, 0, PadBit::kLeftStickDown},
        {-20000, 0, 0, 0, PadBit::kLeftStickLeft},
        {16384, 0, 0, 0, PadBit::kLeftStickRight},
        {0, 0, 0, 30000, PadBit::kRightStickUp},
        {0, 0, -30000, -30000, PadBit::kRightStickLeft | PadBit::kRightStickDown},
        {0, 0, 20000, 0, PadBit::kRightStickRight},
    };
    for (const Case& c : cases) {
        pad(0, sticks(c.lx, c.ly, c.rx, c.ry));
        EXPECT_EQ(read().buttons, c.bits) << c.lx << "," << c.ly << "," << c.rx << "," << c.ry;
    }
}

TEST_F(PadTest, ButtonsBecomeEnginePadBits)
{
    struct Case {
        uint16_t buttons;
        uint32_t bits;
    };
    const Case cases[] = {
        {pb::kA, PadBit::kA},
        {pb::kB, PadBit::kB},
        {pb::kX, PadBit::kX},
        {pb::kY, PadBit::kY},
        {pb::kStart, PadBit::kStart},
        {pb::kBack, PadBit::kBack},
        {pb::kLeftShoulder, PadBit::kLeftShoulder},
        {pb::kRightShoulder, PadBit::kRightShoulder},
        {pb::kLeftThumb, PadBit::kLeftThumb},
        {pb::kRightThumb, PadBit::kRightThumb},
        {pb::kDpadUp, PadBit::kDpadUp | PadBit::kDirUp},
        {pb::kDpadRight, PadBit::kDpadRight | PadBit::kDirRight},
        // One digital direction: the first of up, down, left, right.
        {pb::kDpadDown | pb::kDpadLeft, PadBit::kDpadDown | PadBit::kDpadLeft | PadBit::kDirDown},
        {pb::kDpadLeft | pb::kDpadRight, PadBit::kDpadLeft | PadBit::kDpadRight | PadBit::kDirLeft},
        {pb::kDpadUp | pb::kDpadDown, PadBit::kDpadUp | PadBit::kDpadDown | PadBit::kDirUp},
    };
    for (const Case& c : cases) {
        platform::GamepadState s;
        s.buttons = c.buttons;
        pad(0, s);
        EXPECT_EQ(read().buttons, c.bits) << std::hex << c.buttons;
    }
}

TEST_F(PadTest, TriggersScaleWithTheirDeadZoneAndThreshold)
{
    struct Case {
        uint8_t left, right;
        float leftValue;
        uint32_t bits;
    };
    const Case cases[] = {
        {255, 0, 1000.0f, PadBit::kLeftTrigger},
        {12, 0, 0.0f, 0},                                // 47.06: under the dead zone of 50
        {13, 0, 13 * 1000.0f / 255, 0},                  // 50.98: kept, under the threshold
        {26, 26, 26 * 1000.0f / 255, PadBit::kLeftTrigger | PadBit::kRightTrigger},  // 101.96
        {0, 255, 0.0f, PadBit::kRightTrigger},
    };
    for (const Case& c : cases) {
        platform::GamepadState s;
        s.leftTrigger = c.left;
        s.rightTrigger = c.right;
        pad(0, s);
        Hw::PadRecord r = read();
        EXPECT_FLOAT_EQ(r.leftTrigger, c.leftValue) << int(c.left);
        EXPECT_EQ(r.buttons, c.bits) << int(c.left) << "," << int(c.right);
    }
}

TEST_F(PadTest, DisconnectedPadReadsClearedAndReleasesItsButtons)
{
    platform::GamepadState s = sticks(32767, 0);
    s.buttons = pb::kA;
    pad(0, s);
    Hw::PadRecord r = read();
    EXPECT_EQ(r.connected, 1u);
    EXPECT_TRUE(Hw::Pad::isConnected(0));
    backend.pads[0].reset();
    r = read();
    EXPECT_EQ(r.connected, 0u);
    EXPECT_FALSE(Hw::Pad::isConnected(0));
    EXPECT_EQ(r.buttons, 0u);
    EXPECT_EQ(r.released, PadBit::kA | PadBit::kLeftStickRight);
    EXPECT_EQ(r.leftX, 0.0f);
}

TEST_F(PadTest, PadRepeatFollowsTheApplicationSetting)
{
    Hw::Pad::setRepeat(20, 6);
    platform::GamepadState s;
    s.buttons = pb::kA;
    pad(0, s);
    std::vector<int> repeats;
    for (int frame = 0; frame <= 32; ++frame)
        if (read().repeat & PadBit::kA) repeats.push_back(frame);
    EXPECT_EQ(repeats, (std::vector<int>{0, 20, 26, 32}));
}

TEST_F(PadTest, PrimaryPadOverrideSwapsPadZeroWithTheStartingPad)
{
    platform::GamepadState s;
    s.buttons = pb::kB;
    pad(2, s);
    EXPECT_EQ(read(0).connected, 0u);
    PlatformService::setPrimaryPad(2);
    EXPECT_EQ(read(0).buttons, PadBit::kB);
    EXPECT_EQ(read(2).connected, 0u);  // logical pad 2 is device 0 now
    EXPECT_TRUE(Hw::Pad::isConnected(0));
    // An override beyond the four pads reads as no pad.
    PlatformService::setPrimaryPad(7);
    EXPECT_EQ(read(0).connected, 0u);
}

TEST_F(PadTest, ThirtyFrameFadeSendsFallingLevelsAndEndsAtZero)
{
    pad(0, {});
    Hw::Pad::setVibrationFade(0, 1.0f, 0.0f, 0.5f, 0.0f, 30);
    for (int i = 0; i < 40; ++i) Hw::Input::poll();
    const auto& sent = backend.rumbles[0];
    ASSERT_EQ(sent.size(), 31u);  // 30 falling steps, then 0
    EXPECT_EQ(sent.front().first, 65535);
    EXPECT_EQ(sent.front().second, 32767);
    for (size_t i = 1; i < sent.size(); ++i) EXPECT_LT(sent[i].first, sent[i - 1].first) << i;
    EXPECT_EQ(sent.back(), std::make_pair(uint16_t{0}, uint16_t{0}));
    float left = 1, right = 1;
    Hw::Pad::sentVibration(0, left, right);
    EXPECT_EQ(left, 0.0f);
    EXPECT_EQ(right, 0.0f);
}

TEST_F(PadTest, ConstantVibrationHoldsItsLevelsForItsFrames)
{
    pad(1, {});
    setPadVibrationLevels(1, 0.25f, 0.75f, 5);
    for (int i = 0; i < 10; ++i) Hw::Input::poll();
    const auto& sent = backend.rumbles[1];
    ASSERT_EQ(sent.size(), 2u);  // the level once, then 0 when it runs out
    EXPECT_EQ(sent[0], std::make_pair(uint16_t(16383), uint16_t(49151)));
    EXPECT_EQ(sent[1], std::make_pair(uint16_t{0}, uint16_t{0}));
}

TEST_F(PadTest, DisabledVibrationStopsTheMotors)
{
    pad(0, {});
    setPadVibrationLevels(0, 1.0f, 1.0f, 100);
    Hw::Input::poll();
    Hw::Pad::setVibrationEnabled(0, 0);
    EXPECT_FALSE(Hw::Pad::isVibrationEnabled(0));
    Hw::Input::poll();
    EXPECT_EQ(backend.rumbles[0].back(), std::make_pair(uint16_t{0}, uint16_t{0}));
    Hw::Pad::setAllVibrationEnabled(1);
    EXPECT_TRUE(Hw::Pad::isVibrationEnabled(3));
}

TEST_F(PadTest, InactiveWindowWithPausingStopsMotorsAndZeroesSticks)
{
    pad(0, sticks(32767, 32767));
    setPadVibrationLevels(0, 1.0f, 1.0f, 100);
    EXPECT_EQ(read().leftX, 1000.0f);
    Hw::Input::setPauseVibrationWhenInactive(1);
    window.active = false;
    Hw::PadRecord r = read();
    EXPECT_EQ(r.leftX, 0.0f);
    EXPECT_EQ(r.leftY, 0.0f);
    EXPECT_EQ(r.connected, 0u);
    EXPECT_EQ(backend.rumbles[0].back(), std::make_pair(uint16_t{0}, uint16_t{0}));
    // Without pausing (the application's setting) an inactive window still reads pads.
    Hw::Input::setPauseVibrationWhenInactive(0);
    EXPECT_EQ(read().leftX, 1000.0f);
}

TEST_F(PadTest, RefusedRumbleIsSentAgainNextPoll)
{
    pad(0, {});
    backend.rumbleOk = false;
    setPadVibrationLevels(0, 1.0f, 1.0f, 100);
    Hw::Input::poll();
    EXPECT_TRUE(backend.rumbles[0].empty());
    backend.rumbleOk = true;
    Hw::Input::poll();
    EXPECT_EQ(backend.rumbles[0].size(), 1u);
}
