#include "managers/EnemyCautionRegistry.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

#include "managers/BattleStateFlags.h"
#include "managers/GameFlagWords.h"
#include "managers/GameWork.h"
#include "managers_test_support.h"
#include "phase/PhaseManager.h"
#include "sound/StageMusic.h"
#include "system/mem/ResourceHeaps.h"
#include "system/save/GameRecords.h"
#include "system/save/SaveBlock.h"
#include "ui/RadarWidget.h"

namespace {

// A recording stand-in for an enemy's caution state manager.
struct FakeEnemy {
    CautionEnemyView view;
    std::vector<CautionOrder> orders;
    uint32_t frames = 0;
};

FakeEnemy* fake(const cEnemyCautionStateManager* m)
{
    return const_cast<FakeEnemy*>(reinterpret_cast<const FakeEnemy*>(m));
}
cEnemyCautionStateManager* asManager(FakeEnemy& e) { return reinterpret_cast<cEnemyCautionStateManager*>(&e); }

bool gHasPlayer = true;

class CautionRegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::memset(&SaveBlock::gSaveWork, 0, sizeof SaveBlock::gSaveWork);
        for (uint32_t i = 0; i < kGameFlagWordCount; ++i) gameFlagWord(i)->store(0);
        CautionHooks hooks;
        hooks.frameWork = [](cEnemyCautionStateManager* m) { ++fake(m)->frames; };
        hooks.describe = [](const cEnemyCautionStateManager* m, CautionEnemyView& out) { out = fake(m)->view; };
        hooks.tell = [](cEnemyCautionStateManager* m, CautionOrder o) { fake(m)->orders.push_back(o); };
        hooks.playerPosition = [](float out[3]) {
            out[0] = out[1] = out[2] = 0.0f;
            return gHasPlayer;
        };
        EnemyCautionRegistry::setHooks(hooks);
        gHasPlayer = true;
        registry().initialize();
        ensureGlobalHeap();
        ASSERT_TRUE(GameWorkManager::create(&g_GlobalHeap));
        GameWorkManager::getInstance()->reset();
        StageMusic::reset();
        StageMusic::setState(7);
        RadarWidget::setWidget(&radar);
        BattleStateFlags::clearBattleFlags();
    }
    void TearDown() override
    {
        registry().finalize();
        EnemyCautionRegistry::setHooks(CautionHooks{});
        RadarWidget::setWidget(nullptr);
        GameWorkManager::destroy();
    }
    static EnemyCautionRegistry& registry() { return EnemyCautionRegistry::instance(); }

    // Tuning: rows of countdown units per second (near 1, middle 2, far 4),
    // step time 1000, distances 10 / 20 / 30, calm limit 2.
    void tune()
    {
        std::vector<std::array<float, 4>> table(268);
        table[262] = {1, 1, 1, 0};
        table[263] = {2, 2, 2, 0};
        table[264] = {4, 4, 4, 0};
        table[265] = {1000, 0, 0, 0};
        table[266] = {10, 20, 30, 0};
        table[267] = {2, 0, 0, 0};
        registry().setTuning(reinterpret_cast<const float(*)[4]>(table.data()), uint32_t(table.size()));
    }
    FakeEnemy& enemyAt(float distance, int32_t level = 1)
    {
        enemies.emplace_back();
        FakeEnemy& e = enemies.back();
        e.view.alive = e.view.hasLevel = true;
        e.view.level = level;
        e.view.objectId = 0x20010;
        e.view.position[0] = distance;
        EXPECT_TRUE(registry().add(asManager(e)));
        return e;
    }
    void writeTotals() { GameWorkManager::getInstance()->update(0.0f); }
    uint32_t alertsCounted()
    {
        writeTotals();
        return SaveData::totalWord(TotalWord::kCounterC);
    }

    std::deque<FakeEnemy> enemies;
    RadarWidget radar;
};

std::string cue(const char* theme)
{
    char b[64];
    std::snprintf(b, sizeof b, "bgm_p%03x_statusSB_%s", PhaseManager::currentPhase(), theme);
    return b;
}

