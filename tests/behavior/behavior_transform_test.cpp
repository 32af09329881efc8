// Transforms, axis points, parenting, ground support, the nearest part and
// the yaw turn of actors; the physics cases run in a Bullet world.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "behavior_actor_support.h"
#include "behavior_physics_support.h"
#include "havok/cast/RayCastManager.h"
#include "havok/collision/RigidBodyCollision.h"
#include "havok/collision_fixture.h"
#include "havok/physics_test_support.h"
#include "havok/world/HavokWorld.h"
#include "havok/world/HkDataManager.h"
#include "model/Cloth.h"
#include "havok/collision/RigidBodyUserData.h"
#include "system/math/Angle.h"
#include "system/util/UniqueIdCounter.h"

namespace {

using namespace actortest;

constexpr float kDeg = kPi / 180.0f;

Hw::cVec4 v4(float x, float y, float z, float w = 1.0f) { return {{x, y, z}, w}; }

class BehaviorTransformTest : public ActorScene {
protected:
    void SetUp() override
    {
        ActorScene::SetUp();
        addPackage(kActorId, {});
        addPackage(kOtherActorId, {});
        ASSERT_NE(actor_ = spawn(), nullptr);
    }
    void setPriority(Behavior* b, int32_t p)
    {
        ASSERT_TRUE(b->requestPriorityChange(p));
        b->behaviorList->applyPriorityChanges();
        ASSERT_EQ(b->updatePriority, p);
    }
    ActorBehavior* actor_ = nullptr;
};

TEST_F(BehaviorTransformTest, WithoutEntityTheSharedDefaults)
{
    ActorBehavior lone;
    const Hw::cVec4* scale = lone.getScale();
    EXPECT_EQ(scale->x, 1.0f);
    EXPECT_EQ(scale->y, 1.0f);
    EXPECT_EQ(scale->z, 1.0f);
    EXPECT_EQ(scale->w, 0.0f);
    EXPECT_EQ(lone.getPosition()->x, 0.0f);
    EXPECT_EQ(lone.getRotation()->y, 0.0f);
    lone.setPosition(v4(1, 2, 3));  // nothing to move
    EXPECT_EQ(lone.getPosition()->x, 0.0f);
}

TEST_F(BehaviorTransformTest, TransformsSetPositionRotationAndScale)
{
    cCloth cloth, cloth2;  // no nodes: the re-seat has nothing to move
    actor_->cloth = &cloth;
    actor_->cloth2 = &cloth2;
    actor_->setTransform(v4(1, 2, 3), v4(0, 0.5f, 0, 0), v4(2, 2, 2, 0));
    EXPECT_EQ(actor_->getPosition()->z, 3.0f);
    EXPECT_EQ(actor_->getRotation()->y, 0.5f);
    EXPECT_EQ(actor_->getScale()->x, 2.0f);
    actor_->addHeight(1.5f);
    EXPECT_EQ(actor_->getPosition()->y, 3.5f);
    actor_->setPositionRotation(v4(0, 0, 0), v4(0, 0, 0, 0));
    actor_->cloth = actor_->cloth2 = nullptr;
}

TEST_F(BehaviorTransformTest, AxisPointsAddTheBaseTranslation)
{
    actor_->setRotation(v4(0, kPi / 2, 0, 0));
    actor_->modelMatrix.m[3][0] = 10.0f;
    Hw::cVec4 front, side, up, direction;
    actor_->getFrontPosition(&front);
    actor_->getSidePosition(&side);
    actor_->getUpPosition(&up);
    actor_->getAxisDirection(&direction, {0.0f, 0.0f, 1.0f});
    EXPECT_NEAR(front.x, 11.0f, 1e-5f);  // yaw 90: front is +x
    EXPECT_NEAR(front.z, 0.0f, 1e-5f);
    EXPECT_NEAR(side.z, -1.0f, 1e-5f);
    EXPECT_NEAR(up.y, 1.0f, 1e-5f);
    EXPECT_NEAR(up.x, 10.0f, 1e-5f);
    EXPECT_NEAR(direction.x, 1.0f, 1e-5f) << "the direction form has no translation";
}

TEST_F(BehaviorTransformTest, AttachRaisesPriorityAndLendsTheObjectId)
{
    ActorBehavior* parent = spawn(kOtherActorId);
    ASSERT_NE(parent, nullptr);
    parent->overrideSystemGroup(0x55);
    setPriority(parent, 3);
    setPriority(actor_, 3);
    const uint32_t ownGroup = actor_->getSystemGroup();
    EXPECT_FALSE(actor_->attachToParent(parent->entity, 7)) << "the parent lacks part 7";
    EXPECT_EQ(actor_->attached, 0u);
    EXPECT_EQ(actor_->behaviorList->pendingRequestCount(), 0);
    EXPECT_FALSE(actor_->attachToParent(nullptr, -1));

    ASSERT_TRUE(actor_->attachToParent(parent->entity, -1));
    actor_->behaviorList->applyPriorityChanges();
    EXPECT_EQ(actor_->updatePriority, 4);
    EXPECT_EQ(actor_->attached, 1u);
    EXPECT_EQ(actor_->getSystemGroup(), 0x55u);
    EXPECT_EQ(actor_->parentHandle, parent->entity->getHandle());

    // Riding: the own transform is the offset on the parent.
    parent->worldMatrix.m[3][0] = 5.0f;
    actor_->setPosition(v4(0, 1, 0));
    actor_->updateAttachment();
    EXPECT_NEAR(actor_->worldMatrix.m[3][0], 5.0f, 1e-5f);
    EXPECT_NEAR(actor_->worldMatrix.m[3][1], 1.0f, 1e-5f);
    EXPECT_NE(actor_->partFlags & cParts::kFlagPhysicsDriven, 0);

    actor_->detachFromParent();
    actor_->behaviorList->applyPriorityChanges();
    EXPECT_EQ(actor_->updatePriority, 3);
    EXPECT_EQ(actor_->attached, 0u);
    EXPECT_TRUE(actor_->parentHandle.isNull());
    EXPECT_EQ(actor_->getSystemGroup(), ownGroup);
    EXPECT_EQ(actor_->partFlags & cParts::kFlagPhysicsDriven, 0);

    setPriority(actor_, 5);
    ASSERT_TRUE(actor_->attachToParent(parent->entity, -1));
    EXPECT_EQ(actor_->behaviorList->pendingRequestCount(), 0) << "5 is already after 3";
    actor_->behaviorList->applyPriorityChanges();
    EXPECT_EQ(actor_->updatePriority, 5);
    actor_->dropFromParent(v4(0, 0, 0, 0));
    EXPECT_EQ(actor_->droppedFromParent, 1u);
}

TEST_F(BehaviorTransformTest, EnableUnlessLocked)
{
    actor_->lockWord = 1;
    actor_->disableUnlessLocked(0);
    EXPECT_NE(actor_->objectFlags & cObj::kObjActive, 0u);
    actor_->disableUnlessLocked(2);
    EXPECT_EQ(actor_->objectFlags & cObj::kObjActive, 0u);
    actor_->enableUnlessLocked(0);
    EXPECT_EQ(actor_->objectFlags & cObj::kObjActive, 0u);
    actor_->lockWord = 0;
    actor_->enableUnlessLocked(0);
    EXPECT_NE(actor_->objectFlags & cObj::kObjActive, 0u);
}

TEST_F(BehaviorTransformTest, NearestPartOnlyWithin100)
{
    ActorBehavior lone;
    ASSERT_TRUE(lone.partsBlock.create(3, 1));
    for (int i = 0; i < 3; ++i) {
        lone.partsBlock.records[i].partNumber = int16_t(10 + i);
        lone.partsBlock.records[i].worldMatrix.m[3][0] = 100.0f + float(i);
    }
    EXPECT_EQ(lone.findNearestPart(v4(0, 0, 0)), -1) << "100 or more away";
    EXPECT_EQ(lone.findNearestPart(v4(1, 0, 0)), 10);
    EXPECT_EQ(lone.findNearestPart(v4(101.5f, 0, 0)), 11) << "a tie keeps the earlier part";
    EXPECT_EQ(lone.findNearestPart(v4(102, 0, 0)), 12);
}

TEST_F(BehaviorTransformTest, TurnYawCases)
{
    actor_->setRotation(v4(0, 0, 0, 0));
    struct Case {
        const char* what;
        float error, rate, deadZone, maxStep, turned;
    };
    const Case cases[] = {
        {"rate 1 and a step of pi snap", 2.0f, 1.0f, 0.0f, kPi, 2.0f},
        {"a tenth of 90 degrees limited to 5", 90 * kDeg, 0.1f, 0.0017453f, 0.0872665f, 5 * kDeg},
        {"inside a 10 degree dead zone", 10 * kDeg, 0.5f, 10 * kDeg, kPi, 0.0f},
        {"5 degree dead zone: a third of the rate", 10 * kDeg, 0.3f, 5 * kDeg, kPi, 10 * kDeg * 0.3f / 3.0f},
        {"the short way round", -170 * kDeg, 1.0f, 0.0f, kPi, -170 * kDeg},
    };
    for (const Case& c : cases) {
        actor_->setRotation(v4(0, 0, 0, 0));
        const float error = actor_->turnYawToward(c.error, c.rate, c.deadZone, c.maxStep, 0.0f);
        EXPECT_NEAR(error, c.error, 1e-5f) << c.what;
        EXPECT_NEAR(actor_->getRotation()->y, c.turned, 1e-4f) << c.what;
    }
    // The offset is added to the target.
    actor_->setRotation(v4(0, 0, 0, 0));
    actor_->turnYawToward(0.5f, 1.0f, 0.0f, kPi, 0.25f);
    EXPECT_NEAR(actor_->getRotation()->y, 0.75f, 1e-5f);
}

TEST_F(BehaviorTransformTest, PartAimAnglesTowardAPoint)
{
    // The object part matrix is the identity: a part at the origin aiming
    // along +z at a point up and to the right.
    float pitch = 0.0f, yaw = 0.0f;
    actor_->worldMatrix = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    actor_->modelMatrix = actor_->worldMatrix;
    actor_->getPartAimAnglesFrom(-1, -1, v4(1, 1, 1), v4(0, 0, 1, 0), &pitch, &yaw);
    EXPECT_NEAR(yaw, kPi / 4, 1e-5f);
    EXPECT_NEAR(pitch, -std::atan2(1.0f, std::sqrt(2.0f)), 1e-5f) << "the pitch is negated";
    actor_->getPartAimAngles(77, v4(1, 1, 1), v4(0, 0, 1, 0), &pitch, &yaw);
    EXPECT_EQ(yaw, 0.0f) << "a missing part gives nothing";
}

// ---------------------------------------------------------------- physics

class BehaviorPhysicsTest : public ActorScene {
protected:
    void SetUp() override
    {
        phystest::ensureHeaps();
        ActorScene::SetUp();
        world_ = behaviortest::startPassThroughWorld();
        ASSERT_NE(world_, nullptr);
        addPackage(kActorId, {});
    }
    void TearDown() override
    {
        system_->releaseAll();
        if (collection_) collection_.reset();
        HavokWorld::flushRemovals();
        if (package_) HkDataManager::getInstance()->unregisterPackage(package_->view);
        package_.reset();
        behaviortest::stopPassThroughWorld();
        ActorScene::TearDown();
    }
    // One keyframed box body of mass 1 at height y, in the world.
    RigidBodyCollision* loadBox(float y)
    {
        namespace cf = CollisionFormat;
        cf::System s;
        const uint32_t sphere = qtxtools::CollisionWriter::addSphere(s, 0.25f);
        qtxtools::CollisionWriter::addActorBody(s, "box", 0xfff, sphere, 1.0f, {0, y, 0});
        package_ = std::make_unique<coltest::Package>(
            std::vector<std::pair<std::string, std::vector<uint8_t>>>{{"obj_col.hkx", coltest::writeSystem(s)}});
        EXPECT_TRUE(HkDataManager::getInstance()->registerPackage(package_->view));
        collection_ = std::make_unique<RigidBodyCollision>();
        EXPECT_TRUE(collection_->load(reinterpret_cast<uintptr_t>(package_->file(0))));
        for (phys::RigidBody* b : collection_->getPhysicsSystem()->getRigidBodies())
            EXPECT_NE(phystest::attachRecord(b), nullptr);
        collection_->addToWorld();
        return collection_.get();
    }
    void stepWorld(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            HavokWorld::step(1.0f);
            HavokWorld::finishStep();
        }
    }
    phys::World* world_ = nullptr;
    std::unique_ptr<coltest::Package> package_;
    std::unique_ptr<RigidBodyCollision> collection_;
};

