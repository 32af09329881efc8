// The actor's member services: state words and motion flags, the time-rate
// requests, the collision-state stack, the collision lists and attack
// hits, part links, the angle and intercept helpers, the animation slots
// and the set-up from the object's files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "animation/AnimationUnit.h"
#include "animation/motion_fixture.h"
#include "animation/sequence_support.h"
#include "model/ObjId.h"
#include "phase/PhaseManager.h"
#include "battle/BattleServices.h"
#include "battle/Collision.h"
#include "behavior/BehaviorClassTable.h"
#include "behavior/BehaviorDatabase.h"
#include "behavior/BehaviorEmBody.h"
#include "behavior/BehaviorMemberHeap.h"
#include "behavior_test_support.h"
#include "effect/EspControler.h"
#include "effect/EspCtrlCustomImpl.h"
#include "enemy/BehaviorEmBase.h"
#include "lib/qtxtools/ActorParamWriter.h"
#include "lib/qtxtools/ClothWriter.h"
#include "model/Cloth.h"
#include "object/ItemRateTable.h"
#include "stage/AnimationMap.h"
#include "stage/StageServices.h"
#include "system/math/Matrix.h"
#include "system/math/Vector.h"
#include "system/job/WorkerGroup.h"
#include "system/thread/Thread.h"
#include "system/time/SlowRate.h"
#include "system/util/UniqueIdCounter.h"

using namespace behaviortest;

namespace {

Hw::cVec4 v4(float x, float y, float z, float w = 1.0f) { return Hw::cVec4{{x, y, z}, w}; }

// An actor outside any scene, with identity base matrices.
struct LooseActor : Behavior {
    LooseActor()
    {
        MatrixIdentity(&modelMatrix);
        MatrixIdentity(&inverseModelMatrix);
    }
};

std::string str(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

Hw::cFilePackage packageOf(std::vector<std::string>& keep, const testsupport::PackageFiles& files)
{
    keep.push_back(testsupport::packageString(files));
    Hw::cFilePackage package;
    package.setArchive(0, keep.back().data(), keep.back().size());
    return package;
}

}  // namespace

// ---------------------------------------------------------------- state words and flags

TEST(BehaviorStateWords, SetStateKeepsThePreviousWordsAndFlagsReadLeastSignificantFirst)
{
    LooseActor a;
    a.setState(5, 6, 7, 8);
    EXPECT_EQ(a.setState(1, 2, 3, 4), 3u);
    EXPECT_TRUE(a.isState(1, 2, 3, 4));
    EXPECT_EQ(a.previousStateWords[0], 5u);
    EXPECT_EQ(a.previousStateWords[3], 8u);
    a.setMode(9);
    EXPECT_EQ(a.getMode(), 9u);
    EXPECT_EQ(a.previousStateWords[0], 5u) << "setMode leaves the previous words";
    a.addPhase(3);
    a.subStateWord3(1);
    EXPECT_TRUE(a.isModePhaseWord2(9, 5, 3));
    EXPECT_EQ(a.getStateWord3(), 3u);

    a.motionFlags[0] = 0x1;
    a.motionFlags[1] = 0x2;
    EXPECT_TRUE(a.testFlag(0));
    EXPECT_FALSE(a.testFlag(1));
    EXPECT_TRUE(a.testFlag(33));
    EXPECT_FALSE(a.testFlag(32));
    a.motionFlags[1] = 0xFFFFFFFFu;
    EXPECT_FALSE(a.testFlag(64));
    EXPECT_FALSE(a.testFlag(100));
}

// ---------------------------------------------------------------- time rate and collision state

class BehaviorServicesScene : public EntityScene {
protected:
    void SetUp() override
    {
        EntityScene::SetUp();
        ASSERT_TRUE(BattleCollisionManager::create(&g_SceneWorkHeap));
    }
    void TearDown() override
    {
        BattleCollisionManager::destroy();
        EntityScene::TearDown();
    }
    Behavior* spawn()
    {
        Entity* e = system_->createEntity(nullptr, kPlainId, nullptr);
        return e != nullptr ? e->getBehavior() : nullptr;
    }
};

TEST_F(BehaviorServicesScene, TimeRateAppliesAtOnceOrOnTheThirdTickAndCountsDownWithoutADelay)
{
    cSlowRateUnitPool pool;
    cSlowRateUnitPool* saved = SlowRate::setPoolForTest(&pool);
    ASSERT_EQ(pool.initialize(&g_SceneWorkHeap, 60.0f), 1);
    Behavior* a = spawn();
    ASSERT_NE(a, nullptr);
    a->requestTimeRate(30, 0.5f, 0);
    EXPECT_FLOAT_EQ(SlowRateGetRate(a->entity->getTimeRateRef()), 0.5f);

    Behavior* b = spawn();
    ASSERT_NE(b, nullptr);
    b->requestTimeRate(30, 0.25f, 3);
    b->tickTimers();
    b->tickTimers();
    EXPECT_FLOAT_EQ(SlowRateGetRate(b->entity->getTimeRateRef()), 1.0f);
    b->update();  // the third tick
    EXPECT_FLOAT_EQ(SlowRateGetRate(b->entity->getTimeRateRef()), 0.25f);
    EXPECT_EQ(b->timeRateDuration, 29) << "counts down once the delay is over";

    b->scheduleTimeRate2(1, 12, 0.75f);
    b->requestTimeRate(40, 0.5f, 2);
    b->update();
    EXPECT_FLOAT_EQ(SlowRateGetRate(b->entity->getTimeRateRef()), 0.75f);
    EXPECT_EQ(b->timeRateDuration, 12) << "a pending first delay keeps the duration";
    a->entity->getTimeRateRef().release();
    b->entity->getTimeRateRef().release();
    pool.finalize();
    SlowRate::setPoolForTest(saved);
}

TEST(BehaviorCollisionState, WithoutControlStoresOnesAndPopWithoutCollisionOnlyClearsTheFlag)
{
    LooseActor a;
    EXPECT_EQ(a.pushCollisionState(), 1u);
    EXPECT_TRUE(a.isCollisionStatePushed());
    EXPECT_EQ(a.collisionState[1], 1u);
    EXPECT_EQ(a.collisionState[2], 1u);
    EXPECT_EQ(a.collisionState[3], 1u);
    a.collisionState[1] = 7;
    a.popCollisionState();
    EXPECT_FALSE(a.isCollisionStatePushed());
    EXPECT_EQ(a.collisionState[1], 7u);
}

// ---------------------------------------------------------------- collision lists

TEST_F(BehaviorServicesScene, RemovalByGroupTakesStates023AndUnregisters)
{
    Behavior* a = spawn();
    ASSERT_TRUE(a->createCollisionList());
    ASSERT_TRUE(a->createAttackCollisionList());
    BattleCollisionManager* m = BattleCollisionManager::getInstance();
    const int32_t liveBefore = Collision::liveCount.load();
    std::vector<Collision*> kept;
    for (uint32_t state = 0; state < 6; ++state) {
        Collision* c = CollisionSphere::create(nullptr, 0, a->objectId);
        c->kindWord = 9;
        c->state = state;
        ASSERT_TRUE(a->addCollision(c, state));
        c->deactivate();  // the creator's reference: the list keeps its own
        if (state == 1 || state >= 4) kept.push_back(c);
    }
    Collision* other = CollisionSphere::create(nullptr, 0, a->objectId);
    other->kindWord = 3;
    other->tag = 44;
    ASSERT_TRUE(a->addCollision(other, 99));
    other->deactivate();
    kept.push_back(other);
    EXPECT_EQ(m->list1Count(), 7u);
    a->removeCollisionsOfGroup(9);
    ASSERT_EQ(a->getCollisions()->count, kept.size());
    for (uint32_t i = 0; i < kept.size(); ++i) EXPECT_EQ(a->getCollisions()->items[i], kept[i]);
    EXPECT_EQ(m->list1Count(), uint32_t(kept.size()));
    EXPECT_EQ(Collision::liveCount.load(), liveBefore + int32_t(kept.size())) << "removed ones are freed";
    EXPECT_EQ(a->findCollisionByTag(44), other);
    EXPECT_EQ(a->findCollisionByTag(45), nullptr);
    EXPECT_EQ(a->getCollisions()->items[0]->collisionId, 1u);
    a->removeCollisionsByTag(44);
    EXPECT_EQ(a->getCollisions()->count, kept.size() - 1);
    a->releaseCollisionLists();
    EXPECT_EQ(a->getCollisions(), nullptr);
    EXPECT_EQ(m->list1Count(), 0u);
    EXPECT_EQ(Collision::liveCount.load(), liveBefore);
}

TEST_F(BehaviorServicesScene, AttackCollisionSettersWorkByGroupAndName)
{
    Behavior* a = spawn();
    ASSERT_TRUE(a->createAttackCollisionList());
    const uint32_t next = UniqueIdCounter::peek();
    a->allocUniqueIds();
    EXPECT_EQ(a->uniqueIdBase, next);
    EXPECT_EQ(UniqueIdCounter::peek(), next + 5) << "a block of five";
    Collision* sword = CollisionSphere::create(nullptr, 0, a->objectId);
    sword->setName("sword_a");
    Collision* kick = CollisionSphere::create(nullptr, 0, a->objectId);
    kick->setName("kick");
    ASSERT_TRUE(a->getAttackCollisions()->push(sword));
    ASSERT_TRUE(a->getAttackCollisions()->push(kick));

    a->setAttackCollisionsGroup(2);
    a->setAttackCollisionsGroupByName("sword", 3);
    EXPECT_EQ(sword->groupNumber, 3u);
    EXPECT_EQ(kick->groupNumber, 2u);
    a->setAttackCollisionsIdOfGroup(77, 3, true);
    EXPECT_EQ(sword->collisionId, 77u);
    EXPECT_NE(sword->flags & Collision::kFlagIdSet, 0u);
    EXPECT_EQ(kick->collisionId, 0u);
    a->clearAttackCollisionsFlagsOfGroup(Collision::kFlagIdSet, 3);
    EXPECT_EQ(sword->flags & Collision::kFlagIdSet, 0u);
    a->setAttackCollisionsKindOfGroup(2, 5, true);
    EXPECT_EQ(kick->kindWord, 5u);
    EXPECT_NE(kick->flags & Collision::kFlagIdSet, 0u);
    a->setAttackCollisionsUserValueByName("kick", 12);
    EXPECT_EQ(kick->userValue, 12u);
    a->addAttackCollisionsFlagsOfGroup(3, 0x100);
    EXPECT_EQ(sword->flags & 0x100u, 0x100u);
    lib::StaticArray<Collision*, 4> copy;
    a->copyAttackCollisionList(copy);
    EXPECT_EQ(copy.size(), 2u);
    a->Behavior::cleanup();
    EXPECT_EQ(a->getAttackCollisions(), nullptr);
}

// ---------------------------------------------------------------- attack hits

namespace {
struct HitFixture {
    CollisionAttackData* data = CollisionAttackData::create();
    Collision* collision = CollisionSphere::create(nullptr, 0, 0x20010);

