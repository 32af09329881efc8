// The actor's smaller helpers on top of the motion, map, collision and
// part-link services: the once and not-if-active starts, the plays from
// another entity's animation map, the map loading and its start-value
// play, the list rebuild and the strict nearby test, effect requests, the
// part-link accessors and the offsets.
#include <gtest/gtest.h>

#include <cmath>

#include "behavior/BehaviorAppBase.h"
#include "behavior_actor_support.h"
#include "effect/EspCtrlCustomImpl.h"
#include "stage/AnimationMap.h"
#include "stage/StageServices.h"
#include "system/math/Angle.h"
#include "system/math/Matrix.h"

namespace {

using namespace actortest;

class BehaviorActorHelpersTest : public ActorScene {
protected:
    void SetUp() override
    {
        ActorScene::SetUp();
        addPackage(kActorId, {{"em0010_a100.mot", motionOf(61)},
                              {"em0010_a200.mot", motionOf(31)},
                              {"em0010_a300.mot", motionOf(31)}});
        addPackage(kOtherActorId, {{"em0010_b200.mot", motionOf(31)},
                                   {"em0010_b300.mot", motionOf(31)},
                                   {"pl0010_b200.mot", motionOf(31)}});
        ASSERT_NE(actor_ = spawn(), nullptr);
        ASSERT_TRUE(AnimationMapManager::create(&g_SceneWorkHeap));
    }
    void TearDown() override
    {
        AnimationMapManager::destroy();
        ActorScene::TearDown();
    }
    bool once(int32_t id) const { return (actor_->getMotionFlagMask(id) & Behavior::kMotionOnce) != 0; }

