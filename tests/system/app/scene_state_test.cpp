#include "lib/qtxtools/TextureWriter.h"
#include "managers/MoviePlayer.h"
#include "phase/PhaseManager.h"
#include "render/ScreenFade.h"
#include "system/app/Application.h"
#include "system/app/PhaseQueries.h"
#include "system/app/SceneTask.h"
#include "system/flags/GameFlags.h"
#include "system/room/RoomManager.h"
#include "system/time/SlowRate.h"
#include "ui/UIServices.h"

#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <thread>
#include <vector>

namespace {

// Phase requests against the phase manager and the fades, without a running
// program. The scene state is put back afterwards.
class PhaseRequest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedState_ = gSceneState.state;
        gSceneState.state = SceneState::kRunning;
        gSceneState.fade = 0;
        ASSERT_TRUE(PhaseReadManagerImplement::initialize(nullptr));
        nextSceneKind = 1;
    }
    void TearDown() override
    {
        PhaseReadManagerImplement::finalize();
        cFilter::clearAll();
        MoviePlayer::release();
        clearGameFlagA(2);
        clearGameFlagB(64);
        gSceneState.fade = 0;
        gSceneState.state = savedState_;
        nextSceneKind = 1;
        nextSceneId = 0xFFFFFFFFu;
        nextSceneArg = 0;
    }
    static cFilter::Fade fade()
    {
        cFilter::Fade f;
        EXPECT_TRUE(cFilter::find(gSceneState.fade, &f));
        return f;
    }

private:
    uint32_t savedState_ = 0;
};

}  // namespace

TEST_F(PhaseRequest, AllRequestsButRetryAreRefusedUnderA2)
{
    setGameFlagA(2);
    EXPECT_FALSE(SceneState::requestPhaseChange(0x310, nullptr, 0xFFFFFFFFu));
    EXPECT_FALSE(SceneState::requestPhaseFromMenu(0x310, nullptr, 0xFFFFFFFFu));
    EXPECT_FALSE(SceneState::returnToTitle());
    EXPECT_EQ(gSceneState.state, SceneState::kRunning);
    EXPECT_FALSE(PhaseManager::hasRequest());
    SceneState::retryPhase();
    EXPECT_EQ(gSceneState.state, SceneState::kFadingOut);
    EXPECT_EQ(gSceneState.retryFlag, 1u);
}

TEST_F(PhaseRequest, AChangeAsksThePhaseManagerAndFadesToBlackOver30Frames)
{
    EXPECT_TRUE(SceneState::requestPhaseChange(0x310, "P310_B", 0xFFFFFFFFu));
    EXPECT_EQ(gSceneState.state, SceneState::kFadingOut);
    EXPECT_EQ(PhaseManager::requestedPhase(), 0x310u);
    EXPECT_STREQ(PhaseManager::requestedSubPhase(), "P310_B");
    EXPECT_EQ(nextSceneKind, 1u);
    EXPECT_EQ(nextSceneId, 0xFFFFFFFFu);
    cFilter::Fade f = fade();
    EXPECT_EQ(f.from, cFilter::kClear);
    EXPECT_EQ(f.to, cFilter::kBlack);
    EXPECT_EQ(f.frames, 30u);
    // Without a name the phase's default sub-phase is asked for.
    EXPECT_TRUE(SceneState::requestPhaseFromMenu(0x520, nullptr, 0xFFFFFFFFu));
    EXPECT_STREQ(PhaseManager::requestedSubPhase(), "P520_START");
    EXPECT_EQ(nextSceneKind, 0x100u);
    // No phase: kind 0x101 and a request for none.
    EXPECT_TRUE(SceneState::requestPhase(0xFFFFFFFFu, nullptr, 7, 1, 0xFFFFFFFFu, 0, 0));
    EXPECT_EQ(nextSceneKind, 0x101u);
    EXPECT_EQ(nextSceneId, 7u);
    EXPECT_EQ(PhaseManager::requestedPhase(), 0xFFFFFFFFu);
    EXPECT_EQ(fade().frames, 0u);  // an instant request blacks out at once
}

TEST_F(PhaseRequest, AMovieIsStartedInsteadOfAFade)
{
    EXPECT_TRUE(SceneState::requestPhaseChange(0x310, nullptr, 0x3000));
    EXPECT_EQ(MoviePlayer::lastPlayed(), 0x3000u);
    EXPECT_EQ(gSceneState.fade, 0u);
    EXPECT_EQ(gSceneState.state, SceneState::kFadingOut);
}