    void contact(const Hw::cVec4& at, float value = 0.5f)
    {
        CollisionContact c;
        c.attackData = data;
        c.hitPosition = at;
        c.value = value;
        collision->addContact(c);
    }
    ~HitFixture() { data->release(); }
};
}  // namespace

TEST_F(BehaviorServicesScene, AttackHitsFollowTheDirectionRulesAndNeverOverfillTheList)
{
    Behavior* a = spawn();
    ASSERT_TRUE(a->createAttackCollisionList());
    a->position = v4(0.0f, 0.0f, 0.0f);
    HitFixture f;
    f.collision->groupNumber = 1;
    f.collision->setCategory(5);
    a->getAttackCollisions()->push(f.collision);

    lib::StaticArray<HitRecord, 4> out;
    f.contact(v4(0.0f, 0.0f, 2.0f));
    a->collectAttackHits(out, 1);
    EXPECT_EQ(out.size(), 0u) << "an inactive collision gives nothing";

    f.collision->activate();
    struct Case {
        Hw::cVec4 direction;
        Hw::cVec4 hitAt;
        Hw::cVec4 wantDirection;
        float wantYaw;
    };
    // The longest x whose square is at most 0.01 (0.1 squares to more).
    float s = std::sqrt(0.01f);
    while (s * s > 0.01f) s = std::nextafter(s, 0.0f);
    const Case cases[] = {
        {v4(1.0f, 0.0f, 0.0f, 0.0f), v4(0.0f, 0.0f, 2.0f), v4(1.0f, 0.0f, 0.0f, 0.0f), 0.3f},
        {v4(s, 0.0f, 0.0f, 0.0f), v4(0.0f, 0.0f, -2.0f), v4(0.0f, 0.0f, 1.0f, 0.0f), 0.0f},
        {v4(0.0f, 0.0f, 0.0f, 0.0f), v4(3.0f, 0.0f, 0.0f), v4(-1.0f, 0.0f, 0.0f, 0.0f), -1.5707964f},
        {v4(0.0f, 0.0f, 0.0f, 0.0f), v4(0.0f, 0.0f, 0.0f), v4(0.0f, 0.0f, 0.0f, 0.0f), 0.3f},
    };
    for (const Case& c : cases) {
        out.clear();
        f.collision->clearContacts();
        f.data->record.direction = c.direction;
        f.data->record.yaw = 0.3f;
        f.contact(c.hitAt);
        a->collectAttackHits(out, 1);
        ASSERT_EQ(out.size(), 1u);
        const HitRecord& h = out[0];
        EXPECT_NEAR(h.direction.x, c.wantDirection.x, 1e-5f);
        EXPECT_NEAR(h.direction.z, c.wantDirection.z, 1e-5f);
        EXPECT_NEAR(h.yaw, c.wantYaw, 1e-5f);
        EXPECT_EQ(h.attacker, a->entity->getHandle());
        EXPECT_EQ(h.category, 5u);
        EXPECT_EQ(h.partIndex, -1);
        EXPECT_FLOAT_EQ(h.contactValue, 0.5f);
    }

    out.clear();
    f.collision->clearContacts();
    for (int i = 0; i < 6; ++i) f.contact(v4(0.0f, 0.0f, 1.0f + float(i)));
    a->collectAttackHits(out, 1);
    EXPECT_EQ(out.size(), 4u);
    a->collectAttackHits(out, 1);
    EXPECT_EQ(out.size(), 4u) << "a full list stays at its capacity";
    a->collectAttackHits(out, 2);
    a->getAttackCollisions()->count = 0;
    f.collision->deactivate();
}

TEST(BehaviorAttackHits, DownloadableEnemiesScaleTheirDamage)
{
    EmBaseDLC dlc;
    dlc.damageScaling = 1;
    dlc.damageScale = 1.5f;
    Behavior::AttackCollisionList list;
    dlc.attackCollisions = &list;
    HitFixture f;
    f.collision->activate();
    f.data->record.power = 7;
    f.data->record.direction = v4(0.0f, 0.0f, 1.0f, 0.0f);
    f.contact(v4(0.0f, 0.0f, 1.0f));
    list.push(f.collision);
    lib::StaticArray<HitRecord, 4> out;
    dlc.collectAttackHits(out, 0);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].attack.power, 10u);
    EXPECT_NE(out[0].attack.flags & HitRecord::kFlagScaledDamage, 0u);
    dlc.attackCollisions = nullptr;
    f.collision->deactivate();
}

