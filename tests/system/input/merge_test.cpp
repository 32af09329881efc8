#include "input_fakes.h"

#include <cmath>

using inputtest::InputFixture;
using namespace inputtest;
namespace PadBit = Hw::PadBit;

namespace {

class MergeTest : public InputFixture {
protected:
    // The default table of the user options.
    int32_t table[Input::kGameButtonCount] = {
        87, 83, 65, 68, 9, 32, int32_t(0x80000001), int32_t(0x80000002), 159, 155, 70, 82,
        69, 67, 81, 49, 50, 51, 145, int32_t(0x80000004), 88, 90, int32_t(0x80000001)};

    void SetUp() override
    {
        InputFixture::SetUp();
        Input::setGameButtonTable(table);
        window.cursorX = 640;
        window.cursorY = 360;
        frame();
    }
    void hold(int usage, bool down = true) { backend.key(usage, down); }
    // Moves the mouse by (dx, dy) pixels and runs a frame.
    void moveMouse(int dx, int dy)
    {
        window.cursorX += dx;
        window.cursorY += dy;
        frame();
    }
    const Hw::PadRecord& pad0() const { return Input::pads[0]; }
    static platform::GamepadState leftStick(int16_t x, int16_t y)
    {
        platform::GamepadState s;
        s.thumbLX = x;
        s.thumbLY = y;
        return s;
    }
};

uint32_t gHookCalls = 0;
uint32_t actionBits(uint32_t n)
{
    ++gHookCalls;
    return n == 5 ? PadBit::kA : n == 10 ? PadBit::kB : 0;
}
uint32_t menuPhase() { return 0xF01; }
uint32_t gamePhase() { return 0x310; }
bool eventPaused() { return true; }
bool playerNotAiming(bool& aiming)
{
    aiming = false;
    return true;
}

}  // namespace

TEST_F(MergeTest, KeysSteerTheLeftStickWithDirectionBits)
{
    struct Case {
        std::vector<int> keys;
        float x, y;
        uint32_t bits;
    };
    const Case cases[] = {
        {{kUsageW}, 0.0f, 1000.0f, PadBit::kLeftStickUp},
        {{kUsageS}, 0.0f, -1000.0f, PadBit::kLeftStickDown},
        {{kUsageA}, -1000.0f, 0.0f, PadBit::kLeftStickLeft},
        {{kUsageD}, 1000.0f, 0.0f, PadBit::kLeftStickRight},
        {{kUsageW, kUsageS}, 0.0f, 1000.0f, PadBit::kLeftStickUp},  // up wins over down
        {{kUsageA, kUsageD}, 0.0f, 0.0f, 0},                        // left and right cancel
        {{kUsageW, kUsageTab}, 0.0f, 500.0f, PadBit::kLeftStickUp},  // walking
        {{kUsageA, kUsageD, kUsageS, kUsageTab}, 0.0f, -500.0f, PadBit::kLeftStickDown},
    };
    for (const Case& c : cases) {
        for (int k : c.keys) hold(k);
        frame();
        EXPECT_EQ(pad0().leftX, c.x) << c.keys.size() << " keys, first " << c.keys[0];
        EXPECT_EQ(pad0().leftY, c.y) << c.keys.size() << " keys, first " << c.keys[0];
        EXPECT_EQ(pad0().buttons, c.bits) << c.keys.size() << " keys, first " << c.keys[0];
        EXPECT_EQ(Input::padView[0].leftY, c.y);
        EXPECT_EQ(Input::padGame[0].buttons, c.bits);
        for (int k : c.keys) hold(k, false);
        frame();
    }
}

TEST_F(MergeTest, LargerPadAxisWinsAndKeysWinTies)
{
    struct Case {
        const char* name;
        int16_t thumbY;
        bool walk;
        int key;
        float y;
    };
    const Case cases[] = {
        {"pad further than walking keys", 32767, true, kUsageS, 1000.0f},
        {"keys further than the pad", 8192, true, kUsageS, -500.0f},
        {"tie goes to the keys", 32767, false, kUsageS, -1000.0f},
        {"pad alone", 32767, false, -1, 1000.0f},
    };
    for (const Case& c : cases) {
        pad(0, leftStick(0, c.thumbY));
        if (c.walk) hold(kUsageTab);
        if (c.key >= 0) hold(c.key);
        frame();
        EXPECT_EQ(pad0().leftY, c.y) << c.name;
        hold(kUsageTab, false);
        if (c.key >= 0) hold(c.key, false);
    }
}