    ActorBehavior* actor_ = nullptr;
};

// Entries: id, word, motion, event start/length, loop, interpolation,
// start frame, flags A-C.
const AnimationMap::Unit kOwnEntries[] = {
    {7, 0, "em0010_a100", 0, 0, 1, 0.0f, 0.5f, 0, 0, 0},
    {8, 0, "em0010_a200", 0, 0, 0, 0.0f, 0.0f, 0, 0, 0},
};
const AnimationMap kOwnMap(kOwnEntries, 2);
const AnimationMap::Unit kOtherEntries[] = {
    {3, 0, "b200", 0, 0, 0, 0.0f, 0.0f, 1, 0, 0},
    {4, 0, "b300", 0, 0, 1, 0.0f, 0.0f, 0, 0, 0},
    {5, 0, "em0010_a300", 0, 0, 1, 0.0f, 0.0f, 0, 0, 0},
};
const AnimationMap kOtherMap(kOtherEntries, 3);

TEST_F(BehaviorActorHelpersTest, OnceAndNotIfActiveStarts)
{
    const int32_t first = actor_->startMotionOnce("em0010_a100", 1, 0.0f, 1.0f, 0, 0.0f, 1.0f);
    ASSERT_EQ(first, 1);
    EXPECT_TRUE(once(first));
    EXPECT_EQ(actor_->startMotion("em0010_a200", 2, 0.0f, 1.0f, 0, 0.0f, 1.0f), 2);
    EXPECT_FALSE(once(2));

    struct Case {
        const char* motion;
        int32_t slot;
        int32_t expected;
        const char* why;
    };
    const Case cases[] = {
        {"em0010_a100", 3, first, "already playing: its node, nothing restarted"},
        {"em0010_a300", -1, -1, "slot -1 never starts"},
        {"em0010_zz", 3, -1, "no such motion"},
        {"em0010_a300", 4, 4, "a new start"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(actor_->startMotionIfNotActive(c.motion, c.slot, 0.0f, 1.0f, 0, 0.0f, 1.0f), c.expected) << c.why;
    }
    EXPECT_EQ(actor_->getAnimationSlotList()->count, 3u) << "the refused starts recorded nothing";

    Behavior loose;
    EXPECT_EQ(loose.startMotionOnce("em0010_a100", 0, 0.0f, 1.0f, 0, 0.0f, 1.0f), -1) << "no entity";
}

TEST_F(BehaviorActorHelpersTest, FrontAndSideDirectionsAreTheUnitLocalAxes)
{
    actor_->setRotation({{0.0f, kPi / 2, 0.0f}, 0.0f});
    Hw::cVec4 front{}, side{}, localFront{}, localSide{};
    EXPECT_EQ(actor_->getFrontDirection(&front), &front);
    EXPECT_EQ(actor_->getSideDirection(&side), &side);
    actor_->getLocalFrontVector(&localFront, 1.0f);
    actor_->getLocalSideVector(&localSide, 1.0f);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ((&front.x)[i], (&localFront.x)[i]);
        EXPECT_FLOAT_EQ((&side.x)[i], (&localSide.x)[i]);
    }
    EXPECT_NEAR(std::sqrt(front.x * front.x + front.y * front.y + front.z * front.z), 1.0f, 1e-5f);
    EXPECT_NEAR(front.x * side.x + front.y * side.y + front.z * side.z, 0.0f, 1e-5f);
}

TEST_F(BehaviorActorHelpersTest, OffsetsTurnByTheAnglesAndTheBaseMatrix)
{
    const float h = kPi / 2;
    struct Case {
        const char* what;
        void (*move)(Behavior&);
        Hw::cVec3 moved;
    };
    const Case cases[] = {
        {"forward by the own yaw", [](Behavior& b) { b.moveForwardBy(2.0f); }, {2.0f, 0.0f, 0.0f}},
        {"forward by a given yaw", [](Behavior& b) { b.moveForwardByAngles(2.0f, 0.0f, -kPi / 2); }, {-2.0f, 0.0f, 0.0f}},
        {"a local vector", [](Behavior& b) { b.moveByLocalVector({{1.0f, 5.0f, 0.0f}, 0.0f}, 0.0f, kPi / 2); },
         {0.0f, 5.0f, -1.0f}},
    };
    for (const Case& c : cases) {
        actor_->setPosition({{1.0f, 0.0f, 1.0f}, 1.0f});
        actor_->setRotation({{0.0f, h, 0.0f}, 0.0f});
        c.move(*actor_);
        const Hw::cVec4* p = actor_->getPosition();
        EXPECT_NEAR(p->x, 1.0f + c.moved.x, 1e-5f) << c.what;
        EXPECT_NEAR(p->y, c.moved.y, 1e-5f) << c.what;
        EXPECT_NEAR(p->z, 1.0f + c.moved.z, 1e-5f) << c.what;
    }

    Hw::cVec4 out{};
    EXPECT_EQ(actor_->getForwardPoint(&out, 2.0f, h, 0.0f), &out);
    EXPECT_NEAR(out.x, 0.0f, 1e-5f);
    EXPECT_NEAR(out.y, -2.0f, 1e-5f) << "pitched down";
    EXPECT_NEAR(out.z, 0.0f, 1e-5f);
    EXPECT_EQ(out.w, 1.0f);
    // The base matrix's x and z translation is added, not its y.
    actor_->modelMatrix.m[3][0] = 5.0f;
    actor_->modelMatrix.m[3][1] = 7.0f;
    actor_->modelMatrix.m[3][2] = 9.0f;
    actor_->getLocalVectorPoint(&out, {{0.0f, 1.0f, 1.0f}, 0.0f}, 0.0f, 0.0f);
    EXPECT_NEAR(out.x, 5.0f, 1e-5f);
    EXPECT_NEAR(out.y, 1.0f, 1e-5f);
    EXPECT_NEAR(out.z, 10.0f, 1e-5f);
    MatrixIdentity(&actor_->modelMatrix);
}

TEST_F(BehaviorActorHelpersTest, PlaysFromAnotherEntitysMap)
{
    ActorBehavior* other = spawn(kOtherActorId);
    ASSERT_NE(other, nullptr);
    other->animationMap = &kOtherMap;
    Entity* e = other->entity;

    // The entry's defaults: slot 0, flags with play-once for a non-looping
    // entry, the motion named after the own type id.
    const int32_t d = actor_->playEntityAnimationDefault(3, e);
    ASSERT_EQ(d, 0);
    EXPECT_STREQ(actor_->getMotionNodeName(d), "em0010_b200");
    EXPECT_TRUE(once(d));
    EXPECT_EQ(actor_->getAnimationMapIdOfMotion(d), 3);

    struct Case {
        int32_t (*play)(Behavior&, Entity*, int32_t mapId, int32_t slot);
        Entity* entity;
        int32_t mapId;
        int32_t slot;
        int32_t expected;
        const char* name;
    };
    auto plain = +[](Behavior& b, Entity* x, int32_t id, int32_t slot) {
        return b.playAnimationFromEntityMap(id, x, slot, 0.0f, 1.0f, 0, 0.0f, 1.0f);
    };
    auto byObjId = +[](Behavior& b, Entity* x, int32_t id, int32_t slot) {
        return b.playAnimationFromEntityMapWithObjId(0x10010u, id, x, slot, 0.0f, 1.0f, 0, 0.0f, 1.0f);
    };
    auto byOwnId = +[](Behavior& b, Entity* x, int32_t id, int32_t slot) {
        return b.playAnimationFromEntityMapByOwnId(id, x, slot, 0.0f, 1.0f, 0, 0.0f, 1.0f);
    };
    auto onSlot = +[](Behavior& b, Entity* x, int32_t id, int32_t slot) {
        return b.playAnimationFromEntityMapOnSlotByOwnId(9, id, x, slot, 0.0f, 1.0f, 0, 0.0f, 1.0f);
    };
    auto ifNotActive = +[](Behavior& b, Entity* x, int32_t id, int32_t slot) {
        return b.playAnimationFromEntityMapIfNotActive(id, x, slot, 0.0f, 1.0f, 0, 0.0f, 1.0f);
    };
    ASSERT_EQ(actor_->startMotion("em0010_a300", 7, 0.0f, 1.0f, 0, 0.0f, 1.0f), 7);
    const Case cases[] = {
        {plain, e, 4, 1, 1, "em0010_b300"},
        {byObjId, e, 3, 2, 2, "pl0010_b200"},
        {byOwnId, e, 4, 3, -1, nullptr},  // the other's own id text: "em0020_b300" is not there
        {onSlot, e, 4, 3, -1, nullptr},
        {ifNotActive, e, 4, 5, 5, "em0010_b300"},  // no own node named "b300": a start
        {ifNotActive, e, 5, 6, 7, "em0010_a300"},  // the own node of that name
        {plain, e, 99, 6, -1, nullptr},            // no entry
        {plain, nullptr, 4, 6, -1, nullptr},       // no entity
        {plain, actor_->entity, 7, 6, -1, nullptr},  // an entity without map
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const int32_t id = c.play(*actor_, c.entity, c.mapId, c.slot);
        EXPECT_EQ(id, c.expected) << "case " << i;
        if (c.name != nullptr && id != -1) {
            EXPECT_STREQ(actor_->getMotionNodeName(id), c.name) << "case " << i;
            EXPECT_EQ(actor_->getAnimationMapIdOfMotion(id), c.mapId) << "case " << i;
        }
    }
    EXPECT_EQ(actor_->findMotionNodeByName("em0010_b200"), d) << "one node of it";
}

TEST_F(BehaviorActorHelpersTest, LoadingTheMapTradesItAndPlaysWithTheEntryStartValue)
{
    EXPECT_EQ(actor_->playAnimationMapRate(7), -1) << "no map yet";
    EXPECT_EQ(actor_->getAnimationSlotList()->count, 0u);

    AnimationMapManager* store = AnimationMapManager::getInstance();
    ASSERT_TRUE(store->provide(kActorId, &kOwnMap));
    actor_->getAnimation()->setReady(false);
    actor_->loadAnimationMap();
    EXPECT_TRUE(actor_->getAnimation()->isReady());
    EXPECT_EQ(actor_->getAnimationMap(), &kOwnMap);
    ASSERT_NE(actor_->getAnimationSlotList(), nullptr);
    EXPECT_EQ(actor_->getAnimationSlotList()->count, 0u);
    EXPECT_EQ(store->useCount(kActorId), 1u);
    actor_->loadAnimationMap();
    EXPECT_EQ(store->useCount(kActorId), 1u) << "the previous map is given back";

    const int32_t id = actor_->playAnimationMapRate(7);
    ASSERT_EQ(id, 0);
    EXPECT_NEAR(actor_->getMotionCurrentTime(id), 0.5f, 1e-4f) << "the entry's start value";
    EXPECT_EQ(actor_->getAnimationMapIdOfMotion(id), 7);
    EXPECT_EQ(actor_->playAnimationMapRate(7), id) << "already active";
    EXPECT_EQ(actor_->playAnimationMapRate(50), -1) << "no entry";

    // Without an animation unit: no slots, the map kept.
    Behavior loose;
    loose.animationMap = &kOwnMap;
    loose.animationSlots = new Behavior::AnimationSlotList;
    loose.loadAnimationMap();
    EXPECT_EQ(loose.animationSlots, nullptr);
    EXPECT_EQ(loose.getAnimationMap(), &kOwnMap);
    // The actor's clean-up gives its map back.
    actor_->releaseAnimationMap();
    EXPECT_EQ(store->useCount(kActorId), 0u);
    EXPECT_EQ(actor_->getAnimationMap(), nullptr);
}

TEST_F(BehaviorActorHelpersTest, CollisionListsAreRebuiltEmpty)
{
    Collision* sphere = CollisionSphere::create(nullptr, 0, actor_->objectId);
    ASSERT_TRUE(actor_->addCollision(sphere, 1));
    CollisionAttackData* data = CollisionAttackData::create();
    Collision* attack = CollisionSphere::create(data, 0, 0);
    ASSERT_TRUE(actor_->addAttackCollision(attack, 0));
    sphere->deactivate();  // the lists hold the only references now
    attack->deactivate();
    ASSERT_EQ(actor_->getCollisions()->count, 1u);
    ASSERT_EQ(actor_->getAttackCollisions()->count, 1u);

    EXPECT_TRUE(actor_->createCollisionLists(1, 2));
    ASSERT_NE(actor_->getCollisions(), nullptr);
    ASSERT_NE(actor_->getAttackCollisions(), nullptr);
    EXPECT_EQ(actor_->getCollisions()->count, 0u);
    EXPECT_EQ(actor_->getAttackCollisions()->count, 0u);
    EXPECT_EQ(Behavior::CollisionList::kCapacity, 250u);
    EXPECT_EQ(Behavior::AttackCollisionList::kCapacity, 64u);
}

TEST_F(BehaviorActorHelpersTest, NearbyIsStrictAndNeverCountsTheOwnCollisions)
{
    ActorBehavior* attacker = nullptr;
    ASSERT_NE(spawnAttacker(&attacker, 5), nullptr);

    Entity* a = attacker->entity;
    Entity* center = actor_->entity;
    struct Case {
        float yaw, sector, radius;
        bool expected;
        const char* why;
    };
    const Case cases[] = {
        {0.0f, 0.1f, 3.01f, true, "inside"},
        {0.0f, 0.1f, 3.0f, false, "exactly at the radius"},
        {0.1f, 0.1f, 4.0f, false, "exactly at the sector border"},
        {0.05f, 0.1f, 4.0f, true, "inside the sector"},
        {kPi / 2, 0.1f, 4.0f, false, "outside the sector"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(actor_->isEntityNearby(a, center, k.yaw, k.sector, k.radius), k.expected) << k.why;
    EXPECT_FALSE(actor_->isEntityNearby(center, center, 0.0f, 0.1f, 4.0f)) << "the centre owns nothing";
    EXPECT_FALSE(attacker->isEntityNearby(a, center, 0.0f, 0.1f, 4.0f)) << "the own collisions never count";
    EXPECT_FALSE(actor_->isEntityNearby(nullptr, center, 0.0f, 0.1f, 4.0f));
    EXPECT_FALSE(actor_->isEntityNearby(a, nullptr, 0.0f, 0.1f, 4.0f));
}

TEST_F(BehaviorActorHelpersTest, EffectRequestsRecordTheirTiedAnimation)
{
    const uint32_t flags[3] = {1, 1, 0};
    ASSERT_TRUE(actor_->createEffectContainers(flags));
    EspActorRequest tied;
    tied.effectNumber = 12;
    tied.controller = 0;
    tied.mapId = 7;
    actor_->requestEffect(tied);
    EspActorRequest untied;
    untied.effectNumber = 13;
    actor_->requestEffect(untied);
    actor_->requestEffectByNo(14);
    ASSERT_EQ(actor_->effectIntegrationList()->size(), 1u) << "only a tied request is recorded";
    const Behavior::EffectIntegrationContainer& e = (*actor_->effectIntegrationList())[0];
    EXPECT_EQ(e.controller, 0);
    EXPECT_EQ(e.objId, actor_->objectId);
    EXPECT_EQ(e.effectNumber, 12u);
    EXPECT_EQ(e.mapId, 7);
    EXPECT_EQ(e.endA, 0.0f);
    EXPECT_EQ(e.endB, 0.0f);
    actor_->releaseEspControlers();
}

TEST_F(BehaviorActorHelpersTest, PartLinkAccessorsAndRelease)
{
    Behavior bare;
    EXPECT_EQ(bare.getConstraintCount(), 0u);
    EXPECT_EQ(bare.getConstraintAt(0), nullptr);
    EXPECT_EQ(bare.getConstraintEntity(1), nullptr);
    EXPECT_EQ(bare.findConstraintRecordOfEntity(actor_->entity), nullptr);
    bare.releaseConstraintList();

    ActorBehavior* first = spawn(kOtherActorId);
    ActorBehavior* second = spawn(kOtherActorId);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(actor_->createConstraintList());
    ASSERT_TRUE(actor_->addConstraint(10, actor_->entity, first->entity, 0xFFFFFFFFu, 0xFFFFFFFFu));
    ASSERT_TRUE(actor_->addConstraint(20, actor_->entity, second->entity, 0xFFFFFFFFu, 0xFFFFFFFFu));
    EXPECT_EQ(actor_->getConstraintCount(), 2u);
    ASSERT_NE(actor_->getConstraintAt(1), nullptr);
    EXPECT_EQ(actor_->getConstraintAt(1)->id, 20);
    EXPECT_EQ(actor_->getConstraintAt(2), nullptr);
    EXPECT_EQ(actor_->getConstraintEntity(10), first->entity);
    EXPECT_EQ(actor_->getConstraintEntity(30), nullptr);
    EXPECT_EQ(actor_->findConstraintRecordOfEntity(second->entity), actor_->getConstraintAt(1));
    EXPECT_EQ(actor_->findConstraintRecordOfEntity(actor_->entity), actor_->constraintList()->end())
        << "the end of the list when none";

    Entity* firstEntity = first->entity;
    Entity* secondEntity = second->entity;
    auto releaseAsked = [](const Entity* e) { return (e->flags.load() & Entity::kFlagReleaseRequested) != 0; };
    actor_->releaseConstraintList();
    EXPECT_EQ(actor_->constraints, nullptr);
    EXPECT_EQ(actor_->getConstraintCount(), 0u);
    EXPECT_TRUE(releaseAsked(firstEntity));
    EXPECT_TRUE(releaseAsked(secondEntity));
    EXPECT_FALSE(releaseAsked(actor_->entity));
}

// The fighting actors' turn keeps the wrapped error of turnYawToward.
class TurningActor : public BehaviorAppBase {
public:
    TurningActor()
    {
        MatrixIdentity(&modelMatrix);
        MatrixIdentity(&inverseModelMatrix);
    }
};

TEST(BehaviorAppBaseTurn, TurnYawKeepsTheWrappedError)
{
    struct Case {
        float yaw, target, deadZone, offset;
        float error;
    };
    const float deg = kPi / 180.0f;
    const Case cases[] = {
        {0.0f, 90 * deg, 0.0f, 0.0f, 90 * deg},
        {0.0f, 10 * deg, 10 * deg, 0.0f, 10 * deg},  // kept inside the dead zone too
        {0.0f, 80 * deg, 0.0f, 10 * deg, 90 * deg},  // with the offset
        {0.0f, 170 * deg, 0.0f, 20 * deg, -170 * deg},  // wrapped
    };
    for (const Case& c : cases) {
        TurningActor a;
        a.yawError = 123.0f;
        a.setTargetYaw(c.target);
        a.turnYaw(0.1f, c.deadZone, 5 * deg, c.offset);
        EXPECT_NEAR(a.yawError, c.error, 1e-5f);
    }
}

}  // namespace