// ---------------------------------------------------------------- part links

TEST_F(BehaviorServicesScene, PartLinksPlaceTheDrivenModelAndFollowSuspension)
{
    Behavior* driver = spawn();
    Behavior* driven = spawn();
    ASSERT_NE(driven, nullptr);
    driver->updatePriority = 2;
    driven->updatePriority = 5;
    ASSERT_TRUE(driver->createConstraintList());
    ASSERT_TRUE(driver->addConstraint(4, driver->entity, driven->entity, 0xFFFFFFFFu, 0xFFFFFFFFu));
    EXPECT_NE(driven->partFlags & cParts::kFlagPhysicsDriven, 0);
    EXPECT_EQ(driver->findConstraintOfEntity(driven->entity)->id, 4);

    Behavior::Constraints* c = driver->findConstraint(4);
    c->rotZ = 0.5f;
    c->rotX = -0.25f;
    c->offset = v4(1.0f, 2.0f, 0.0f, 0.0f);
    Hw::cMatrix d;
    MatrixRotationY(&d, 0.7f);
    d.m[3][0] = 3.0f;
    d.m[3][1] = 4.0f;
    d.m[3][2] = 5.0f;
    driver->worldMatrix = d;
    driver->applyConstraintsLate();
    EXPECT_FLOAT_EQ(driven->worldMatrix.m[3][0], 0.0f) << "the second step skips selector-0 records";
    driver->lateUpdate();

    Hw::cMatrix rz, rx, m, want;
    MatrixRotationZ(&rz, 0.5f);
    MatrixRotationX(&rx, -0.25f);
    MatrixMultiply(&m, rz, rx);
    MatrixMultiply(&want, m, d);
    Hw::cVec3 offset;
    Vec3TransformVector(&offset, Hw::cVec3{1.0f, 2.0f, 0.0f}, d);
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(driven->worldMatrix.m[r][k], want.m[r][k], 1e-5f) << r << k;
    EXPECT_NEAR(driven->worldMatrix.m[3][0], 3.0f + offset.x, 1e-5f);
    EXPECT_NEAR(driven->worldMatrix.m[3][1], 4.0f + offset.y, 1e-5f);
    EXPECT_NEAR(driven->worldMatrix.m[3][2], 5.0f + offset.z, 1e-5f);

    driver->setSuspend(true);
    EXPECT_TRUE(driver->isSuspended());
    EXPECT_TRUE(driven->isSuspended());
    driver->setSuspend(false);
    EXPECT_FALSE(driven->isSuspended());

    // A driven actor not in a later bucket is left alone until it is.
    driven->updatePriority = 2;
    driven->worldMatrix = Hw::cMatrix{};
    driver->lateUpdate();
    EXPECT_FLOAT_EQ(driven->worldMatrix.m[3][0], 0.0f);

    driver->removeConstraint(4);
    EXPECT_EQ(driven->partFlags & cParts::kFlagPhysicsDriven, 0);
    EXPECT_EQ(driver->findConstraint(4), nullptr);
}

class LinkDriver : public Behavior {
public:
    static inline std::vector<EntityHandle>* pairs = nullptr;
    static inline int32_t nextPriority = 0;
    static Behavior* make(Hw::cHeap*)
    {
        auto* b = new LinkDriver;
        b->updatePriority = b->previousPriority = nextPriority;
        return b;
    }
    void update() override
    {
        Behavior::update();
        setSuspend((++frames & 1) != 0);
        setSuspend(false);
        rotation.y += 0.01f;
        worldMatrix.m[3][0] = float(frames);
    }
    int frames = 0;
};
constexpr uint32_t kLinkId = 0x90060u;

