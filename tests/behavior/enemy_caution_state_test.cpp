// The enemy caution manager: level records from table rows, the transition
// table with the hooks it calls on a recording enemy, the alarm words, the
// stage alert state, perception events and the sub-state stack.
#include <cstring>
#include <string>
#include <vector>

#include "behavior/BehaviorClassTable.h"
#include "behavior/EnemyCautionState.h"
#include "behavior_test_support.h"
#include "enemy/BehaviorEmBase.h"
#include "managers/EnemyCautionRegistry.h"
#include "managers/GameWork.h"
#include "managers/SenseEventTable.h"

using namespace behaviortest;

namespace {

constexpr uint32_t kEnemyId = 0x20010u;

class RecordingEnemy : public BehaviorEmBase {
public:
    static Behavior* make(Hw::cHeap*) { return new RecordingEnemy; }
    bool setup() override { return true; }
    std::vector<std::string> log;
    bool allowChange = true;

    void onCautionRaisedTo1() override { log.push_back("raised1"); }
    void onCautionRaisedTo2() override { log.push_back("raised2"); }
    void onCautionRaisedTo3() override { log.push_back("raised3"); }
    void onCautionRaisedTo4() override { log.push_back("raised4"); }
    void onCautionLoweredTo1() override { log.push_back("lowered1"); }
    void onCautionLoweredTo2() override { log.push_back("lowered2"); }
    void onCautionLoweredTo3() override { log.push_back("lowered3"); }
    void onCautionLoweredTo4() override { log.push_back("lowered4"); }
    void onCautionLeave1() override { log.push_back("leave1"); }
    void onCautionLeave2() override { log.push_back("leave2"); }
    void onCautionLeave3() override { log.push_back("leave3"); }
    void onCautionLeave4() override { log.push_back("leave4"); }
    bool canChangeCautionLevel() override { return allowChange; }
};

float idWord(int32_t id)
{
    float f;
    std::memcpy(&f, &id, sizeof(f));
    return f;
}

// Rows of levels 1-4: id, A, time limit, near yaw/pitch/range, wide
// yaw/pitch/range.
std::vector<float> table()
{
    std::vector<float> rows;
    for (int32_t id = 1; id <= 4; ++id) {
        const float r[9] = {idWord(id), 10.0f * id, 30.0f, 0.5f, 0.3f, 8.0f, 1.5f, 0.6f, 20.0f + id};
        rows.insert(rows.end(), r, r + 9);
    }
    return rows;
}

class CautionTest : public EntityScene {
protected:
    void SetUp() override
    {
        EntityScene::SetUp();
        BehaviorClassTable::installClass(kEnemyId, &RecordingEnemy::make);
        EnemyCautionRegistry::instance().initialize();
        SenseEventTable::instance().clear();
        Entity* e = system_->createEntity(nullptr, kEnemyId, nullptr);
        ASSERT_NE(e, nullptr);
        enemy = static_cast<RecordingEnemy*>(e->getBehavior());
        const std::vector<float> rows = table();
        ASSERT_TRUE(manager.initialize(e, -1, rows.data(), 4));
    }
    void TearDown() override
    {
        system_->releaseAll();
        BehaviorClassTable::removeClass(kEnemyId);
        EntityScene::TearDown();
    }
    // Level k with an empty log.
    void at(int32_t k)
    {
        manager.setLevel(k);
        enemy->log.clear();
    }