TEST_F(MergeTest, PadStickOffCentreGetsNoDirectionBitFromTheKeys)
{
    // Full right with a little up: the keys steer nothing, so no "up" appears.
    pad(0, leftStick(32767, 9000));
    frame();
    EXPECT_EQ(pad0().buttons, PadBit::kLeftStickRight);
    EXPECT_NEAR(pad0().leftY, 274.7f, 0.1f);
}

TEST_F(MergeTest, GameButtonTableEntries)
{
    EXPECT_EQ(Input::getGameButton(0), 87);
    EXPECT_EQ(Input::getGameButton(23), 0);
    hold(kUsageSpace);
    backend.buttons = platform::kMouseLeft | platform::kMouseRight | platform::kMouseMiddle;
    frame();
    EXPECT_TRUE(isGameButtonHeld(5));
    EXPECT_TRUE(isGameButtonPressed(5));
    for (uint32_t n : {23u, 24u, 100u, 0xFFFFFFFFu}) {
        EXPECT_FALSE(isGameButtonHeld(n)) << n;
        EXPECT_FALSE(isGameButtonPressed(n)) << n;
    }
    frame();
    EXPECT_TRUE(isGameButtonHeld(5));
    EXPECT_FALSE(isGameButtonPressed(5));
}

TEST_F(MergeTest, NegativeEntriesTestMouseButtonsWithBit31Ignored)
{
    struct Case {
        int32_t entry;
        uint32_t buttons;
        bool held;
    };
    const Case cases[] = {
        {-2147483647, platform::kMouseLeft, true},     // mask 1: the left button
        {-2147483647, platform::kMouseRight, false},
        {-2147483646, platform::kMouseRight, true},    // mask 2: only the right button
        {-2147483646, platform::kMouseLeft | platform::kMouseMiddle, false},
        {int32_t(0x80000004), platform::kMouseMiddle, true},
        {int32_t(0x80000007), platform::kMouseMiddle, true},
        {int32_t(0x80000000), platform::kMouseLeft, false},  // no mask bit
    };
    for (const Case& c : cases) {
        table[6] = c.entry;
        backend.buttons = c.buttons;
        frame();
        EXPECT_EQ(isGameButtonHeld(6), c.held) << std::hex << c.entry << " buttons " << c.buttons;
        backend.buttons = 0;
        frame();
    }
}

TEST_F(MergeTest, PlayerTranslatesActionButtonsIntoPadBits)
{
    Input::GameHooks hooks;
    hooks.buttonBits = actionBits;
    Input::setGameHooks(hooks);
    gHookCalls = 0;
    hold(kUsageSpace);
    frame();
    EXPECT_EQ(pad0().buttons, PadBit::kA);
    EXPECT_EQ(pad0().pressed, PadBit::kA);
    EXPECT_EQ(Input::keyPad.buttons, PadBit::kA);
    EXPECT_EQ(gHookCalls, 1u);  // only held buttons are asked about
    frame();
    EXPECT_EQ(pad0().pressed, 0u);  // the merged record keeps its own edges
    hold(kUsageSpace, false);
    frame();
    EXPECT_EQ(pad0().released, PadBit::kA);
}

TEST_F(MergeTest, KeyboardPlayStopsPadVibration)
{
    Input::setVibrationOption(1);
    hold(kUsageW);
    frame();
    EXPECT_FALSE(Hw::Pad::isVibrationEnabled(0));
    hold(kUsageW, false);
    frame();
    EXPECT_TRUE(Hw::Pad::isVibrationEnabled(0));
    Input::setVibrationOption(0);
    frame();
    EXPECT_FALSE(Hw::Pad::isVibrationEnabled(0));
    // A152: keys do not count, the option rules.
    Input::setVibrationOption(1);
    setGameFlagA(Input::Flag::kNoKeyboardMerge);
    hold(kUsageW);
    frame();
    EXPECT_TRUE(Hw::Pad::isVibrationEnabled(0));
}

TEST_F(MergeTest, A152LeavesPadZeroAsThePadsAreAndClearsTheKeyPad)
{
    setGameFlagA(Input::Flag::kNoKeyboardMerge);
    pad(0, leftStick(0, 16384));
    hold(kUsageS);
    frame();
    EXPECT_NEAR(pad0().leftY, 500.0f, 0.1f);
    EXPECT_EQ(pad0().buttons, 0u);
    EXPECT_EQ(Input::keyPad.buttons, 0u);
    EXPECT_EQ(Input::keyPad.holdCounter, 0u);
}