TEST_F(PhaseRequest, ChaptersStartTheirMovies)
{
    const uint32_t none = 0xFFFFFFFFu;
    const uint32_t movies[10] = {0, 0x1000, 0x3000, 0x4000, none, 0x6000, 0x6020, 0x7010, 0xC000, none};
    const uint32_t screens[10] = {2, 2, 2, 2, 2, 2, 2, 2, 3, 4};
    SceneState::setChapterPhase(0x210, "P210_C");
    for (int32_t chapter = 0; chapter < 10; ++chapter) {
        MoviePlayer::release();
        uint32_t before = MoviePlayer::lastPlayed();
        gSceneState.state = SceneState::kRunning;
        SceneState::startChapter(chapter);
        EXPECT_EQ(SceneState::chapterMovie(chapter), movies[chapter]) << chapter;
        EXPECT_EQ(UILoadingScreen::kind(), screens[chapter]) << chapter;
        EXPECT_EQ(MoviePlayer::lastPlayed(), movies[chapter] == none ? before : movies[chapter]) << chapter;
        EXPECT_EQ(PhaseManager::requestedPhase(), 0x210u) << chapter;
        EXPECT_EQ(gSceneState.retryFlag, 1u);
        EXPECT_EQ(gSceneState.state, SceneState::kFadingOut);
    }
    EXPECT_FALSE(testGameFlagB(64));  // no second-playthrough marker in the save data
}

TEST_F(PhaseRequest, TheSecondPlaythroughReturnsToTheTitle)
{
    struct Case {
        uint32_t phase;
        uint32_t movie;
        bool redirected;
    } cases[] = {
        {0xF07, 0xFFFFFFFFu, true}, {0xF31, 0xFFFFFFFFu, true}, {0xF33, 0xFFFFFFFFu, true},
        {0x730, 0x7010, true},      {0x730, 0xFFFFFFFFu, false}, {0xF32, 0xFFFFFFFFu, false},
    };
    setGameFlagB(64);
    for (const Case& c : cases) {
        PhaseManager::cancelRequest();
        EXPECT_TRUE(SceneState::requestPhaseChange(c.phase, "X", c.movie));
        EXPECT_EQ(PhaseManager::requestedPhase(), c.redirected ? 0xF01u : c.phase) << std::hex << c.phase;
        if (c.redirected) {
            EXPECT_STREQ(PhaseManager::requestedSubPhase(), "PF01_START");
        }
    }
    clearGameFlagB(64);
    EXPECT_TRUE(SceneState::requestPhaseChange(0xF07, nullptr, 0xFFFFFFFFu));
    EXPECT_EQ(PhaseManager::requestedPhase(), 0xF07u);
}

TEST_F(PhaseRequest, ReturnToTitleCancelsThePendingRequest)
{
    PhaseManager::request(0x310, nullptr);
    EXPECT_TRUE(SceneState::returnToTitle());
    EXPECT_EQ(PhaseManager::requestedPhase(), 0xF01u);
    EXPECT_STREQ(PhaseManager::requestedSubPhase(), "PF01_START");
    EXPECT_EQ(fade().to, cFilter::kBlack);
}

TEST(SceneIds, CountersStartAt16AndWrapFrom0xFFFFFFF)
{
    for (auto& counter : gSceneState.idCounters) counter.store(SceneState::kIdCounterStart);
    EXPECT_EQ(SceneState::takeIds(0, 3), 16u);
    EXPECT_EQ(SceneState::takeIds(0, 1), 19u);
    EXPECT_EQ(SceneState::takeIds(1, 2), 0x80000010u);
    EXPECT_EQ(SceneState::takeIds(2, 1), 16u);
    gSceneState.idCounters[0].store(0xFFFFFFF);
    EXPECT_EQ(SceneState::takeIds(0, 4), 16u);
    EXPECT_EQ(SceneState::takeIds(0, 1), 20u);
    gSceneState.idCounters[2].store(0xFFFFFFE);
    EXPECT_EQ(SceneState::takeIds(2, 5), 0xFFFFFFEu);
    EXPECT_EQ(SceneState::takeIds(2, 1), 16u);  // past the wrap value counts as reached
}

TEST(SceneIds, ThreadsNeverGetTheSameId)
{
    gSceneState.idCounters[0].store(0xFFFFFFF - 500);
    std::vector<std::vector<uint32_t>> taken(4);
    std::vector<std::thread> threads;
    for (auto& ids : taken)
        threads.emplace_back([&ids] {
            for (int i = 0; i < 1000; ++i) ids.push_back(SceneState::takeIds(0, 1));
        });
    for (auto& t : threads) t.join();
    std::set<uint32_t> unique;
    for (auto& ids : taken) unique.insert(ids.begin(), ids.end());
    EXPECT_EQ(unique.size(), 4000u);
    EXPECT_EQ(*unique.begin(), 16u);
}

