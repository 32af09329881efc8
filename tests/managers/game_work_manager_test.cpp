#include "managers/GameWork.h"
#include "managers_test_support.h"

#include <cstring>
#include <gtest/gtest.h>

#include "managers/GameFlagWords.h"
#include "system/file/ErrorLog.h"
#include "system/mem/ResourceHeaps.h"
#include "system/save/GameRecords.h"
#include "system/save/SaveBlock.h"
#include "system/service/Achievements.h"
#include "system/game/PhaseRules.h"
#include "system/save/SaveRequests.h"

namespace {

class GameWorkManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::memset(&SaveBlock::gSaveWork, 0, sizeof SaveBlock::gSaveWork);
        for (uint32_t i = 0; i < kGameFlagWordCount; ++i) gameFlagWord(i)->store(0);
        Hw::cErrorLog::instance().clear();
        GameWorkManager::destroy();
        ensureGlobalHeap();
        ASSERT_TRUE(PlayerManager::create());
        ASSERT_TRUE(GameWorkManager::create(&g_GlobalHeap));
        work = GameWorkManager::getInstance();
        work->reset();
    }
    void TearDown() override
    {
        GameWorkManager::destroy();
        PlayerManager::destroy();
    }

    GameWorkManager* work = nullptr;
};

TEST(ComboBonus, Table)
{
    struct Case {
        int32_t kills, hits, hitsB, bonus;
    } cases[] = {
        {3, 12, 0, 216},      // 60 x (0.2 + 1.0) x 3
        {0, 100, 100, 200},   // 50 x (2.0 + 2.0)
        {0, 0, 0, 0},
        {0, 55, 55, 104},     // factor B's entry 11 is 1.0: 50 x (1.1 + 1.0) in floats, truncated
        {12, 0, 0, 1140},     // level clamped to 10: 95 x 1.0 x 12
        {-2, 10, 0, 10},      // negative kills: level 0, no kill factor
        {1, 500, 0, 150},     // hits clamped to 20: 50 x 3.0 x 1
    };
    for (const Case& c : cases)
        EXPECT_EQ(computeComboBonus(c.kills, c.hits, c.hitsB), c.bonus) << c.kills << " " << c.hits << " " << c.hitsB;
}

TEST_F(GameWorkManagerTest, SameTargetCountsOnceAndZeroTwice)
{
    work->registerHit(7);
    work->registerHit(7);
    EXPECT_EQ(work->getComboHits(), 1);
    work->registerHit(0);
    work->registerHit(0);
    EXPECT_EQ(work->getComboHits(), 3);
    work->registerHit(7);
    EXPECT_EQ(work->getComboHits(), 4);
}

TEST_F(GameWorkManagerTest, ComboSettlesIntoPointsAfterSixSeconds)
{
    for (uint32_t t = 1; t <= 12; ++t) work->registerHit(t);
    work->update(0.0f);
    EXPECT_TRUE(work->isComboActive());
    for (int i = 0; i < 3; ++i) work->registerKill(4, 0);
    work->update(1.0f);
    EXPECT_EQ(work->getComboKills(), 3);
    const uint32_t before = SaveData::storedPoints();
    work->update(5.5f);
    EXPECT_FALSE(work->isComboActive());
    EXPECT_EQ(SaveData::storedPoints() - before, 216u);
    EXPECT_EQ(work->getComboHits(), 0);
    EXPECT_EQ(int32_t(SaveData::totalWord(TotalWord::kBestCombo)), 12);
}

TEST_F(GameWorkManagerTest, DamageLeavesAtMostOneSecond)
{
    work->registerHit(1);
    work->update(0.0f);
    work->markPlayerDamaged();
    work->update(0.5f);
    EXPECT_TRUE(work->isComboActive());
    work->update(0.6f);
    EXPECT_FALSE(work->isComboActive());
}

TEST_F(GameWorkManagerTest, FlagBitsCloseOrResetTheCombo)
{
    work->registerHit(1);
    setGameFlagWordBit(1, 24);
    work->update(0.0f);
    EXPECT_FALSE(work->isComboActive());
    clearGameFlagWordBit(1, 24);

    work->registerHit(2);
    setGameFlagWordBit(13, 24);
    work->update(0.0f);
    EXPECT_FALSE(work->isComboActive());
    EXPECT_EQ(work->getComboHits(), 0);
}

TEST_F(GameWorkManagerTest, PendingPointsClamp)
{
    EXPECT_EQ(work->addPendingPoints(-5), 0);
    EXPECT_EQ(work->addPendingPoints(9999990), 9999990);
    EXPECT_EQ(work->addPendingPoints(100), 9999999);
}

TEST_F(GameWorkManagerTest, KindThresholdUnlocksInThatFrameAndKindElevenNever)
{
    SaveData::setTotalWord(TotalWord::kKindKills + 6, 4);
    work->registerKill(6, 0);
    work->update(0.016f);
    EXPECT_TRUE(isAchievementBitSet(27));
    EXPECT_EQ(SaveData::totalWord(TotalWord::kKindKills + 6), 5u);

    SaveData::setTotalWord(TotalWord::kKindKills + 3, 8);
    work->registerKill(3, 0);
    work->update(0.016f);
    EXPECT_FALSE(isAchievementBitSet(24));

    for (int i = 0; i < 50; ++i) work->registerKill(11, 0);
    work->update(0.016f);
    for (uint32_t a = 21; a <= 31; ++a)
        if (a != 27) EXPECT_FALSE(isAchievementBitSet(a)) << a;
}