TEST_F(MergeTest, A138ClearsTheGamePadsButNotTheViews)
{
    setGameFlagA(Input::Flag::kGamePadsCleared);
    platform::GamepadState s;
    s.buttons = platform::padbutton::kB;
    pad(1, s);
    hold(kUsageW);
    frame();
    for (uint32_t i = 0; i < Input::kPadCount; ++i) EXPECT_EQ(Input::padGame[i].buttons, 0u) << i;
    EXPECT_EQ(Input::padView[0].buttons, PadBit::kLeftStickUp);
    EXPECT_EQ(Input::padView[1].buttons, PadBit::kB);
    clearGameFlagA(Input::Flag::kGamePadsCleared);
    frame();
    EXPECT_EQ(Input::padGame[0].buttons, PadBit::kLeftStickUp);
    EXPECT_EQ(Input::padGame[1].buttons, PadBit::kB);
}

TEST_F(MergeTest, AnyPadMergesPadsZeroAndOne)
{
    platform::GamepadState a = leftStick(16384, -32768);
    a.buttons = platform::padbutton::kA;
    platform::GamepadState b = leftStick(-32768, 32767);
    b.buttons = platform::padbutton::kB;
    b.thumbRX = 32767;
    pad(0, a);
    pad(1, b);
    Input::setGameButtonTable(nullptr);  // keep the keyboard out of pad 0
    frame();
    EXPECT_EQ(Input::padAny.buttons & (PadBit::kA | PadBit::kB), PadBit::kA | PadBit::kB);
    EXPECT_EQ(Input::padAny.leftX, -1000.0f);  // pad 1 is further out
    EXPECT_EQ(Input::padAny.leftY, -1000.0f);  // equal: pad 0 keeps it
    EXPECT_EQ(Input::padAny.rightX, 1000.0f);
    EXPECT_NE(Input::padAny.pressed & PadBit::kB, 0u);
}

TEST_F(MergeTest, NoKeyboardPlayUnderA19A24OrAnEventPause)
{
    struct Case {
        const char* name;
        uint32_t flag;
        bool eventPause;
    };
    const Case cases[] = {{"A19", Input::Flag::kEventHold, false},
                          {"A24", Input::Flag::kMenuHold, false},
                          {"event pause", 0, true}};
    for (const Case& c : cases) {
        if (c.flag) setGameFlagA(c.flag);
        Input::GameHooks hooks;
        if (c.eventPause) hooks.isEventPaused = eventPaused;
        Input::setGameHooks(hooks);
        hold(kUsageW);
        moveMouse(20, 0);
        EXPECT_EQ(pad0().leftY, 0.0f) << c.name;
        EXPECT_EQ(pad0().rightX, 0.0f) << c.name;
        EXPECT_EQ(pad0().buttons, 0u) << c.name;
        EXPECT_EQ(window.cursorShown, std::optional<bool>(true)) << c.name;
        EXPECT_FALSE(window.clipped) << c.name;
        hold(kUsageW, false);
        clearAllGameFlagsA();
        Input::setGameHooks({});
        frame();
    }
}

TEST_F(MergeTest, MenuPhasesFreeTheCursorAndSkipTheMerge)
{
    Input::GameHooks hooks;
    hooks.currentPhase = gamePhase;
    Input::setGameHooks(hooks);
    moveMouse(5, 0);
    EXPECT_TRUE(window.clipped);
    EXPECT_EQ(window.cursorShown, std::optional<bool>(false));

    hooks.currentPhase = menuPhase;
    Input::setGameHooks(hooks);
    hold(kUsageW);
    frame();
    EXPECT_FALSE(window.clipped);
    EXPECT_EQ(window.cursorShown, std::optional<bool>(true));
    EXPECT_EQ(pad0().leftY, 0.0f);
}