TEST_F(BehaviorPhysicsTest, DroppedBodyIsThrownFallsAndRests)
{
    phystest::addGround(world_);
    ActorBehavior lone;
    lone.rigidBodies = loadBox(3.0f);
    lone.rigidBodies->setKeyframed();
    lone.attached = 1;
    lone.dropFromParent(v4(0, 0, 0, 0));
    const RigidBody body = lone.rigidBodies->getBodyAt(0);
    Hw::cVec4 w{}, v{};
    body.getAngularVelocity(&w);
    body.getLinearVelocity(&v);
    EXPECT_NEAR(w.x, 2.7925267f, 1e-4f);
    EXPECT_NEAR(w.y, 3.4906585f, 1e-4f);
    EXPECT_NEAR(w.z, 2.443461f, 1e-4f);
    EXPECT_EQ(v.y, 0.0f) << "a zero linear velocity is kept";
    // The kit keeps these packed: near, not exact.
    EXPECT_NEAR(body.getLinearDamping(), 1.0f, 0.01f);
    EXPECT_NEAR(body.get()->getAngularDamping(), 0.6f, 0.01f);
    EXPECT_NEAR(body.get()->getMaxAngularVelocity(), 120.0f, 120.0f * 0.06f);
    EXPECT_NEAR(body.get()->getMaxLinearVelocity(), 200.0f, 200.0f * 0.06f);
    EXPECT_EQ(lone.droppedFromParent, 1u);
    stepWorld(600);
    Hw::cVec4 p{};
    body.getPosition(&p);
    body.getLinearVelocity(&v);
    EXPECT_NEAR(p.y, 0.25f, 0.05f) << "resting on the ground";
    EXPECT_LT(std::fabs(v.y), 0.05f);

    lone.rigidBodies->setKeyframed();
    lone.attached = 1;
    lone.dropFromParent(v4(1, 2, 3, 0));
    body.getLinearVelocity(&v);
    EXPECT_NEAR(v.z, 3.0f, 1e-4f);
    lone.rigidBodies = nullptr;
}