TEST_F(BehaviorServicesScene, DriversAndDrivenActorsRunOnFiveWorkers)
{
    if (!Hw::ThreadEnvironment::isInitialized()) ASSERT_TRUE(Hw::ThreadEnvironment::initialize(16));
    Hw::WorkerGroup group;
    ASSERT_TRUE(Hw::JobManager::initialize(&group, 5, nullptr, &g_SceneWorkHeap, nullptr, nullptr, nullptr, nullptr));
    behaviors_.setWorkerGroup(&group);
    BehaviorClassTable::installClass(kLinkId, &LinkDriver::make);
    std::vector<LinkDriver*> drivers, drivens;
    for (int i = 0; i < 60; ++i) {  // within one frame's priority requests
        LinkDriver::nextPriority = i % 3;
        Entity* a = system_->createEntity(nullptr, kLinkId, nullptr);
        LinkDriver::nextPriority = i % 3;  // same bucket: the link asks for a later one
        Entity* b = system_->createEntity(nullptr, kLinkId, nullptr);
        ASSERT_TRUE(a && b);
        auto* da = static_cast<LinkDriver*>(a->getBehavior());
        ASSERT_TRUE(da->createConstraintList());
        ASSERT_TRUE(da->addConstraint(1, a, b, 0xFFFFFFFFu, 0xFFFFFFFFu));
        drivers.push_back(da);
        drivens.push_back(static_cast<LinkDriver*>(b->getBehavior()));
    }
    for (int frame = 0; frame < 4; ++frame) {
        behaviors_.preUpdateAll();
        behaviors_.updateAll();
        behaviors_.postUpdateAll();
        behaviors_.lateUpdateAll();
        behaviors_.lastUpdateAll();
    }
    for (size_t i = 0; i < drivers.size(); ++i) {
        EXPECT_GT(drivens[i]->updatePriority, drivers[i]->updatePriority) << i;
        EXPECT_FLOAT_EQ(drivens[i]->worldMatrix.m[3][0], drivers[i]->worldMatrix.m[3][0]) << i;
    }
    behaviors_.setWorkerGroup(nullptr);
    for (LinkDriver* d : drivers) d->entity->requestRelease();
    for (LinkDriver* d : drivens) d->entity->requestRelease();
    passes(3);
    BehaviorClassTable::removeClass(kLinkId);
}

// ---------------------------------------------------------------- helpers

TEST(BehaviorHelpers, AngleAndPositionSteps)
{
    struct AngleCase {
        float current, target, maxDelta, want;
        bool reached;
    };
    const AngleCase angles[] = {
        {0.0f, 0.05f, 0.1f, 0.05f, true},
        {0.0f, 1.0f, 0.1f, 0.1f, false},
        {0.0f, -1.0f, 0.1f, -0.1f, false},
        {3.1f, -3.1f, 0.1f, -3.1f, true},  // across the wrap
    };
    for (const AngleCase& c : angles) {
        EXPECT_NEAR(Behavior::stepAngleWithin(c.current, c.target, 0.5f, c.maxDelta, 10.0f), c.want, 1e-5f);
        float out = 0.0f;
        EXPECT_EQ(Behavior::stepAngleToward(&out, c.current, c.target, 0.5f, c.maxDelta, 10.0f), c.reached);
        EXPECT_NEAR(out, c.want, 1e-5f);
    }
    EXPECT_NEAR(Behavior::stepAngleWithin(0.0f, 1.0f, 0.5f, 2.0f, 10.0f), 1.0f, 1e-5f);
    // One damped step inside the bounds; the step limit holds it back.
    EXPECT_NEAR(Behavior::stepAngleWithin(0.0f, 1.0f, 0.1f, 0.5f, 10.0f), 0.1f, 1e-5f);
    EXPECT_NEAR(Behavior::stepAngleWithin(0.0f, 1.0f, 0.1f, 0.5f, 0.05f), 0.05f, 1e-5f);

    Hw::cVec4 out;
    EXPECT_TRUE(Behavior::stepPositionToward(&out, v4(0, 0, 0), v4(0, 0, 0.5f), 0.5f, 1.0f, 10.0f));
    EXPECT_FLOAT_EQ(out.z, 0.5f);
    EXPECT_FALSE(Behavior::stepPositionToward(&out, v4(0, 0, 0), v4(0, 0, 10.0f), 0.5f, 1.0f, 2.0f));
    EXPECT_FLOAT_EQ(out.z, 2.0f) << "shortened to the longest step";
    EXPECT_FALSE(Behavior::stepPositionToward(&out, v4(0, 0, 0, 0), v4(0, 0, 4.0f, 4.0f), 0.9f, 1.0f, 10.0f));
    EXPECT_FLOAT_EQ(out.z, 3.0f) << "stops at the stop distance";
    EXPECT_FLOAT_EQ(out.w, 3.0f);
}