// Runs frames until the phase changes (at most `limit`); the frames run.
uint32_t framesUntilChange(uint32_t limit)
{
    const uint32_t from = EnemyCautionRegistry::instance().currentPhase();
    for (uint32_t n = 1; n <= limit; ++n) {
        EnemyCautionRegistry::instance().frameUpdate();
        if (EnemyCautionRegistry::instance().currentPhase() != from) return n;
    }
    return limit + 1;
}

TEST_F(CautionRegistryTest, PhaseWalkNormalAlertEvasionCautionNormal)
{
    tune();
    FakeEnemy& e = enemyAt(5.0f, 4);
    e.view.engaged = true;
    registry().enterAlert(true);
    EXPECT_EQ(registry().currentPhase(), EnemyCautionRegistry::kAlert);
    EXPECT_EQ(e.orders.back(), CautionOrder::kAlert);
    EXPECT_EQ(StageMusic::playingTheme(), cue("battle"));
    registry().frameUpdate();
    EXPECT_EQ(registry().currentPhase(), EnemyCautionRegistry::kAlert);
    EXPECT_EQ(radar.gauge, RadarWidget::Gauge::kAlert);
    EXPECT_EQ(e.frames, 1u);

    // Calm for the limit (2 s at a rate of 1 per frame): evasion, not caution.
    e.view.engaged = false;
    e.view.level = 2;
    EXPECT_EQ(framesUntilChange(10), 2u);
    EXPECT_EQ(registry().currentPhase(), EnemyCautionRegistry::kEvasion);
    EXPECT_EQ(e.orders.back(), CautionOrder::kEvasion);
    EXPECT_EQ(radar.gauge, RadarWidget::Gauge::kEvasion);

    // Near row: 1.01 units a frame from 99.99.
    EXPECT_EQ(framesUntilChange(200), 99u);
    EXPECT_EQ(registry().currentPhase(), EnemyCautionRegistry::kCaution);
    EXPECT_EQ(e.orders.back(), CautionOrder::kCaution);
    EXPECT_EQ(StageMusic::playingTheme(), cue("stealth"));

    EXPECT_EQ(framesUntilChange(200), 99u);
    EXPECT_EQ(registry().currentPhase(), EnemyCautionRegistry::kNormal);
    EXPECT_EQ(e.orders.back(), CautionOrder::kNormal);
    EXPECT_EQ(radar.gauge, RadarWidget::Gauge::kHidden);
    EXPECT_EQ(StageMusic::playingTheme(), cue("stage"));
}

TEST_F(CautionRegistryTest, ForcedBattleStaysWithoutEnemies)
{
    tune();
    registry().enterForcedBattle();
    EXPECT_TRUE(registry().isAlertPhase());
    EXPECT_EQ(framesUntilChange(5), 6u);
    EXPECT_EQ(registry().currentPhase(), EnemyCautionRegistry::kForcedBattle);
}

TEST_F(CautionRegistryTest, UntunedRegistryEndsAtOnce)
{
    FakeEnemy& e = enemyAt(5.0f, 2);
    (void)e;
    struct Case {
        const char* name;
        void (*enter)(EnemyCautionRegistry&);
    } cases[] = {
        {"alert", [](EnemyCautionRegistry& r) { r.enterAlert(true); }},
        {"evasion", [](EnemyCautionRegistry& r) { r.enterEvasion(true); }},
        {"caution", [](EnemyCautionRegistry& r) { r.enterCaution(true, true); }},
    };
    for (const Case& c : cases) {
        c.enter(registry());
        registry().frameUpdate();
        EXPECT_EQ(registry().currentPhase(), EnemyCautionRegistry::kNormal) << c.name;
    }
}

TEST_F(CautionRegistryTest, ZeroRowEndsTheCountdownAtOnce)
{
    setGameFlagWordBit(0, 25);  // keep the phase to look at the countdown
    enemyAt(5.0f, 2);
    registry().enterCaution(false, false);
    registry().frameUpdate();
    EXPECT_LE(registry().countdown(), 0.0f);
    EXPECT_EQ(registry().ended(), 1u);
    // Word 0 bit 25 holds the phase.
    EXPECT_EQ(registry().currentPhase(), EnemyCautionRegistry::kCaution);
    clearGameFlagWordBit(0, 25);
    registry().frameUpdate();
    EXPECT_EQ(registry().currentPhase(), EnemyCautionRegistry::kNormal);
}