TEST_F(BehaviorPhysicsTest, AttackCollisionsFromBodies)
{
    ActorBehavior* actor = spawn();
    ASSERT_NE(actor, nullptr);
    RigidBodyCollision* bodies = loadBox(3.0f);
    phys::RigidBody* body = bodies->getBodyAt(0).get();
    RigidBodyUtil::getUserData(body)->setField(RigidBodyUserData::kMainAttrValue, 26);
    ASSERT_TRUE(actor->createAttackCollisions(bodies, 2));
    ASSERT_EQ(actor->getAttackCollisions()->count, 1u);
    Collision* c = actor->getAttackCollisions()->items[0];
    EXPECT_EQ(c->shape, Collision::kMesh);
    EXPECT_EQ(c->getCategory(), 26);
    EXPECT_STREQ(c->name, RigidBody(body).getName()) << "the body's name, not the default";
    EXPECT_EQ(c->battleGroup, 2);
    EXPECT_NE(c->kindWord & UniqueIdCounter::kMarker, 0u) << "the first id of the reserved block";
    EXPECT_NE(c->hitGroupId, 0u);
    EXPECT_EQ(c->refCount, 2) << "the list's and the manager's";
    EXPECT_EQ(c->owner, actor->entity->getHandle());
    // The object id a parent lends reaches the attack collisions.
    actor->overrideSystemGroup(0x77);
    EXPECT_EQ(c->ownerObjId, 0x77u);
    actor->restoreSystemGroup();
    EXPECT_FALSE(actor->createAttackCollisionFromBody(nullptr, 0, 0));
    ASSERT_TRUE(actor->createExtraCollisionFromBody(body, 5, 6, 0, 0));
    EXPECT_EQ(actor->findExtraCollisionById(6), actor->getExtraCollisions()->items[0]);
    EXPECT_EQ(actor->getExtraCollisions()->items[0]->kindWord, 5u);
}