TEST_F(GameWorkManagerTest, BadKindAndBonusIndexAreLoggedNotStored)
{
    work->registerKill(40, 1);
    work->countBonus(9);
    work->update(0.0f);
    EXPECT_EQ(SaveData::totalWord(TotalWord::kKills), 1u);
    EXPECT_EQ(SaveData::totalWord(TotalWord::kKillsByType + 1), 1u);
    for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(SaveData::totalWord(TotalWord::kBonus + i), 0u);
    EXPECT_NE(Hw::cErrorLog::instance().newestRecord(0), nullptr);
}

TEST_F(GameWorkManagerTest, TotalsAreCapped)
{
    SaveData::setTotalWord(TotalWord::kKills, 999998);
    SaveData::setTotalWord(TotalWord::kPoints, 9999990);
    SaveData::setTotalTime(3599998.0f);
    work->registerKill(4, 0);
    work->registerKill(4, 0);
    work->addPendingPoints(50);
    work->update(5.0f);
    EXPECT_EQ(SaveData::totalWord(TotalWord::kKills), 999999u);
    EXPECT_EQ(SaveData::totalWord(TotalWord::kPoints), 9999999u);
    EXPECT_FLOAT_EQ(SaveData::totalTime(), 3599999.0f);
}

TEST_F(GameWorkManagerTest, PhaseRecordRunsAndSameNameKeepsIt)
{
    work->beginPhaseRecord("P100_BATTLE", 1);
    EXPECT_TRUE(work->isRecording());
    work->countDatsuKill();
    work->update(1.0f);  // first frame: only noticed
    work->countDatsuKill();
    work->registerKill(0, 0);
    work->update(2.0f);
    SaveData::PhaseRecord r = SaveData::readPhaseRecord();
    EXPECT_FLOAT_EQ(r.time, 2.0f);
    EXPECT_EQ(r.datsuKills, 1);
    EXPECT_EQ(r.kills, 1);
    EXPECT_EQ(r.killedKind0to2, 1u);

    work->beginPhaseRecord("P100_BATTLE", 0);
    EXPECT_FLOAT_EQ(SaveData::readPhaseRecord().time, 2.0f);
    work->beginPhaseRecord("p100_battle", 1);
    EXPECT_FLOAT_EQ(SaveData::readPhaseRecord().time, 0.0f);
}

TEST_F(GameWorkManagerTest, EndPhaseRecordStoresTheResult)
{
    work->beginPhaseRecord("P200", 1);
    work->update(0.0f);
    work->markPlayerDamaged();
    work->update(3.0f);
    work->endPhaseRecord();
    EXPECT_FALSE(work->isRecording());
    SaveData::PhaseRecord stored;
    std::memcpy(&stored, work->getPhaseResult(), sizeof stored);
    EXPECT_FLOAT_EQ(stored.time, 3.0f);
    EXPECT_EQ(stored.damaged, 1u);
    EXPECT_EQ(SaveData::readPhaseRecord().nameHash, 0u);
    work->clearPhaseResult();
    EXPECT_EQ(work->getPhaseResult()[0], 0u);
}

}  // namespace

namespace {

TEST_F(GameWorkManagerTest, RatedRecordGoesToBestResultsUnlessABetterOneIsThere)
{
    setGameFlagWordBit(14, 31);
    GameProgress::setChapterNumber(12);
    const uint32_t requests = SaveData::storeRequestCount();
    const int32_t difficulty = getEffectiveDifficulty();
    work->beginPhaseRecord("P300", 1);
    work->update(0.0f);
    work->update(4.0f);
    work->endPhaseRecord();
    uint32_t best[SaveData::kTotalWords];
    ASSERT_TRUE(SaveData::readBestResult(2, difficulty, best));
    float time;
    std::memcpy(&time, &best[TotalWord::kTime], 4);
    EXPECT_FLOAT_EQ(time, 4.0f);
    EXPECT_EQ(best[TotalWord::kRankCode], 4u);  // no result file: rank D
    EXPECT_TRUE(SaveData::isBestResultUpdated(2, difficulty));
    EXPECT_EQ(SaveData::storeRequestCount(), requests + 1);
    EXPECT_EQ(SaveData::lastStoreRequestKind(), 0u);

    // A kept entry with a better (lower) rank is not replaced.
    best[TotalWord::kRankCode] = 1;
    SaveData::writeBestResult(2, difficulty, best);
    work->beginPhaseRecord("P300", 1);
    work->update(0.0f);
    work->update(9.0f);
    work->endPhaseRecord();
    ASSERT_TRUE(SaveData::readBestResult(2, difficulty, best));
    std::memcpy(&time, &best[TotalWord::kTime], 4);
    EXPECT_FLOAT_EQ(time, 4.0f);

    // Chapters below 10 are not rated.
    GameProgress::setChapterNumber(9);
    work->beginPhaseRecord("P300", 1);
    work->endPhaseRecord();
    EXPECT_EQ(SaveData::storeRequestCount(), requests + 2);
    GameProgress::setChapterNumber(0);
}

}  // namespace

// The numbered words are the game flags' own: words 0-11 are flag A's,
// 12-15 flag B's, with bit n the value 1 << n.
TEST(GameFlagWords, AreTheGameFlagWords)
{
    setGameFlagWordBit(12, 31);
    EXPECT_TRUE(testGameFlagB(0));
    clearGameFlagB(0);
    EXPECT_FALSE(testGameFlagWordBit(12, 31));
    setGameFlagA(32 + 6);  // word 1, value 1 << 25
    EXPECT_TRUE(testGameFlagWordBit(1, 25));
    clearGameFlagWordBit(1, 25);
    EXPECT_FALSE(testGameFlagA(32 + 6));
    EXPECT_FALSE(testGameFlagWordBit(16, 0)) << "no word 16";
}