TEST(SceneTextureSlots, EightSlotsByKeyAndAMissAnswers8)
{
    SceneTextureSlots::releaseAll();
    std::string image = qtxtools::makeWtb(
        {qtxtools::WtbTexture{qtxtools::makeDdsArgb(2, 2, {0xFF010203u, 0xFF040506u, 0xFF070809u, 0xFF0A0B0Cu})}});
    for (uint32_t key = 100; key < 108; ++key)
        EXPECT_EQ(SceneTextureSlots::addFromMemory(key, image.data(), image.size()), key - 100);
    EXPECT_EQ(SceneTextureSlots::addFromMemory(200, image.data(), image.size()), SceneTextureSlots::kNone);
    EXPECT_EQ(SceneTextureSlots::find(103), 3u);
    EXPECT_EQ(SceneTextureSlots::find(99), 8u);
    const Hw::cTexture* texture = SceneTextureSlots::texture(3);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getEntry(0)->width, 2u);
    SceneTextureSlots::remove(103);
    EXPECT_EQ(SceneTextureSlots::find(103), 8u);
    EXPECT_EQ(SceneTextureSlots::texture(3), nullptr);
    // The freed slot is the first free one; a used key and a broken image are refused.
    EXPECT_EQ(SceneTextureSlots::addFromMemory(300, image.data(), image.size()), 3u);
    EXPECT_EQ(SceneTextureSlots::addFromMemory(300, image.data(), image.size()), 8u);
    SceneTextureSlots::remove(300);
    EXPECT_EQ(SceneTextureSlots::addFromMemory(301, image.data(), image.size() / 2), 8u);
    SceneTextureSlots::releaseAll();
    EXPECT_EQ(SceneTextureSlots::usedCount(), 0u);
}

TEST(PhaseQueries, PhaseIdTables)
{
    const struct {
        uint32_t id;
        bool vr, listA, a00, d20;
        int32_t chapter;
    } cases[] = {
        {0xC00, true, false, false, false, 8},  {0xC08, true, true, false, false, 8},
        {0xC0F, true, false, false, false, 8},  {0xC10, false, false, false, false, 8},
        {0xC70, false, false, false, false, 8}, {0xC71, true, false, false, false, 8},
        {0xD20, true, false, false, true, 9},   {0xD21, true, false, false, true, 9},
        {0xD30, false, false, false, false, 9}, {0xD7F, true, false, false, false, 9},
        {0xE00, true, false, false, false, -1}, {0xEF3, true, true, false, false, -1},
        {0xEF8, true, false, false, false, -1}, {0xA10, false, false, true, false, 0},
        {0xB12, false, false, false, false, -1}, {0xC40, false, false, false, false, 8},
        {0x310, false, false, false, false, 3}, {0xF01, false, false, false, false, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isVRMissionPhase(c.id), c.vr) << std::hex << c.id;
        EXPECT_EQ(isPhaseInListA(c.id), c.listA) << std::hex << c.id;
        EXPECT_EQ(isPhaseGroupA00(c.id), c.a00) << std::hex << c.id;
        EXPECT_EQ(isPhaseD20orD21(c.id), c.d20) << std::hex << c.id;
        EXPECT_EQ(chapterOfPhase(c.id), c.chapter) << std::hex << c.id;
    }
}

TEST(PhaseQueries, AnIdWithoutAStageDigitResolvesToTheFirstGroupRoom)
{
    RoomManager::releaseAll();
    EXPECT_EQ(resolvePhaseId(0x25), 0xFFFFFFFFu);
    const uint32_t rooms[] = {0x315, 0x340, 0x300};
    RoomManager::setRooms(rooms, 3);
    EXPECT_EQ(resolvePhaseId(0x25), 0x340u);
    EXPECT_EQ(resolvePhaseId(0x525), 0x525u);
    RoomManager::releaseAll();
}

TEST(PhaseQueries, SceneFrameCounters)
{
    resetSceneFrameCounters();
    countSceneFrame();
    countSceneFrame();
    EXPECT_EQ(sceneFrameCount, 2u);
    EXPECT_EQ(sceneFrameTime, 2.0f);
    // The scene's rate record (1.0 without one; an earlier test in this
    // process may have left a rate pool behind).
    const float rate = SlowRateGetRate(Application::timeRate(4));
    addSlowedFrameTime();
    EXPECT_EQ(sceneSlowedFrameTime, rate);
    resetSceneFrameCounters();
    EXPECT_EQ(sceneFrameCount, 0u);
}