TEST_F(BehaviorPhysicsTest, GroundSupportStatesAndTheDistanceEdge)
{
    phystest::addGround(world_);
    ActorBehavior* actor = spawn();
    ASSERT_NE(actor, nullptr);
    // The cast: a sphere of 0.15 from 0.25 above the part (0.2) down by
    // 1.1 x 0.35, which reaches the ground at y = 0.
    actor->setPosition(v4(0, 0.2f, 0));
    actor->worldMatrix.m[3][1] = 0.2f;
    actor->groundSupportDistance = 1.0f;
    RayCastHandle handle;
    Hw::cVec4 out{};
    int32_t state = 0;
    phys::RigidBody* body = reinterpret_cast<phys::RigidBody*>(1);
    auto call = [&] {
        actor->updateGroundSupportForParts(&handle, &out, &state, &body, -1);
        RayCastManager::instance().update();
        RayCastManager::instance().wait();
        RayCastManager::instance().sweep();
    };
    call();
    EXPECT_EQ(state, 0) << "the first cast is read on the next call";
    EXPECT_EQ(body, nullptr);
    call();
    EXPECT_EQ(state, 1);
    EXPECT_NE(body, nullptr);
    // The sphere (radius 0.15) meets the ground with its centre at 0.15;
    // the reported point is that centre less the 0.25 lift.
    EXPECT_NEAR(out.y, 0.15f - 0.25f, 0.02f);
    call();
    EXPECT_EQ(state, 2);
    call();
    EXPECT_EQ(state, 2);
    // Out of reach, the raw hit point is kept; a hit exactly at the
    // support distance is not supported, one just inside is.
    actor->groundSupportDistance = 0.0f;
    call();
    EXPECT_EQ(state, 0);
    const float dx = out.x, dy = out.y - 0.2f, dz = out.z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    EXPECT_NEAR(d, 0.05f, 0.02f);
    actor->groundSupportDistance = d;
    call();
    EXPECT_EQ(state, 0);
    actor->groundSupportDistance = std::nextafter(d, 1.0f);
    call();
    EXPECT_EQ(state, 1);
    RayCastManager::instance().releaseHandle(&handle);
    RayCastManager::instance().sweep();
}

}  // namespace