    RecordingEnemy* enemy = nullptr;
    cEnemyCautionStateManager manager;
};

TEST_F(CautionTest, RecordsAreBuiltFromRowsWithYawsAndRangesSquared)
{
    EXPECT_EQ(manager.parametersLoaded, 1u);
    EXPECT_EQ(manager.flags & cEnemyCautionStateManager::kFlagActive, cEnemyCautionStateManager::kFlagActive);
    EXPECT_FLOAT_EQ(manager.alertQueryRadius, 30.0f);
    const CautionLevelRecord& r = manager.records[3];
    EXPECT_EQ(r.levelId, 3);
    EXPECT_FLOAT_EQ(r.valueA, 30.0f);
    EXPECT_FLOAT_EQ(r.timeLimit, 30.0f);
    EXPECT_FLOAT_EQ(r.nearYaw, 0.25f);
    EXPECT_FLOAT_EQ(r.nearPitch, 0.3f);
    EXPECT_FLOAT_EQ(r.nearRange2, 64.0f);
    EXPECT_FLOAT_EQ(r.wideYaw, 2.25f);
    EXPECT_FLOAT_EQ(r.widePitch, 0.6f);
    EXPECT_FLOAT_EQ(r.wideRange2, 23.0f * 23.0f);
    EXPECT_EQ(EnemyCautionRegistry::instance().managerCount(), 1u);
}

TEST_F(CautionTest, RowsNamingAnUnknownLevelAreSkipped)
{
    const CautionLevelRecord before = manager.records[2];
    const float rows[18] = {idWord(7), 1, 2, 3, 4, 5, 6, 7, 8, idWord(-1), 1, 2, 3, 4, 5, 6, 7, 8};
    manager.setLevelParams(rows, 2);
    EXPECT_EQ(std::memcmp(&before, &manager.records[2], sizeof(before)), 0);
    for (const CautionLevelRecord& r : manager.records) EXPECT_NE(r.valueA, 1.0f);
}

TEST_F(CautionTest, NoTableLeavesTheManagerInactive)
{
    cEnemyCautionStateManager other;
    EXPECT_FALSE(other.initialize(enemy->entity, -1, nullptr, 0));
    other.setLevel(1);
    EXPECT_FALSE(other.canChangeLevel());
    other.raiseLevel();
    EXPECT_EQ(other.getLevel(), 1);
}

TEST_F(CautionTest, TransitionTableCallsTheHooksInOrder)
{
    struct Case {
        int32_t from;
        void (*op)(cEnemyCautionStateManager&);
        int32_t to;
        std::vector<std::string> hooks;
    };
    const std::vector<Case> cases = {
        {1, [](cEnemyCautionStateManager& m) { m.raiseLevel(); }, 2, {"leave1", "raised2"}},
        {2, [](cEnemyCautionStateManager& m) { m.raiseLevel(); }, 3, {"leave2", "raised3"}},
        {3, [](cEnemyCautionStateManager& m) { m.raiseLevel(); }, 4, {"leave3", "raised4"}},
        {4, [](cEnemyCautionStateManager& m) { m.raiseLevel(); }, 4, {}},
        {1, [](cEnemyCautionStateManager& m) { m.setAlert(true); }, 4, {"leave1", "raised4"}},
        {4, [](cEnemyCautionStateManager& m) { m.setAlert(true); }, 4, {}},
        {1, [](cEnemyCautionStateManager& m) { m.raiseToLevel2(true); }, 2, {"leave1", "raised2"}},
        {3, [](cEnemyCautionStateManager& m) { m.raiseToLevel2(true); }, 3, {}},
        {2, [](cEnemyCautionStateManager& m) { m.raiseToLevel3(true); }, 3, {"leave2", "raised3"}},
        {4, [](cEnemyCautionStateManager& m) { m.raiseToLevel3(true); }, 4, {}},
        {4, [](cEnemyCautionStateManager& m) { m.lowerToLevel3(true); }, 3, {"leave4", "lowered3"}},
        {2, [](cEnemyCautionStateManager& m) { m.lowerToLevel3(true); }, 2, {}},
        {4, [](cEnemyCautionStateManager& m) { m.lowerToLevel2(true); }, 2, {"leave4", "lowered2"}},
        {1, [](cEnemyCautionStateManager& m) { m.lowerToLevel2(true); }, 1, {}},
        {3, [](cEnemyCautionStateManager& m) { m.resetToLevel1(true); }, 1, {"leave3", "lowered1"}},
        {1, [](cEnemyCautionStateManager& m) { m.resetToLevel1(true); }, 1, {}},
        {3, [](cEnemyCautionStateManager& m) { m.lowerLevel(); }, 2, {"leave3", "lowered2"}},
        {2, [](cEnemyCautionStateManager& m) { m.changeLevel(0, true); }, 0, {"leave2"}},
        {1, [](cEnemyCautionStateManager& m) { m.stepFromAlertCall(true); }, 3, {"leave1", "raised3"}},
        {4, [](cEnemyCautionStateManager& m) { m.stepFromAlertCall(true); }, 2, {"leave4", "lowered2"}},
        {2, [](cEnemyCautionStateManager& m) { m.stepFromAlertCall(true); }, 2, {}},
        {2, [](cEnemyCautionStateManager& m) { m.stepToSearch(true); }, 3, {"leave2", "raised3"}},
        {4, [](cEnemyCautionStateManager& m) { m.stepToSearch(true); }, 3, {"leave4", "lowered3"}},
        {3, [](cEnemyCautionStateManager& m) { m.stepToSearch(true); }, 3, {}},
        {3, [](cEnemyCautionStateManager& m) { m.changeLevel(3, true); }, 3, {}},
        {0, [](cEnemyCautionStateManager& m) { m.changeLevel(2, true); }, 0, {}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        at(cases[i].from);
        cases[i].op(manager);
        EXPECT_EQ(manager.getLevel(), cases[i].to) << "case " << i;
        EXPECT_EQ(enemy->log, cases[i].hooks) << "case " << i;
        if (manager.getLevel() == cases[i].to && cases[i].to >= 1 && cases[i].to <= 4) {
            EXPECT_EQ(manager.current.levelId, cases[i].to) << "case " << i;
        }
    }
}

TEST_F(CautionTest, RefusedWhenFixedDisabledOrTheOwnerSaysNo)
{
    at(1);
    enemy->allowChange = false;
    manager.raiseLevel();
    EXPECT_EQ(manager.getLevel(), 1);
    enemy->allowChange = true;
    manager.enabled = 0;
    manager.setAlert(true);
    EXPECT_EQ(manager.getLevel(), 1);
    manager.enabled = 1;
    manager.setFlagBit(7);  // bit 24: fixed
    EXPECT_NE(manager.flags & cEnemyCautionStateManager::kFlagFixed, 0u);
    manager.setAlert(true);
    EXPECT_EQ(manager.getLevel(), 1);
    EXPECT_TRUE(enemy->log.empty());
    manager.clearFlagBit(7);
    EXPECT_TRUE(manager.canChangeLevel());
}

TEST_F(CautionTest, ADyingOwnerDropsTheLevelToZeroWithoutHooks)
{
    at(3);
    enemy->dyingWord = 1;
    manager.raiseLevel();
    EXPECT_EQ(manager.getLevel(), 0);
    EXPECT_TRUE(enemy->log.empty());
}

TEST_F(CautionTest, RaiseToAlertSetsAlarmPhaseAndPostsQueries)
{
    at(3);
    enemy->targetPoint = {{1.0f, 2.0f, 3.0f}, 0.0f};
    enemy->senseCreationWord = 77;
    manager.raiseLevel();
    EXPECT_EQ(manager.getLevel(), 4);
    EXPECT_EQ(enemy->alarmStage, 2);
    EXPECT_EQ(enemy->alarmCountdown, 120);
    EXPECT_EQ(manager.alertRaised, 1u);
    EXPECT_EQ(EnemyCautionRegistry::instance().currentPhase(), 2u);
    EXPECT_EQ(EnemyCautionRegistry::instance().getAlertSource(), enemy->entity->getHandle());
    const std::vector<SenseEvent> events = SenseEventTable::instance().events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, 2);
    EXPECT_FALSE(events[0].cylinder);
    EXPECT_FLOAT_EQ(events[0].value0, 0.5f);
    EXPECT_FLOAT_EQ(events[0].value1, 0.0f);
    EXPECT_EQ(events[0].creationWord, 77);
    EXPECT_FLOAT_EQ(events[0].position.z, 3.0f);
    EXPECT_TRUE(events[1].cylinder);
    EXPECT_FLOAT_EQ(events[1].value1, 180.0f);
    EXPECT_EQ(events[1].creationWord, -1);
    EXPECT_FLOAT_EQ(events[1].radius, 30.0f);
    EXPECT_FLOAT_EQ(events[1].height, 40.0f);
    EXPECT_FLOAT_EQ(events[1].areaCentre.y, enemy->getPosition()->y - 20.0f);

    // A second alert after lowering to 3 keeps the alarm words (already raised).
    manager.lowerToLevel3(true);
    enemy->alarmStage = 7;
    manager.setAlert(false);
    EXPECT_EQ(enemy->alarmStage, 7);
    EXPECT_EQ(SenseEventTable::instance().events().size(), 2u);
    // Lowering to 2 clears the raised mark; lowering to 1 resets the alarm.
    manager.lowerToLevel2(true);
    EXPECT_EQ(manager.alertRaised, 0u);
    manager.resetToLevel1(true);
    EXPECT_EQ(enemy->alarmStage, 0);
}

TEST_F(CautionTest, AlarmSuppressionBits)
{
    at(1);
    manager.setFlag28(true);
    manager.raiseToLevel2(false);
    EXPECT_EQ(enemy->alarmStage, 0);
    EXPECT_EQ(EnemyCautionRegistry::instance().currentPhase(), 1u);
    EXPECT_TRUE(SenseEventTable::instance().events().empty());
    manager.setFlag29(true);
    manager.setAlert(true);
    EXPECT_EQ(enemy->alarmStage, 0);
    enemy->alarmStage = 5;
    manager.setFlag27(true);
    manager.resetToLevel1(true);
    EXPECT_EQ(enemy->alarmStage, 5);
}

TEST_F(CautionTest, NotifyAlertTakesTheSourcesPosition)
{
    at(1);
    Entity* source = system_->createEntity(nullptr, kPlainId, nullptr);
    ASSERT_NE(source, nullptr);
    const Hw::cVec4 where{{4.0f, 5.0f, 6.0f}, 1.0f};
    manager.notifyAlert(nullptr, where);
    EXPECT_EQ(manager.getLevel(), 4);
    EXPECT_FLOAT_EQ(manager.alertPosition.x, 4.0f);
    at(1);
    manager.notify(3, source, where);
    EXPECT_EQ(manager.getLevel(), 3);
    EXPECT_EQ(manager.alertSource, source->getHandle());
    EXPECT_FLOAT_EQ(manager.alertPosition.x, source->getBehavior()->getPosition()->x);
}

TEST_F(CautionTest, SubStateStack)
{
    EXPECT_EQ(manager.getSubState(), -1);
    EXPECT_FLOAT_EQ(manager.getSubStateTime(), -1.0f);
    manager.pushSubState(5, 2.5f);
    EXPECT_EQ(manager.getSubState(), 5);
    manager.tickSubState(enemy);
    manager.tickSubState(enemy);
    EXPECT_EQ(manager.getSubState(), 5);
    manager.tickSubState(enemy);
    EXPECT_EQ(manager.getSubState(), -1);
    EXPECT_FLOAT_EQ(manager.subStateTime, -1.0f);

    manager.pushSubState(9, -1.0f);
    for (int i = 0; i < 100; ++i) manager.tickSubState(enemy);
    EXPECT_EQ(manager.getSubState(), 9);

    manager.clearSubStates();
    for (uint32_t i = 0; i < 9; ++i) manager.pushSubState(i, 10.0f + i);
    EXPECT_EQ(manager.getSubState(), 7);
    manager.popSubState();
    EXPECT_EQ(manager.getSubState(), 6);
    EXPECT_FLOAT_EQ(manager.subStateTime, 16.0f);
}

TEST_F(CautionTest, FixedManagerKeepsItsAnchor)
{
    cEnemyCautionStateManager fixed;
    EXPECT_TRUE(fixed.initializeFixed(enemy->entity, 12, true, 3));
    EXPECT_TRUE(fixed.isFixedAt(12));
    EXPECT_NE(fixed.flags & cEnemyCautionStateManager::kFlagEyeTracking, 0u);
    fixed.raiseLevel();
    fixed.setAlert(true);
    EXPECT_TRUE(fixed.isFixedAt(12));
}

// Perception without a cast manager: every sight check finds no cast
// result, which counts as clear sight. The enemy stands at the origin
// looking along +z.
class PerceptionTest : public CautionTest {
protected:
    void SetUp() override
    {
        CautionTest::SetUp();
        ASSERT_TRUE(PlayerManager::create());
        ASSERT_TRUE(SituationManager::create(&g_SceneWorkHeap));
        player = system_->createEntity(nullptr, kPlainId, nullptr);
        ASSERT_NE(player, nullptr);
        PlayerManager::getInstance()->setPlayerEntity(player);
    }
    void TearDown() override
    {
        SituationManager::destroy();
        PlayerManager::destroy();
        CautionTest::TearDown();
    }
    void placePlayer(float x, float y, float z) { player->getBehavior()->setPosition({{x, y, z}, 1.0f}); }
    // Updates until the level changes; the number of updates (limit + 1
    // when it did not).
    int updatesUntilChange(int limit)
    {
        const int32_t start = manager.getLevel();
        for (int i = 1; i <= limit; ++i) {
            manager.update();
            if (manager.getLevel() != start) return i;
        }
        return limit + 1;
    }
    Entity* player = nullptr;
};

TEST_F(PerceptionTest, TheFirstSightCheckCountsAsClear)
{
    EXPECT_TRUE(manager.hasNoSightResult());
    EXPECT_TRUE(manager.checkSightResult(player));
}

TEST_F(PerceptionTest, NearConeAlertWaitsForTheNoticedBit)
{
    placePlayer(0.0f, 0.0f, 5.0f);
    at(3);
    EXPECT_EQ(updatesUntilChange(40), 21) << "the noticed bit sets after more than 20 frames";
    EXPECT_EQ(manager.getLevel(), 4);
    EXPECT_NE(manager.flags & cEnemyCautionStateManager::kFlagSightClear, 0u);
    EXPECT_EQ(manager.alertSource, player->getHandle());

    at(3);
    manager.flags &= ~cEnemyCautionStateManager::kFlagNoticed;
    manager.noticeTime = 0.0f;
    manager.setFlagBit(9);  // bit 22: notice at once
    EXPECT_EQ(updatesUntilChange(5), 1);
    EXPECT_EQ(manager.getLevel(), 4);
    EXPECT_EQ(enemy->cautionLevel, 3) << "mirrored before the rise";
}

TEST_F(PerceptionTest, OutsideTheYawLimitsNothingIsSeen)
{
    manager.setFlagBit(9);
    for (float z : {-3.0f, -15.0f}) {
        placePlayer(0.0f, 0.0f, z);
        at(1);
        EXPECT_EQ(updatesUntilChange(60), 61) << z;
        EXPECT_EQ(manager.flags & cEnemyCautionStateManager::kFlagNoticed, 0u) << z;
    }
}

TEST_F(PerceptionTest, WideConeRaisesAfterTheTimeLimit)
{
    manager.setFlagBit(9);
    placePlayer(0.0f, 0.0f, 15.0f);  // beyond the near range, inside the wide one
    at(1);
    // Inside the wide range the distance term adds nothing: one per frame
    // until the level time passes 30.
    EXPECT_EQ(updatesUntilChange(200), 31);
    EXPECT_EQ(manager.getLevel(), 2);
    EXPECT_FLOAT_EQ(manager.levelTime, 0.0f) << "zeroed by the level set";
}

TEST_F(PerceptionTest, WithoutATimeLimitOnlyNoiseRaises)
{
    std::vector<float> rows = table();
    for (size_t i = 0; i < rows.size(); i += 9) rows[i + 2] = 0.0f;
    manager.setLevelParams(rows.data(), 4);
    manager.setFlagBit(9);
    placePlayer(0.0f, 0.0f, 15.0f);
    at(1);
    EXPECT_EQ(updatesUntilChange(100), 101);
    EXPECT_NE(manager.flags & cEnemyCautionStateManager::kFlagNoticed, 0u);
    SituationManager::getInstance()->postSoundEvent({{3.0f, 0.0f, 3.0f}, 1.0f});
    EXPECT_EQ(updatesUntilChange(1), 1);
    EXPECT_EQ(manager.getLevel(), 2);
    SituationManager::getInstance()->update();
    SituationManager::getInstance()->postSoundEvent({{30.0f, 0.0f, 0.0f}, 1.0f});
    EXPECT_EQ(updatesUntilChange(5), 6) << "a sound beyond 10.0 is not heard";
}

// A player whose first concealment query answers true is not seen at
// levels 1 and 2, and seen at 3.
class HiddenPlayer : public Behavior {
public:
    static Behavior* make(Hw::cHeap*) { return new HiddenPlayer; }
    bool setup() override { return true; }
    uint32_t queryHookS() override { return 1; }
};

TEST_F(PerceptionTest, AConcealedPlayerIsSeenOnlyAtRaisedSuspicion)
{
    constexpr uint32_t kHiddenId = 0x90077u;
    BehaviorClassTable::installClass(kHiddenId, &HiddenPlayer::make);
    Entity* hidden = system_->createEntity(nullptr, kHiddenId, nullptr);
    ASSERT_NE(hidden, nullptr);
    PlayerManager::getInstance()->setPlayerEntity(hidden);
    hidden->getBehavior()->setPosition({{0.0f, 0.0f, 5.0f}, 1.0f});
    manager.setFlagBit(9);
    for (int32_t level : {1, 2}) {
        at(level);
        EXPECT_EQ(updatesUntilChange(40), 41) << level;
        EXPECT_EQ(manager.flags & cEnemyCautionStateManager::kFlagNoticed, 0u) << level;
    }
    at(3);
    EXPECT_EQ(updatesUntilChange(2), 1);
    EXPECT_EQ(manager.getLevel(), 4);
    BehaviorClassTable::removeClass(kHiddenId);
}

TEST_F(PerceptionTest, TheNoticedBitClearsOnceTheTimerPassesTwenty)
{
    manager.setFlagBit(9);
    manager.setFlag28(true);
    placePlayer(0.0f, 0.0f, 15.0f);
    at(1);
    manager.enabled = 0;  // locked: perception runs, levels stay
    manager.update();
    EXPECT_NE(manager.flags & cEnemyCautionStateManager::kFlagNoticed, 0u);
    placePlayer(0.0f, 0.0f, -15.0f);
    // The frame that set the bit left the timer at 1.
    for (int i = 0; i < 19; ++i) manager.update();
    EXPECT_NE(manager.flags & cEnemyCautionStateManager::kFlagNoticed, 0u);
    manager.update();
    EXPECT_EQ(manager.flags & cEnemyCautionStateManager::kFlagNoticed, 0u);
    EXPECT_EQ(manager.getLevel(), 1);
}

}  // namespace