TEST_F(CautionRegistryTest, RowsAtTheirExactBounds)
{
    tune();
    struct Case {
        float distance;
        float speed;
    } cases[] = {{9.99f, 1.0f + 0.01f}, {10.0f, 0.5f + 0.01f}, {19.99f, 0.5f + 0.01f}, {20.0f, 0.25f + 0.01f}};
    for (const Case& c : cases) {
        registry().initialize();
        tune();
        enemies.clear();
        enemyAt(c.distance, 2);
        registry().enterAlert(false);  // the countdown starts with the alert
        registry().enterEvasion(false);
        registry().frameUpdate();
        EXPECT_FLOAT_EQ(radar.speed, c.speed) << c.distance;
        EXPECT_EQ(registry().currentPhase(), EnemyCautionRegistry::kEvasion) << c.distance;
    }
}

TEST_F(CautionRegistryTest, AlertsCountOnce)
{
    registry().enterAlert(false);
    registry().enterAlert(false);
    registry().enterForcedBattle();
    EXPECT_EQ(alertsCounted(), 1u);
    registry().enterNormal(false);
    registry().enterForcedBattle();
    EXPECT_EQ(alertsCounted(), 2u);
}

TEST_F(CautionRegistryTest, AlertFromEightThreadsCountsOne)
{
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) threads.emplace_back([] { EnemyCautionRegistry::instance().enterAlert(false); });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(alertsCounted(), 1u);
}

TEST_F(CautionRegistryTest, ListAndDistances)
{
    EXPECT_FLOAT_EQ(registry().nearestEnemyDistance(), 10000.0f);
    FakeEnemy& a = enemyAt(12.0f);
    enemyAt(7.0f);
    EXPECT_FALSE(registry().add(asManager(a)));
    EXPECT_FLOAT_EQ(registry().nearestEnemyDistance(), 7.0f);
    EXPECT_TRUE(registry().anyEnemyWithin(7.5f));
    EXPECT_FALSE(registry().anyEnemyWithin(7.0f));
    gHasPlayer = false;
    EXPECT_FLOAT_EQ(registry().nearestEnemyDistance(), -1.0f);
    gHasPlayer = true;
    EXPECT_TRUE(registry().removeManager(asManager(a)));
    EXPECT_FALSE(registry().removeManager(asManager(a)));
    EXPECT_EQ(registry().managerCount(), 1u);
    registry().finalize();
    EXPECT_FALSE(registry().add(asManager(a)));
}

TEST_F(CautionRegistryTest, BattleFlags)
{
    registry().enterCaution(false, false);
    BattleStateFlags::setPhaseBattle(1);
    BattleStateFlags::updateBattleFlags();
    EXPECT_TRUE(BattleStateFlags::isNowBattle());
    EXPECT_FALSE(BattleStateFlags::testBit0());
    BattleStateFlags::setPhaseBattle(0);

    BattleStateFlags::setForceBattle(2);
    EXPECT_FALSE(BattleStateFlags::testBit3());
    EXPECT_EQ(registry().currentPhase(), EnemyCautionRegistry::kForcedBattle);

    BattleStateFlags::updateBattleFlags();
    EXPECT_TRUE(BattleStateFlags::testBit0());
    registry().enterCaution(false, false);
    BattleStateFlags::updateBattleFlags();
    EXPECT_FALSE(BattleStateFlags::testBit0());
    EXPECT_EQ(BattleStateFlags::previous() & 1u, 1u);

    BattleStateFlags::setForceBattle(1);
    EXPECT_TRUE(BattleStateFlags::testBit3());
    EXPECT_TRUE(BattleStateFlags::isNowBattle());
    BattleStateFlags::setForceBattle(0);
    EXPECT_FALSE(BattleStateFlags::testBit3());
    EXPECT_EQ(registry().currentPhase(), EnemyCautionRegistry::kNormal);
    EXPECT_EQ(radar.gauge, RadarWidget::Gauge::kHidden);
    EXPECT_EQ(StageMusic::playingTheme(), cue("stage"));
}

}  // namespace
