// The enemy base: the choice of the cut piece that stays the enemy, the
// body-or-self forwarding, the fall-and-hover step, the relation to the
// player, the life countdown and the periodic check.
#include <cmath>
#include <thread>
#include <vector>

#include "battle/Collision.h"
#include "managers/ActiveEnemyList.h"
#include "managers/EnemySetTable.h"

#include "behavior/BehaviorClassTable.h"
#include "behavior/behavior_test_support.h"
#include "enemy/BehaviorEmBase.h"
#include "managers/GameWork.h"
#include "system/save/GameRecords.h"

using namespace behaviortest;

namespace {

constexpr uint32_t kEnemyId = 0x20020u, kBodyId = 0x20021u, kSetupEnemyId = 0x20022u;

// An enemy with the base class's own set-up and clean-up.
class SetupEnemy : public BehaviorEmBase {
public:
    static Behavior* make(Hw::cHeap*) { return new SetupEnemy; }
};

class Enemy : public BehaviorEmBase {
public:
    static Behavior* make(Hw::cHeap*) { return new Enemy; }
    bool setup() override { return true; }
    int enables = 0, disables = 0;
    void enable() override
    {
        ++enables;
        BehaviorEmBase::enable();
    }
    void disable() override
    {
        ++disables;
        BehaviorEmBase::disable();
    }
};

class EmBaseTest : public EntityScene {
protected:
    void SetUp() override
    {
        EntityScene::SetUp();
        BehaviorClassTable::installClass(kEnemyId, &Enemy::make);
        BehaviorClassTable::installClass(kBodyId, &Enemy::make);
        BehaviorClassTable::installClass(kSetupEnemyId, &SetupEnemy::make);
        enemy = spawn(kEnemyId);
        ASSERT_NE(enemy, nullptr);
    }
    void TearDown() override
    {
        system_->releaseAll();
        BehaviorClassTable::removeClass(kEnemyId);
        BehaviorClassTable::removeClass(kBodyId);
        BehaviorClassTable::removeClass(kSetupEnemyId);
        EntityScene::TearDown();
    }
    Enemy* spawn(uint32_t id)
    {
        Entity* e = system_->createEntity(nullptr, id, nullptr);
        return e != nullptr ? static_cast<Enemy*>(e->getBehavior()) : nullptr;
    }
    Enemy* enemy = nullptr;
};

TEST_F(EmBaseTest, TheEnemyStandsOnTheFightingActor)
{
    EXPECT_NE(behaviorCast<BehaviorAppBase>(enemy), nullptr);
    EXPECT_NE(behaviorCast<BehaviorEmBase>(enemy), nullptr);
}

TEST_F(EmBaseTest, FillDefaultIdsKeepsThePieceWithTheMostUnseveredParts)
{
    const uint32_t me = enemy->getTypeObjId();
    struct Case {
        std::vector<BehaviorEmBase::CutPieceInfo> pieces;
        int32_t kept;
    };
    const std::vector<Case> cases = {
        {{{me, 0b1111, 0b0011}, {me, 0b0111, 0}, {0x30010, 0xFF, 0}}, 1},
        {{{me, 0b0011, 0}, {me, 0b1100, 0}}, 1},  // a tie: the later one
        {{{me, 0b0111, 0}, {me, 0b0011, 0}}, 0},
        {{{0x30010, 0xFF, 0}}, -1},
    };
    for (size_t c = 0; c < cases.size(); ++c) {
        const auto& pieces = cases[c].pieces;
        std::vector<uint32_t> entries(pieces.size() * 3, 0);
        EXPECT_EQ(enemy->fillDefaultIds(entries.data(), pieces.data(), static_cast<uint32_t>(pieces.size())),
                  cases[c].kept)
            << c;
        for (size_t i = 0; i < pieces.size(); ++i) {
            const uint32_t expected = static_cast<int32_t>(i) == cases[c].kept ? me : BehaviorEmBase::kGenericPieceId;
            EXPECT_EQ(entries[i * 3], expected) << c << " piece " << i;
        }
    }
    EXPECT_FALSE(enemy->entity->isAlive()) << "no piece stayed the enemy: released";
}

TEST_F(EmBaseTest, WithABodyThePiecesBecomeTheBody)
{
    Enemy* bodyActor = spawn(kBodyId);
    ASSERT_NE(bodyActor, nullptr);
    enemy->body.set(bodyActor->entity);
    const uint32_t me = enemy->getTypeObjId();
    const BehaviorEmBase::CutPieceInfo pieces[2] = {{me, 0b1, 0}, {me, 0b11, 0}};
    uint32_t entries[6] = {};
    EXPECT_EQ(enemy->fillDefaultIds(entries, pieces, 2), 1);
    const uint32_t bodyType = bodyActor->getTypeObjId();
    EXPECT_EQ(entries[3], bodyType);
    EXPECT_EQ(entries[5], 1u);
    EXPECT_EQ(entries[0], bodyType);
    EXPECT_EQ(entries[1], enemy->entity->getObjId());

    enemy->disable();
    EXPECT_EQ(bodyActor->disables, 1);
    enemy->enable();
    EXPECT_EQ(bodyActor->enables, 1);
}

TEST_F(EmBaseTest, FallAndHover)
{
    enemy->resetMovement();
    enemy->frameTimeRate = 1.0f;
    // The movement lock zeroes V but keeps w.
    enemy->moveVelocity = {{1.0f, 2.0f, 3.0f}, 7.0f};
    enemy->setMoveFlag();
    enemy->appHook();
    EXPECT_EQ(enemy->moveVelocity.x, 0.0f);
    EXPECT_EQ(enemy->moveVelocity.y, 0.0f);
    EXPECT_EQ(enemy->moveVelocity.w, 7.0f);
    enemy->clearMoveFlag();

    // Rising: gravity x 0.9; at the top the pending hover starts.
    enemy->moveVelocity.y = 0.005f;
    enemy->hoverPending = 1;
    enemy->hoverTime = 3.0f;
    enemy->appHook();
    EXPECT_EQ(enemy->moveVelocity.y, 0.0f);
    EXPECT_EQ(enemy->hoverPending, 0u);
    EXPECT_FLOAT_EQ(enemy->hoverCountdown, 3.0f);
    // Hovering: gravity x 0.05, damped by 0.99.
    enemy->appHook();
    EXPECT_FLOAT_EQ(enemy->moveVelocity.y, -0.01f * 0.05f * 0.99f);
    enemy->appHook();
    enemy->appHook();
    // The countdown ran out: full fall, gravity x 1.1.
    const float before = enemy->moveVelocity.y;
    enemy->appHook();
    EXPECT_FLOAT_EQ(enemy->moveVelocity.y, (before - 0.011f) * 0.99f);
}

TEST_F(EmBaseTest, TheImpulseMovesAndDampsByPointSixToTheRate)
{
    enemy->setPosition({{0.0f, 0.0f, 0.0f}, 1.0f});
    enemy->impulse = {{1.0f, 0.0f, 2.0f}, 0.0f};
    enemy->applyImpulse(2.0f);
    EXPECT_FLOAT_EQ(enemy->getPosition()->z, 2.0f);
    EXPECT_FLOAT_EQ(enemy->impulse.z, 2.0f * 0.36f);
}

TEST_F(EmBaseTest, RelationToThePlayer)
{
    enemy->updatePlayerRelation();
    EXPECT_EQ(enemy->playerDistance2, 0.0f);
    Enemy* player = spawn(kEnemyId);
    player->setPosition({{3.0f, 2.0f, 0.0f}, 1.0f});
    enemy->setPosition({{0.0f, 0.0f, 0.0f}, 1.0f});
    enemy->playerEntity = player->entity;
    enemy->updatePlayerRelation();
    EXPECT_FLOAT_EQ(enemy->playerDistance2, 13.0f);
    EXPECT_FLOAT_EQ(enemy->playerHorizontalDistance2, 9.0f);
    EXPECT_FLOAT_EQ(enemy->playerHeightDiff, 2.0f);
    EXPECT_NEAR(enemy->playerYaw, 1.5707964f, 1e-5f);
}

TEST_F(EmBaseTest, LifeCountdownPhasesAndExpiry)
{
    EXPECT_EQ(enemy->getLifePhase(), 0);
    enemy->startLifeCountdown(100, 0.5f, 0.25f);
    EXPECT_EQ(enemy->lifeThreshold1, 50);
    EXPECT_EQ(enemy->lifeThreshold2, 25);
    EXPECT_TRUE(enemy->isLifePhase3());
    enemy->tickLifeCountdown(50);
    EXPECT_TRUE(enemy->isLifePhase2());
    enemy->tickLifeCountdown(25);
    EXPECT_TRUE(enemy->isLifePhase1());
    EXPECT_FALSE(enemy->takeLifeExpired());
    enemy->tickLifeCountdown(25);
    EXPECT_EQ(enemy->getLifePhase(), 0);
    EXPECT_TRUE(enemy->takeLifeExpired());
    EXPECT_FALSE(enemy->takeLifeExpired());
}

TEST_F(EmBaseTest, PeriodicCheckStartsOnTheFourthCallAndWraps)
{
    EXPECT_FALSE(enemy->tickPeriodicCheck());
    EXPECT_FALSE(enemy->tickPeriodicCheck());
    EXPECT_FALSE(enemy->tickPeriodicCheck());
    EXPECT_TRUE(enemy->tickPeriodicCheck());
    enemy->periodicCounter = 9999.0f;
    enemy->tickPeriodicCheck();
    EXPECT_EQ(enemy->periodicCounter, 0.0f);
}

TEST_F(EmBaseTest, ReleasedWithItsBody)
{
    Enemy* bodyActor = spawn(kBodyId);
    enemy->body.set(bodyActor->entity);
    enemy->releaseWithBody = 1;
    enemy->update();
    EXPECT_TRUE(enemy->entity->isAlive());
    enemy->body.reset();
    enemy->update();
    EXPECT_FALSE(enemy->entity->isAlive());
}

TEST_F(EmBaseTest, ReactionLatch)
{
    EXPECT_EQ(enemy->queryHookM(), 0u);
    EXPECT_EQ(enemy->tryHookL(), 1u);
    EXPECT_EQ(enemy->queryHookM(), 1u);
    EXPECT_EQ(enemy->queryHookU(), 1u);
    EXPECT_EQ(enemy->queryHookV(), 1u);
}

TEST_F(EmBaseTest, SetupDefaults)
{
    Entity* e = system_->createEntity(nullptr, kSetupEnemyId, nullptr);
    ASSERT_NE(e, nullptr);
    auto* em = static_cast<BehaviorEmBase*>(e->getBehavior());
    ASSERT_TRUE(em->setup());
    EXPECT_EQ(em->getHp(), 100);
    EXPECT_EQ(em->getMaxHp(), 100);
    EXPECT_FLOAT_EQ(em->gravity, 0.01f);
    EXPECT_FLOAT_EQ(em->moveVelocity.y, -0.01f);
    EXPECT_EQ(em->appValue, 1);
    EXPECT_FLOAT_EQ(em->hoverCountdown, -1.0f);
    EXPECT_EQ(em->cutStateWords[0], -1);
    ASSERT_NE(em->pendingHits, nullptr);
    EXPECT_EQ(em->pendingHits->getCapacity(), 64u);
    EXPECT_TRUE(em->enemyLock.isInitialized());
    EXPECT_TRUE(ActiveEnemyList::contains(e));
    em->cleanup();
    EXPECT_EQ(em->pendingHits, nullptr);
    EXPECT_FALSE(ActiveEnemyList::contains(e));
}

// Eight enemies of one bucket, each on its own thread, hit each other
// through their pending-hit buffers while each drains its own.
TEST_F(EmBaseTest, EnemiesHitEachOtherThroughTheirBuffers)
{
    constexpr int kEnemies = 8, kFrames = 600;
    std::vector<BehaviorEmBase*> enemies;
    for (int i = 0; i < kEnemies; ++i) {
        Entity* e = system_->createEntity(nullptr, kSetupEnemyId, nullptr);
        ASSERT_NE(e, nullptr);
        auto* em = static_cast<BehaviorEmBase*>(e->getBehavior());
        ASSERT_TRUE(em->setup());
        enemies.push_back(em);
    }
    std::vector<uint64_t> received(kEnemies, 0), posted(kEnemies, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < kEnemies; ++i) {
        threads.emplace_back([&, i] {
            HitRecord drained[64];
            for (int frame = 0; frame < kFrames; ++frame) {
                received[i] += enemies[i]->takePendingHits(drained, 64);
                for (int k = 1; k <= 3; ++k) {
                    HitRecord hit{};
                    if (enemies[(i + k) % kEnemies]->postPendingHit(hit)) ++posted[i];
                }
            }
        });
    }
    for (std::thread& t : threads) t.join();
    HitRecord drained[64];
    uint64_t totalReceived = 0, totalPosted = 0;
    for (int i = 0; i < kEnemies; ++i) {
        totalReceived += received[i] + enemies[i]->takePendingHits(drained, 64);
        totalPosted += posted[i];
    }
    EXPECT_EQ(totalReceived, totalPosted);
    EXPECT_GT(totalPosted, 0u);
    for (BehaviorEmBase* em : enemies) em->cleanup();
}

TEST_F(EmBaseTest, MarkDefeatedCountsOncePerLife)
{
    ASSERT_TRUE(GameWorkManager::create(&g_SceneWorkHeap));
    EnemySetTable::instance().clear();
    EnemySetTable::instance().addMember(2, 5, 1, 0xABC);
    enemy->setRoom = 2;
    enemy->setNumber = 5;
    enemy->setMember = 1;
    enemy->setKey = 0xABC;
    GameWorkManager* work = GameWorkManager::getInstance();
    work->reset();
    // Kills by method as the frame's counters reach the running totals.
    uint32_t base[4];
    for (uint32_t t = 0; t < 4; ++t) base[t] = SaveData::totalWord(TotalWord::kKillsByType + t);
    const uint32_t byKind = SaveData::totalWord(TotalWord::kKindKills + 7);
    const auto killCount = [&](uint32_t method) {
        work->update(0.0f);
        return SaveData::totalWord(TotalWord::kKillsByType + method) - base[method];
    };
    enemy->markDefeated(7, 1, true);
    enemy->markDefeated(7, 1, true);
    EXPECT_EQ(killCount(1), 1u);
    EXPECT_EQ(SaveData::totalWord(TotalWord::kKindKills + 7) - byKind, 1u);
    EXPECT_TRUE(EnemySetTable::instance().isDefeated(2, 5, 1, 0xABC));

    // Another life of the same member: already marked, not counted again.
    Enemy* again = spawn(kEnemyId);
    again->setRoom = 2;
    again->setNumber = 5;
    again->setMember = 1;
    again->setKey = 0xABC;
    again->markDefeated(7, 1, true);
    EXPECT_EQ(killCount(1), 1u);

    // The forced method counts under 3.
    Enemy* forced = spawn(kEnemyId);
    forced->forcedKillMethod = 1;
    forced->markDefeated(7, 0, true);
    EXPECT_EQ(killCount(3), 1u);
    EXPECT_EQ(killCount(0), 0u);
    GameWorkManager::destroy();
    EnemySetTable::instance().clear();
}

TEST_F(EmBaseTest, PreUpdateCachesThePlayerAndClearsTheLatch)
{
    ASSERT_TRUE(PlayerManager::create());
    Enemy* player = spawn(kEnemyId);
    PlayerManager::getInstance()->setPlayerEntity(player->entity);
    enemy->tryHookL();
    enemy->preUpdate();
    EXPECT_EQ(enemy->queryHookM(), 0u);
    EXPECT_EQ(enemy->playerEntity, player->entity);
    EXPECT_EQ(enemy->playerApp, player);
    PlayerManager::destroy();
    enemy->preUpdate();
    EXPECT_EQ(enemy->playerEntity, nullptr);
    EXPECT_EQ(enemy->playerApp, nullptr);
}

}  // namespace