TEST_F(MergeTest, MouseSteersTheRightStickAndIsRecentred)
{
    moveMouse(3, -2);
    EXPECT_EQ(pad0().rightX, 300.0f);
    EXPECT_EQ(pad0().rightY, 200.0f);  // the mouse moved up
    EXPECT_TRUE(window.clipped);
    EXPECT_EQ(window.cursorShown, std::optional<bool>(false));
    ASSERT_FALSE(window.moves.empty());
    EXPECT_EQ(window.moves.back(), std::make_pair(640, 360));
    // The cursor was put back: that is no movement.
    size_t moves = window.moves.size();
    frame();
    EXPECT_EQ(pad0().rightX, 0.0f);
    EXPECT_EQ(window.moves.size(), moves);
}

TEST_F(MergeTest, IdleMouseLeavesThePadsRightStick)
{
    platform::GamepadState s;
    s.thumbRX = -32768;
    pad(0, s);
    frame();
    EXPECT_EQ(pad0().rightX, -1000.0f);
    moveMouse(-20, 0);  // the mouse goes further: it wins
    EXPECT_EQ(pad0().rightX, -2000.0f);
}

TEST_F(MergeTest, AimingMouseAccumulatesUntilTheLengthReaches200)
{
    setGameFlagA(Input::Flag::kCursorFree);  // no recentring: plain deltas
    moveMouse(40, 0);
    EXPECT_EQ(pad0().rightX, 4000.0f);  // not aiming: 100 x delta
    hold(kUsageLeftShift);              // aim
    struct Step {
        int dx, dy;
        float x, y;
    };
    const Step steps[] = {
        {10, 0, 20.0f, 0.0f},     // first aiming frame: zeroed, then 2 x delta
        {50, 0, 120.0f, 0.0f},
        {0, -30, 120.0f, 60.0f},
        {40, 0, 80.0f, 0.0f},     // (200, 60) is 200 or more long: replaced by 2 x delta
        {0, 0, 80.0f, 0.0f},
    };
    for (const Step& s : steps) {
        moveMouse(s.dx, s.dy);
        EXPECT_FLOAT_EQ(pad0().rightX, s.x) << s.dx << "," << s.dy;
        EXPECT_FLOAT_EQ(pad0().rightY, s.y) << s.dx << "," << s.dy;
    }
    hold(kUsageLeftShift, false);
    moveMouse(1, 0);
    EXPECT_EQ(pad0().rightX, 100.0f);
}

TEST_F(MergeTest, AimActionSlowsTheKeysAndAddsTheStickPress)
{
    struct Case {
        uint32_t mode;
        uint32_t pressBit;
        bool rightStick;
    };
    const Case cases[] = {{0, PadBit::kLeftThumb, false},
                          {1, PadBit::kRightThumb, true},
                          {2, PadBit::kLeftThumb, false},
                          {3, PadBit::kRightThumb, true}};
    setGameFlagA(Input::Flag::kCursorFree);
    for (const Case& c : cases) {
        Input::setControlMode(c.mode);
        hold(kUsageLeftShift);
        hold(kUsageLeftControl);
        hold(kUsageW);
        frame();
        float y = c.rightStick ? pad0().rightY : pad0().leftY;
        EXPECT_EQ(y, 500.0f) << c.mode;
        uint32_t up = c.rightStick ? PadBit::kRightStickUp : PadBit::kLeftStickUp;
        EXPECT_EQ(pad0().buttons, c.pressBit | up) << c.mode;
        hold(kUsageLeftShift, false);
        hold(kUsageLeftControl, false);
        hold(kUsageW, false);
        frame();
    }
}

TEST_F(MergeTest, ThePlayersAimQueryDecidesWhenThereIsAPlayer)
{
    Input::setControlMode(1);
    Input::GameHooks hooks;
    hooks.playerAim = playerNotAiming;
    Input::setGameHooks(hooks);
    hold(kUsageLeftShift);
    hold(kUsageW);
    frame();
    EXPECT_EQ(pad0().leftY, 1000.0f);  // not aiming: the keys keep the left stick
    EXPECT_EQ(pad0().rightY, 0.0f);
}

TEST_F(MergeTest, InvalidKeyboardShowsTheCursorAndLeavesThePadsAlone)
{
    pad(0, leftStick(0, 32767));
    moveMouse(10, 0);
    EXPECT_EQ(window.cursorShown, std::optional<bool>(false));
    window.active = false;
    hold(kUsageS);
    frame();
    EXPECT_EQ(window.cursorShown, std::optional<bool>(true));
    EXPECT_EQ(pad0().leftY, 1000.0f);
    EXPECT_EQ(Input::padView[0].leftY, 1000.0f);
}
