#include "system/game/PhaseRules.h"

#include "system/game/GameApp.h"
#include "system/save/SaveBlock.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace SaveBlock;

namespace {

uint32_t gPhase = 0xFFFFFFFFu;

class PhaseRulesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::memset(&gSaveWork, 0, sizeof gSaveWork);
        gPhase = 0xFFFFFFFFu;
        GameHooks hooks;
        hooks.currentPhase = [] { return gPhase; };
        setGameHooks(hooks);
        setPhaseLevelHook(nullptr);
    }
    void TearDown() override
    {
        setGameHooks(GameHooks{});
        setPhaseLevelHook(nullptr);
    }
    static void choose(int32_t difficulty) { writeU32(liveBlock(), kDifficulty, uint32_t(difficulty)); }
    static void setAssist(uint32_t value) { writeU32(liveBlock(), kOptions + kOptionAssist * 4, value); }
};

}  // namespace

TEST_F(PhaseRulesTest, AreaGroupOfAPhase)
{
    struct Case {
        uint32_t phase;
        int32_t group;
    } cases[] = {
        {0xFFFFFFFFu, -1}, {0x0FF, -1},   {0x000, -1},   {0x020, -1},   {0x100, 0x100}, {0x11F, 0x100},
        {0x120, 0x120},    {0x13F, 0x120}, {0x140, 0x140}, {0x1A5, 0x1A0}, {0x1C0, 0x1C0}, {0x1DF, 0x1C0},
        {0x1E0, -1},       {0x1FF, -1},   {0xC05, 0xC00}, {0xD71, 0xD60}, {0xF01, 0xF00}, {0x1000, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(getPhaseAreaGroup(c.phase), c.group) << std::hex << c.phase;
}

TEST_F(PhaseRulesTest, EffectiveDifficultyOverTheNamedPhases)
{
    // A phase table that fixes level 1 for 0x510 and 2 for 0x520 (and
    // answers an unusable 7 for 0x530).
    setPhaseLevelHook([](uint32_t phase) -> int32_t {
        return phase == 0x510 ? 1 : phase == 0x520 ? 2 : phase == 0x530 ? 7 : -1;
    });
    struct Case {
        uint32_t phase;
        int32_t chosen;
        int32_t effective;
    } cases[] = {
        {0xE02, 0, 3},   {0xE02, -1, 3},  {0xE03, 1, 4},  {0xE40, 4, 1},  {0xC71, 3, 4}, {0xC71, 4, 4},
        {0xC71, 2, 2},   {0xC75, 3, 4},   {0xC75, 2, 0},  {0xC75, -1, 0}, {0xD75, 4, 4}, {0xD75, 1, 1},
        {0xD71, 3, 4},   {0xD76, 3, 3},   {0xC70, 3, 3},  {0x510, 4, 1},  {0x520, 0, 2}, {0x530, 3, 3},
        {0x310, 2, 2},   {0x310, -1, -1}, {0x310, 9, -1}, {0xE10, 1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(effectiveDifficultyOf(c.phase, c.chosen), c.effective) << std::hex << c.phase << " " << c.chosen;
        gPhase = c.phase;
        choose(c.chosen);
        EXPECT_EQ(getEffectiveDifficulty(), c.effective) << std::hex << c.phase << " " << c.chosen;
    }
    // Without the phase table no phase fixes a level.
    setPhaseLevelHook(nullptr);
    EXPECT_EQ(effectiveDifficultyOf(0x510, 4), 4);
}

TEST_F(PhaseRulesTest, EasyAssistOverTheNamedPhases)
{
    setAssist(1);
    struct Case {
        uint32_t phase;
        int32_t chosen;
        uint32_t assist;
    } cases[] = {
        {0x310, 0, 1}, {0x310, 1, 0}, {0x310, -1, 0}, {0xC08, 3, 1}, {0xC09, 4, 1}, {0xD20, 2, 1},
        {0xD21, 1, 1}, {0xEF3, 2, 1}, {0xEF7, 2, 1},  {0xEF8, 2, 0}, {0xEF2, 2, 0}, {0xC75, 2, 1},
        {0xE40, 0, 0}, {0xD22, 1, 0},
    };
    for (const Case& c : cases) {
        gPhase = c.phase;
        choose(c.chosen);
        EXPECT_EQ(getEasyAssist(), c.assist) << std::hex << c.phase << " " << c.chosen;
    }
    setAssist(0);
    gPhase = 0xC08;
    EXPECT_EQ(getEasyAssist(), 0u);
    EXPECT_FALSE(isExtraVoiceSetEnabled());
}

TEST_F(PhaseRulesTest, ControlLayoutComesWithTheOptions)
{
    for (uint32_t value : {2u, 3u, 0u, 1u}) {
        writeU32(liveBlock(), kOptions + kOptionControlType * 4, value);
        applyOptions();
        EXPECT_EQ(GameApp::controlLayout(), value);
    }
    writeU32(liveBlock(), kOptions + kOptionControlType * 4, 9);
    applyOptions();
    EXPECT_EQ(GameApp::controlLayout(), 0u);
}

TEST_F(PhaseRulesTest, SceneControlsWithoutTheApplicationAnswerNothing)
{
    SceneControl::setHooks(SceneControl::Hooks{});
    EXPECT_FALSE(SceneControl::requestPhaseChange(0x310, nullptr, 0xFFFFFFFFu));
    EXPECT_FALSE(SceneControl::requestPhase(0x310, nullptr, 0xFFFFFFFFu, 1, 0xFFFFFFFFu, 0, 0));
    SceneControl::retryPhase();

    static uint32_t calls[3];
    static uint32_t lastInstant;
    calls[0] = calls[1] = calls[2] = 0;
    SceneControl::Hooks hooks;
    hooks.requestPhaseChange = [](uint32_t phase, const char*, uint32_t) { return ++calls[0], phase == 0x310; };
    hooks.requestPhase = [](uint32_t, const char*, uint32_t, uint32_t instant, uint32_t, uint32_t, uint32_t) {
        lastInstant = instant;
        return ++calls[1], true;
    };
    hooks.retryPhase = [] { ++calls[2]; };
    SceneControl::setHooks(hooks);
    EXPECT_TRUE(SceneControl::requestPhaseChange(0x310, "P310_START", 0xFFFFFFFFu));
    EXPECT_FALSE(SceneControl::requestPhaseChange(0x320, nullptr, 0xFFFFFFFFu));
    EXPECT_TRUE(SceneControl::requestPhase(0x310, nullptr, 0xFFFFFFFFu, 1, 0xFFFFFFFFu, 0, 0));
    EXPECT_EQ(lastInstant, 1u);
    SceneControl::retryPhase();
    EXPECT_EQ(calls[0], 2u);
    EXPECT_EQ(calls[1], 1u);
    EXPECT_EQ(calls[2], 1u);
    SceneControl::setHooks(SceneControl::Hooks{});
}

TEST_F(PhaseRulesTest, CurrentPhaseFormsFollowTheRunningPhase)
{
    struct Case {
        uint32_t phase;
        bool listA, vr, a00;
        int32_t chapter;
    } cases[] = {{0xC08, true, true, false, 8},  {0xEF5, true, true, false, -1}, {0xA10, false, false, true, 0},
                 {0x310, false, false, false, 3}, {0xD71, false, true, false, 9},  {0xF01, false, false, false, -1}};
    for (const Case& c : cases) {
        gPhase = c.phase;
        EXPECT_EQ(isCurrentPhaseInListA(), c.listA) << std::hex << c.phase;
        EXPECT_EQ(isCurrentVRMissionPhase(), c.vr) << std::hex << c.phase;
        EXPECT_EQ(isCurrentPhaseGroupA00(), c.a00) << std::hex << c.phase;
        EXPECT_EQ(chapterOfCurrentPhase(), c.chapter) << std::hex << c.phase;
    }
}