TEST(BehaviorHelpers, YawAnglesAndIntercept)
{
    LooseActor a;
    a.position = v4(1.0f, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(a.calcYawToLocalPoint(v4(1.0f, 5.0f, 4.0f)), 0.0f);
    EXPECT_FLOAT_EQ(a.calcYawToLocalPoint(v4(1.0005f, 0.0f, 1.0005f)), 0.0f);
    EXPECT_NEAR(a.calcYawToLocalPoint(v4(2.0f, 0.0f, 1.0f)), 1.5707964f, 1e-6f);
    EXPECT_NEAR(a.calcPitchToLocalPoint(v4(1.0f, 1.0f, 2.0f)), -0.7853982f, 1e-6f);
    Hw::cVec3 angles;
    a.calcAnglesToLocalPoint(&angles, v4(4.0f, 0.0f, -2.0f));  // beyond the unit range
    EXPECT_FALSE(std::isnan(angles.x));
    EXPECT_FALSE(std::isnan(angles.z));
    EXPECT_NEAR(angles.x, 1.5707964f, 1e-5f);
    EXPECT_NEAR(angles.z, 3.1415927f, 1e-5f);
    a.calcAnglesToLocalPoint(&angles, v4(1.5f, 0.0f, 1.0f));
    EXPECT_NEAR(angles.x, std::asin(0.5f), 1e-6f) << "unit inputs unchanged";

    Hw::cVec4 out;
    // Speeds equal: a^2 <= 0.0001 gives the target itself.
    Behavior::calcInterceptPosition(&out, v4(10, 0, 0), v4(0, 0, 1, 0), v4(0, 0, 0), 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(out.x, 10.0f);
    EXPECT_FLOAT_EQ(out.z, 0.0f);
    // A faster projectile meets the target later on its path.
    Behavior::calcInterceptPosition(&out, v4(10, 0, 0), v4(0, 0, 1, 0), v4(0, 0, 0), 2.0f, 1.0f);
    const float t = std::sqrt(100.0f / 3.0f);
    EXPECT_NEAR(out.z, t, 1e-3f);
    // A slower projectile that cannot reach: complex roots give t 0.
    Behavior::calcInterceptPosition(&out, v4(10, 0, 0), v4(5, 0, 0, 0), v4(0, 0, 0), 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(out.x, 10.0f);
    // A root beyond the cap is capped at 9000.
    Behavior::calcInterceptPosition(&out, v4(0, 0, 1), v4(0, 0, 1, 0), v4(0, 0, 0), 1.00001f, 1.0f);
    EXPECT_LE(out.z, 9001.0f);
}

TEST(BehaviorHelpers, EffectControllersAndPartPairsRefuseIndicesOutside)
{
    ensureHeaps();
    LooseActor a;
    const uint32_t all[3] = {1, 1, 1};
    ASSERT_TRUE(a.createEffectContainers(all));
    EXPECT_NE(a.getEspControler(0), nullptr);
    EXPECT_EQ(a.getEspControler(1), nullptr);
    EXPECT_EQ(a.getEspControler(-1), nullptr);
    a.setEspParamsById(3, 1.0f, 0.0f);
    EXPECT_EQ(a.getEspControler(0)->lastParams().effectId, 3u);

    uint32_t pairs[2] = {};
    a.partsPairs = pairs;
    EXPECT_TRUE(a.pushPartsPair(1, 2, 2));
    EXPECT_TRUE(a.pushPartsPair(3, 4, 2));
    EXPECT_FALSE(a.pushPartsPair(5, 6, 2));
    EXPECT_EQ(pairs[0], 0x20001u);
    EXPECT_EQ(a.partsPairCount, 2);
    a.partsPairs = nullptr;

    const uint32_t words[7] = {1, 2, 3, 4, 5, 6, 7};
    EXPECT_FALSE(a.pushInstruction(words));
    ASSERT_TRUE(a.createInstructionList());
    EXPECT_TRUE(a.pushInstruction(words));
    EXPECT_EQ(a.getInstruction(0)->words[6], 7u);
    auto* list = static_cast<lib::AllocatedArray<Behavior::InstructionContainer>*>(a.instructionList);
    EXPECT_EQ(list->size(), 1u);
    a.clearInstructions();
    EXPECT_EQ(list->size(), 0u);
    a.cleanup();
    a.cleanup();
    EXPECT_EQ(a.espControlers, nullptr);
    EXPECT_EQ(a.instructionList, nullptr);
}

// ---------------------------------------------------------------- animation slots

TEST(BehaviorAnimationSlots, RecordingKeepsOneSlotPerHandleAndRefusesBeyondSixteen)
{
    LooseActor a;
    ASSERT_TRUE(a.recordAnimationSlot(3, "0010"));
    a.getAnimationSlotList()->entries[0].previousTime = 4.0f;
    ASSERT_TRUE(a.recordAnimationSlot(3, "0011"));
    ASSERT_EQ(a.getAnimationSlotList()->count, 1u);
    EXPECT_FLOAT_EQ(a.getAnimationSlotList()->entries[0].previousTime, 0.0f);
    EXPECT_STREQ(a.getAnimationSlotList()->entries[0].motionName, "0011");
    EXPECT_FALSE(a.recordAnimationSlot(4, std::string(32, 'm').c_str())) << "a name of 32 characters";
    EXPECT_TRUE(a.recordAnimationSlot(4, std::string(31, 'm').c_str()));
    for (int32_t h = 5; h < 19; ++h) EXPECT_TRUE(a.recordAnimationSlot(h, "x"));
    EXPECT_FALSE(a.recordAnimationSlot(19, "x")) << "the 17th";
    EXPECT_EQ(a.getAnimationSlotList()->count, 16u);
    EXPECT_EQ(a.getAnimationMapIdOfMotion(7), -1);
    a.cleanup();
}

TEST(BehaviorAnimationSlots, MapEntriesGiveTheDefaultPlaybackFlags)
{
    static const AnimationMap::Unit entries[] = {
        {1, 0, "0010", 0, 0, 1, 0.2f, 3.0f, 1, 0, 1},
        {2, 0, "0020", 0, 0, 0, 0.0f, 0.0f, 0, 1, 0},
    };
    static const AnimationMap map(entries, 2);
    LooseActor a;
    a.animationMap = &map;
    EXPECT_EQ(a.getMapEntryFlags(1), 0x10000u | 64u);
    EXPECT_EQ(a.getMapEntryFlags(2), 0x20000u | Behavior::kMotionOnce);
    EXPECT_STREQ(a.getMapMotion(1), "0010");
    EXPECT_FLOAT_EQ(a.getMapInterpolation(1), 0.2f);
    EXPECT_FLOAT_EQ(a.getMapStartFrame(1), 3.0f);
    EXPECT_EQ(a.getMapMotion(3), nullptr);
    EXPECT_EQ(a.isMapEntryLooping(3), 0u);
    EXPECT_EQ(a.playAnimationDefault(1), -1) << "no entity";
    EXPECT_EQ(a.playAnimationDefault(3), -1) << "no entry";
}

TEST_F(BehaviorServicesScene, TheAnimationStepRetiresSlotsEffectsAndCollisionsOfStoppedAnimations)
{
    Behavior* a = spawn();
    ASSERT_TRUE(a->entity->createAnimation());
    AnimationUnit* animation = a->entity->getAnimation();
    ASSERT_TRUE(animation->attach(a->entity));
    animation->setReady(true);

    ASSERT_TRUE(a->recordAnimationSlot(0, "0012"));
    a->getAnimationSlotList()->entries[0].mapId = 6;
    const uint32_t flags[3] = {1, 1, 0};
    ASSERT_TRUE(a->createEffectContainers(flags));
    a->effectIntegrationList()->pushBack({0, 0, 0, 3, 12, 1.0f, 0.0f});  // map id 12: not playing
    a->effectIntegrationList()->pushBack({0, 0, 0, 4, 0, 1.0f, 0.0f});   // tied to 0: never ends so
    ASSERT_TRUE(a->createCollisionList());
    Collision* bound5 = CollisionSphere::create(nullptr, 0, a->objectId);
    bound5->setMotionTag(5, 0.0f);
    Collision* bound6 = CollisionSphere::create(nullptr, 0, a->objectId);
    bound6->setMotionTag(6, 0.0f);
    ASSERT_TRUE(a->addCollision(bound5, 1));
    ASSERT_TRUE(a->addCollision(bound6, 2));
    bound5->deactivate();
    bound6->deactivate();
    a->motionFlags[0] = 0xFFu;

    a->updateAnimation();
    ASSERT_EQ(a->getAnimationSlotList()->count, 1u);
    EXPECT_EQ(a->getAnimationSlotList()->entries[0].stale, 1u) << "stale at the first step";
    EXPECT_FLOAT_EQ(a->getAnimationSlotList()->entries[0].previousTime, -1.0f);
    ASSERT_EQ(a->effectIntegrationList()->size(), 1u);
    EXPECT_EQ((*a->effectIntegrationList())[0].mapId, 0);
    EXPECT_EQ(a->getEspControler(0)->lastParams().effectId, 3u) << "ended through controller 0";
    ASSERT_EQ(a->getCollisions()->count, 1u);
    EXPECT_EQ(a->getCollisions()->items[0], bound6);
    EXPECT_EQ(a->motionFlags[0], 0u) << "flags refreshed from the layers";

    a->updateAnimation();
    EXPECT_EQ(a->getAnimationSlotList()->count, 0u) << "removed at the second";
    a->Behavior::cleanup();
}

TEST_F(BehaviorServicesScene, StartedMotionsAreRecordedAndTwoLayersGiveTheMotionFlags)
{
    Behavior* a = spawn();
    char name[16] = {};
    ASSERT_TRUE(objIdToString(name, sizeof name, static_cast<eObjId>(a->objectId) & 0xFFFFFFu, 0));
    const std::string prefix = name;
    const std::string walk = animtest::motionString(animtest::walkCycle());
    auto text = [](const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); };
    std::vector<std::string> keep;
    const Hw::cFilePackage package = packageOf(
        keep, {{prefix + "_a310.mot", walk},
               {prefix + "_w100.mot", walk},
               {prefix + "_a310_0_seq.bxm", text(seqtest::file("FlagsTrack", {{{"Flag0", "6"}, {"EndTime", "0.3"}}}))},
               {prefix + "_w100_0_seq.bxm", text(seqtest::file("FlagsTrack", {{{"Flag1", "2"}, {"EndTime", "0.3"}}}))}});
    ASSERT_TRUE(a->entity->createAnimation());
    AnimationUnit* animation = a->entity->getAnimation();
    ASSERT_TRUE(animation->setup(a->entity, package));
    animation->setReady(true);

    static const AnimationMap::Unit entries[] = {{7, 0, "a310", 0, 0, 1, 0.0f, 0.0f, 0, 0, 0}};
    static const AnimationMap map(entries, 1);
    a->animationMap = &map;
    EXPECT_EQ(a->playAnimation(7, 0, 0.0f, 1.0f, 0, 0.0f, 1.0f), 0);
    EXPECT_EQ(a->startMotion("w100", 1, 0.0f, 1.0f, 0, 0.0f, 1.0f), 1);
    EXPECT_EQ(a->motionStarted, 1u);
    EXPECT_EQ(a->startMotion("zz99", 2, 0.0f, 1.0f, 0, 0.0f, 1.0f), -1);
    EXPECT_EQ(a->getAnimationMapIdOfMotion(0), 7);
    EXPECT_EQ(a->getAnimationMapIdOfMotion(1), -1);
    EXPECT_EQ(a->playAnimationIfNotActive(7, 0, 0.0f, 1.0f, 0, 0.0f, 1.0f), 0) << "already playing";

    a->updateAnimation();
    EXPECT_EQ(a->motionStarted, 0u);
    EXPECT_EQ(a->motionFlags[0], 6u);
    EXPECT_EQ(a->motionFlags[1], 2u);
    EXPECT_TRUE(a->testFlag(1));
    EXPECT_TRUE(a->testFlag(33));
    EXPECT_FALSE(a->testFlag(32));
    for (uint32_t i = 0; i < a->getAnimationSlotList()->count; ++i)
        EXPECT_EQ(a->getAnimationSlotList()->entries[i].stale, 0u) << a->getAnimationSlotList()->entries[i].motionName;
    a->Behavior::cleanup();
}

// ---------------------------------------------------------------- set-up from files

TEST(BehaviorFileSetup, VersusFilterFromTheParameterFile)
{
    std::vector<std::string> keep;
    struct Case {
        qtxtools::ActorParamKeys keys;
        bool withFile;
        uint32_t want;
    };
    qtxtools::ActorParamKeys allSet;
    for (const std::string& k : qtxtools::versusKeyNames()) allSet.push_back({k, "3"});
    const Case cases[] = {
        {{{"Pl01", "0"}}, true, 0x03FF001Eu},
        {{}, true, 0u},
        {allSet, true, 0u},
        {{{"Pl01", "0"}}, false, 0u},
        {{{"Em10", "0"}, {"Pl05", "0"}}, true, 0x01FF000Fu},
    };
    for (const Case& c : cases) {
        LooseActor a;
        testsupport::PackageFiles files;
        if (c.withFile) files.push_back({"em0010_param.bxm", str(qtxtools::writeActorParam(c.keys))});
        files.push_back({"dummy.bin", "x"});
        a.filePackage = packageOf(keep, files);
        EXPECT_EQ(a.loadVersusFilter(), c.want);
        a.applyVersusFilter();
        EXPECT_EQ(a.versusFilter, c.want);
    }
}

TEST(BehaviorFileSetup, ClothsByTypeId)
{
    ensureHeaps();
    std::vector<std::string> keep;
    qtxtools::ClothParamDesc good;
    good.header = {{"m_Num", "0"}};
    qtxtools::ClothParamDesc bad;
    bad.withHeader = false;
    const std::string goodParam = str(qtxtools::writeClothParam(good));
    const std::string badParam = str(qtxtools::writeClothParam(bad));
    struct Case {
        uint32_t typeId;
        testsupport::PackageFiles files;
        bool cloth, cloth2;
        uint32_t clothUpdate;
    };
    const Case cases[] = {
        {0x20010, {{"a_0_0_clp.bxm", badParam}}, false, false, 1},
        {0x20010, {{"a_0_0_clp.bxm", goodParam}}, true, false, 1},
        {0x20010, {{"a_other.bin", "x"}}, false, false, 0},
        {0x20110, {{"a_0_0_clp.bxm", goodParam}}, true, false, 1},
        {0x20110, {{"a_0_0_clp.bxm", goodParam}, {"a_0_1_clp.bxm", goodParam}}, true, true, 1},
        {0x20010, {{"a_0_0_clp.bxm", goodParam}, {"a_0_1_clp.bxm", goodParam}}, true, false, 1},
        {0x60330, {{"a_0_0_clp.bxm", goodParam}}, false, false, 0},
        {0x60330, {{"a_0_0_clp.bxm", goodParam}, {"a_0_1_clp.bxm", goodParam}}, true, false, 1},
        {0x60332, {{"a_0_1_clp.bxm", badParam}}, false, false, 0},
    };
    for (const Case& c : cases) {
        LooseActor a;
        a.objectId = c.typeId;
        a.filePackage = packageOf(keep, c.files);
        ASSERT_TRUE(a.setup());
        EXPECT_EQ(a.cloth != nullptr, c.cloth) << std::hex << c.typeId;
        EXPECT_EQ(a.cloth2 != nullptr, c.cloth2) << std::hex << c.typeId;
        EXPECT_EQ(a.clothUpdate, c.clothUpdate) << std::hex << c.typeId;
        EXPECT_EQ(a.inheritWordA, 1u);
        a.cleanup();
        EXPECT_EQ(a.cloth, nullptr);
    }

    // A wind list whose count claims more than it holds leaves the cloth
    // without wind; the set-up goes on.
    qtxtools::ClothListDesc wind;
    wind.count = 100000;
    wind.entries.push_back({{"WindType", "1"}});
    LooseActor a;
    a.objectId = 0x20010;
    a.filePackage = packageOf(keep, {{"a_0_0_clp.bxm", goodParam}, {"a_0_0_clw.bxm", str(qtxtools::writeClothWind(wind))}});
    EXPECT_TRUE(a.setup());
    EXPECT_NE(a.cloth, nullptr);
    a.cleanup();
}

namespace {
class CountingActor : public LooseActor {
public:
    int cleanups = 0;
    void cleanup() override
    {
        ++cleanups;
        Behavior::cleanup();
    }
};
}  // namespace

TEST(BehaviorFileSetup, AClothThatCannotBeAllocatedFailsTheSetup)
{
    ensureHeaps();
    std::vector<std::string> keep;
    qtxtools::ClothParamDesc good;
    good.header = {{"m_Num", "0"}};
    CountingActor a;
    a.objectId = 0x20010;
    a.filePackage = packageOf(keep, {{"a_0_0_clp.bxm", str(qtxtools::writeClothParam(good))}});
    gBehaviorHeapFailuresForTest = 1;
    const bool ok = a.setup();
    gBehaviorHeapFailuresForTest = 0;
    EXPECT_FALSE(ok);
    EXPECT_EQ(a.cloth, nullptr);
    if (!ok) a.cleanup();  // what the creator does
    EXPECT_EQ(a.cleanups, 1);
}

TEST(BehaviorFileSetup, FuzzedFilesLeaveTheFeatureAbsent)
{
    ensureHeaps();
    std::vector<std::string> keep;
    qtxtools::ClothParamDesc good;
    good.header = {{"m_Num", "2"}};
    good.nodes = {{{"no", "1"}, {"up", "0"}}, {{"no", "2"}, {"up", "1"}}};
    qtxtools::ClothListDesc hits;
    hits.entries.push_back({{"p1", "1"}, {"radius", "0.5"}});
    const std::string seeds[] = {
        str(qtxtools::writeActorParam({{"Pl01", "0"}, {"Em03", "0"}})),
        str(qtxtools::writeClothParam(good)),
        str(qtxtools::writeClothHit(hits)),
    };
    std::mt19937 random(53);
    for (int round = 0; round < 300; ++round) {
        std::string bytes = seeds[round % 3];
        const int edits = 1 + int(random() % 8);
        for (int e = 0; e < edits; ++e) bytes[random() % bytes.size()] = char(random());
        if (round % 5 == 0) bytes.resize(random() % bytes.size());
        LooseActor a;
        a.objectId = 0x20010;
        a.filePackage = packageOf(keep, {{"a_param.bxm", bytes}, {"a_0_0_clp.bxm", round % 3 == 1 ? bytes : seeds[1]},
                                         {"a_0_0_clh.bxm", bytes}, {"a_0_0_clw.bxm", bytes}});
        const uint32_t mask = a.loadVersusFilter();
        EXPECT_EQ(mask & ~0x03FF001Fu, 0u);
        EXPECT_TRUE(a.setup());
        a.cleanup();
        if (keep.size() > 16) keep.erase(keep.begin(), keep.begin() + 8);
    }
}

TEST(BehaviorFileSetup, ItemRatesUseTheSharedIds)
{
    std::vector<std::string> keep;
    LooseActor a;
    a.objectId = 0x20071;
    a.filePackage = packageOf(keep, {{"em0071_ItemRate.bxm", "rates"}});
    ASSERT_NE(a.loadItemRate(-1), nullptr);
    EXPECT_NE(ItemRateTable::find(0x20070), nullptr);
    EXPECT_EQ(ItemRateTable::find(0x20071), nullptr);
    a.releaseItemRate(-1);
    EXPECT_EQ(ItemRateTable::find(0x20070), nullptr);
    EXPECT_EQ(a.itemRate, nullptr);

    LooseActor none;
    none.filePackage = packageOf(keep, {{"other.bin", "x"}});
    EXPECT_EQ(none.loadItemRate(5), nullptr);
}

TEST(BehaviorFileSetup, MarkReadyKeepsTheFirstIdAndStartedIsSetOnce)
{
    ensureHeaps();
    ASSERT_TRUE(createBehaviorDatabaseAndAllocator());
    LooseActor a;
    ASSERT_TRUE(a.attachUniqueRecord(nullptr));
    a.objectId = 0x20010;
    a.markReady();
    a.objectId = 0x20020;
    a.markReady();
    EXPECT_EQ(a.readyMarked, 1u);
    EXPECT_EQ(a.behaviorData->words[1], 0x20010u);

    LooseActor b;
    ASSERT_TRUE(b.attachUniqueRecord(a.uniqueRecord));
    EXPECT_EQ(b.behaviorData, a.behaviorData) << "one record, one data";
    EXPECT_EQ(a.uniqueRecord->references(), 2u);
    b.cleanup();
    a.cleanup();
    destroyBehaviorDatabaseAndAllocator();
}

class EmBaseActor : public BehaviorEmBase {
public:
    static Behavior* make(Hw::cHeap*) { return new EmBaseActor; }
};
class EmBodyActor : public BehaviorEmBody {
public:
    static Behavior* make(Hw::cHeap*) { return new EmBodyActor; }
};
constexpr uint32_t kEmBaseId = 0x90070u, kEmBodyId = 0x90071u;

TEST_F(BehaviorServicesScene, TakeOverCopiesTheWordsAndFilesThePiece)
{
    BehaviorClassTable::installClass(kEmBaseId, &EmBaseActor::make);
    BehaviorClassTable::installClass(kEmBodyId, &EmBodyActor::make);
    DebrisHandleList::initialize();
    Behavior* piece = spawn();
    Behavior* plain = spawn();
    plain->debrisGroupId = 12;
    plain->inheritWordA = 5;
    plain->inheritWordB = 6;
    piece->takeOverFrom(plain);
    EXPECT_EQ(piece->debrisListGroup, 12u);
    EXPECT_EQ(piece->inheritWordA, 5u);
    EXPECT_EQ(DebrisHandleList::count(), 0u) << "a source listed under no group";

    plain->debrisListGroup = 3;
    piece->takeOverFrom(plain);
    ASSERT_EQ(DebrisHandleList::count(), 1u);
    EXPECT_EQ(DebrisHandleList::recordAt(0).handle, piece->entity->getHandle().value());
    EXPECT_EQ(DebrisHandleList::recordAt(0).group, 12u);

    auto* owner = static_cast<EmBaseActor*>(system_->createEntity(nullptr, kEmBaseId, nullptr)->getBehavior());
    auto* body = static_cast<EmBodyActor*>(system_->createEntity(nullptr, kEmBodyId, nullptr)->getBehavior());
    owner->debrisListGroup = 4;
    owner->debrisValue = 21;
    body->ownerHandle = owner->entity->getHandle();
    DebrisHandleList::initialize();
    piece->takeOverFrom(body);
    ASSERT_EQ(DebrisHandleList::count(), 1u);
    EXPECT_EQ(DebrisHandleList::recordAt(0).value, 21u);
    auto* bodyPiece = static_cast<EmBodyActor*>(system_->createEntity(nullptr, kEmBodyId, nullptr)->getBehavior());
    bodyPiece->takeOverFrom(body);
    EXPECT_EQ(DebrisHandleList::count(), 1u) << "a body piece is not listed";

    piece->markEntityStarted();
    EXPECT_EQ(piece->entity->started.load(), 1u);
    DebrisHandleList::initialize();
    BehaviorClassTable::removeClass(kEmBaseId);
    BehaviorClassTable::removeClass(kEmBodyId);
}

TEST_F(BehaviorServicesScene, AnOwnerlessBodyFilesItsPiecesOnlyInTheirPhaseGroups)
{
    BehaviorClassTable::installClass(kEmBodyId, &EmBodyActor::make);
    ASSERT_TRUE(PhaseReadManagerImplement::initialize(nullptr));
    Behavior* piece = spawn();
    auto* body = static_cast<EmBodyActor*>(system_->createEntity(nullptr, kEmBodyId, nullptr)->getBehavior());
    struct Case {
        uint32_t phase, sourceId;
        uint32_t added;
    };
    const Case cases[] = {
        {0xC10, 0x2c08e, 1}, {0xC10, 0x2c08f, 1}, {0xC10, 0x2808e, 0}, {0xD20, 0x2808f, 1},
        {0xD20, 0x20133, 1}, {0xD20, 0x2c08e, 0}, {0x310, 0x2c08e, 0},
    };
    for (const Case& c : cases) {
        PhaseManager::requestFirst(c.phase, nullptr);
        PhaseManager::update();
        ASSERT_EQ(PhaseManager::currentPhase(), c.phase);
        body->objectId = c.sourceId;
        DebrisHandleList::initialize();
        piece->takeOverFrom(body);
        EXPECT_EQ(DebrisHandleList::count(), c.added) << std::hex << c.phase << " " << c.sourceId;
        if (c.added != 0) EXPECT_EQ(DebrisHandleList::recordAt(0).value, 0u);
    }
    DebrisHandleList::initialize();
    PhaseReadManagerImplement::finalize();
    BehaviorClassTable::removeClass(kEmBodyId);
}

TEST_F(BehaviorServicesScene, InPhaseGroupsCAndDAMotionTakesTheObjectsOwnSequence)
{
    ASSERT_TRUE(PhaseReadManagerImplement::initialize(nullptr));
    const std::string walk = animtest::motionString(animtest::walkCycle());
    auto text = [](const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); };
    struct Case {
        uint32_t phase, flags, want;
    };
    const Case cases[] = {{0xC10, 0, 8}, {0xD02, 0, 8}, {0xC10, Behavior::kMotionNoSequence, 0}, {0x310, 0, 0}};
    std::vector<std::string> keep;
    for (const Case& c : cases) {
        PhaseManager::requestFirst(c.phase, nullptr);
        PhaseManager::update();
        Behavior* a = spawn();
        char name[16] = {};
        ASSERT_TRUE(objIdToString(name, sizeof name, static_cast<eObjId>(a->getTypeObjId()) & 0xFFFFFFu, 0));
        const std::string prefix = name;
        const Hw::cFilePackage package = packageOf(
            keep, {{prefix + "_w100.mot", walk},
                   {prefix + "_w100_seq.bxm", text(seqtest::file("FlagsTrack", {{{"Flag0", "8"}, {"EndTime", "0.3"}}}))}});
        ASSERT_TRUE(a->entity->createAnimation());
        ASSERT_TRUE(a->entity->getAnimation()->setup(a->entity, package));
        a->entity->getAnimation()->setReady(true);
        ASSERT_EQ(a->startMotion("w100", 0, 0.0f, 1.0f, c.flags, 0.0f, 1.0f), 0);
        a->updateAnimation();
        EXPECT_EQ(a->motionFlags[0], c.want) << std::hex << c.phase << " " << c.flags;
        a->Behavior::cleanup();
    }
    PhaseReadManagerImplement::finalize();
}

TEST(BehaviorFileSetup, BattleParametersAreSharedByObjectId)
{
    ensureHeaps();
    ASSERT_TRUE(BattleParameterManager::create(&g_SceneWorkHeap));
    BattleParameterManager* m = BattleParameterManager::getInstance();
    std::vector<std::string> keep;
    LooseActor a, b;
    a.objectId = b.objectId = 0x20010;
    a.filePackage = b.filePackage = packageOf(keep, {{"em0010_battlePrameter.bxm", "rows"}});
    ASSERT_NE(a.registerBattleParameter(), nullptr);
    EXPECT_EQ(b.registerBattleParameter(), a.battleParameter) << "one entry per object id";
    EXPECT_EQ(m->find(0x20010)->references, 2u);
    EXPECT_EQ(m->find(0x20010)->fileSize, 4u);
    a.cleanup();
    EXPECT_EQ(a.battleParameter, nullptr);
    EXPECT_NE(m->find(0x20010), nullptr);
    b.unregisterBattleParameter();
    EXPECT_EQ(m->find(0x20010), nullptr);
    BattleParameterManager::destroy();
    LooseActor none;
    EXPECT_EQ(none.registerBattleParameter(), nullptr) << "no manager";
}
