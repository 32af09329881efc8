// Character controls: the creators and what they leave in the world, the
// placement between owner and body, enabling and collision switches, the
// manager's list, the proxy listener and collectors, and the settings.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "havok/PhysicsLock.h"
#include "havok/character/CharacterControl.h"
#include "havok/character/CharacterControlManager.h"
#include "havok/character/CharacterProxyListener.h"
#include "havok/collision/GroupFilterImplement.h"
#include "havok/collision/RigidBodyUserData.h"
#include "havok/world/HavokWorld.h"
#include "model/Obj.h"
#include "physics_test_support.h"
#include "system/job/WorkerGroup.h"
#include "system/mem/Heap.h"
#include "system/mem/ResourceHeaps.h"
#include "system/thread/Thread.h"

using namespace phystest;

namespace {

// An actor as the controls see it.
struct Owner {
    float position[4] = {};
    float angles[3] = {};
    uint32_t group = 0;
    Entity* entity = nullptr;
    std::thread::id writer;
    cModelBase* model = nullptr;
};

Owner* ownerOf(Behavior* b) { return reinterpret_cast<Owner*>(b); }
Behavior* behavior(Owner& o) { return reinterpret_cast<Behavior*>(&o); }

void installOwners()
{
    CharacterOwner::Services s;
    s.position = [](Behavior* b, float out[4]) {
        for (int i = 0; i < 4; ++i) out[i] = ownerOf(b)->position[i];
        return true;
    };
    s.angles = [](Behavior* b, float out[3]) {
        for (int i = 0; i < 3; ++i) out[i] = ownerOf(b)->angles[i];
        return true;
    };
    s.setPosition = [](Behavior* b, const float p[4]) {
        for (int i = 0; i < 4; ++i) ownerOf(b)->position[i] = p[i];
        ownerOf(b)->writer = std::this_thread::get_id();
    };
    s.setAngles = [](Behavior* b, const float a[3]) {
        for (int i = 0; i < 3; ++i) ownerOf(b)->angles[i] = a[i];
    };
    s.model = [](Behavior* b) { return ownerOf(b)->model; };
    s.systemGroup = [](Behavior* b) { return ownerOf(b)->group; };
    s.entity = [](Behavior* b) { return ownerOf(b)->entity; };
    CharacterOwner::setServices(s);
}

constexpr float kDt = 1.0f / 60.0f;

class CharacterControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureHeaps();
        HavokWorld::setHooks({});
        ASSERT_TRUE(HavokWorld::initialize());
        ASSERT_TRUE(HavokWorld::startScene());
        installOwners();
        manager = CharacterControlManager::getInstance();
        ASSERT_NE(manager, nullptr);
        auto* filter = static_cast<GroupFilterImplement*>(HavokWorld::getWorld()->getCollisionFilter());
        // A character layer and a ground layer that meet, the ground
        // colliding with itself (crates on the ground).
        for (uint32_t c = 1; c < 31 && !charLayer; ++c)
            for (uint32_t g = 1; g < 31; ++g)
                if (c != g && (filter->getLayerRow(c) & (1u << g)) && (filter->getLayerRow(g) & (1u << g))) {
                    charLayer = c, groundLayer = g;
                    break;
                }
        ASSERT_NE(charLayer, 0u);
        owner.entity = entities.spawn();
        owner.group = 5;
    }
    void TearDown() override
    {
        HavokWorld::stopScene();
        HavokWorld::finalize();
        CharacterOwner::setServices({});
    }
    phys::World* world() const { return HavokWorld::getWorld(); }
    phys::RigidBody* addBox(phys::Vec3 at, phys::Vec3 half, float mass = 0.0f, uint32_t layer = 0,
                            phys::Quat rotation = {})
    {
        phys::Shape* box = phys::Shape::createBox({half.x - 0.05f, half.y - 0.05f, half.z - 0.05f});
        phys::RigidBodyInfo info;
        info.shape = box;
        info.mass = mass;
        info.position = at;
        info.rotation = rotation;
        info.filterInfo = GroupFilterImplement::makeFilterInfo(layer ? layer : groundLayer);
        phys::RigidBody* body = phys::RigidBody::create(info);
        box->removeReference();
        EXPECT_TRUE(world()->addEntity(body));
        body->removeReference();
        return body;
    }
    void ground() { addBox({0, -0.5f, 0}, {50, 0.5f, 50}); }
    CharacterControl* capsule(float h = 2.0f, float r = 0.4f, const float* offset = nullptr)
    {
        return CharacterControl::createForBehavior(behavior(owner), h, r, 80.0f, 1.0f, 120, charLayer, offset);
    }
    void frames(CharacterControl* c, int n)
    {
        c->setWriteBackToOwner(true);
        for (int i = 0; i < n; ++i) {
            c->update(kDt, 1.0f / kDt);
            HavokWorld::step(1.0f);
            HavokWorld::finishStep();
        }
    }

    FakeEntities entities;
    Owner owner;
    CharacterControlManager* manager = nullptr;
    uint32_t charLayer = 0, groundLayer = 0;
};

TEST_F(CharacterControlTest, ACapsuleTooWideForItsHeightBecomesSphereLike)
{
    CharacterControl* c = capsule(2.0f, 1.5f);
    ASSERT_NE(c, nullptr);
    EXPECT_FLOAT_EQ(c->radius, 1.0f);
    phys::Shape* shape = c->getShape();
    EXPECT_EQ(shape->getKind(), phys::ShapeKind::kCapsule);
    EXPECT_FLOAT_EQ(shape->getPointA().y, 0.0f);
    EXPECT_FLOAT_EQ(shape->getPointB().y, 0.0f);
    EXPECT_FLOAT_EQ(shape->getRadius(), 1.0f);
}

TEST_F(CharacterControlTest, BadSizesGiveNullAndLeaveNothing)
{
    const uint32_t phantoms = world()->getPhantomCount();
    EXPECT_EQ(capsule(2.0f, 0.0f), nullptr);
    EXPECT_EQ(capsule(-1.0f, 0.4f), nullptr);
    EXPECT_EQ(CharacterControl::createCylinderForBehavior(behavior(owner), 2.0f, -0.1f, 0, 0, 1, charLayer, nullptr),
              nullptr);
    EXPECT_EQ(CharacterControl::createSphereForBehavior(behavior(owner), 0.0f, 0, 0, 1, charLayer, nullptr), nullptr);
    EXPECT_EQ(world()->getPhantomCount(), phantoms);
    EXPECT_EQ(manager->getCount(), 0u);
}

TEST_F(CharacterControlTest, ANewControlIsAFilteredTaggedPhantomInTheWorld)
{
    const uint32_t phantoms = world()->getPhantomCount();
    CharacterControl* c = capsule();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(world()->getPhantomCount(), phantoms + 1);
    phys::Phantom* p = c->getCollidable();
    EXPECT_STREQ(p->getName(), "CharControl::createCharacterProxy");
    EXPECT_EQ(p->getFilterInfo(), (charLayer & 31u) | (5u << 16));
    RigidBodyUserData* data = RigidBodyUtil::getUserData(p);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->getField(RigidBodyUserData::kPhantom), 1u);
    EXPECT_EQ(data->getField(RigidBodyUserData::kProxyTag), 120u);
    EXPECT_NE(data->getField(RigidBodyUserData::kProxyControl), 0u);
    EXPECT_EQ(RigidBodyUtil::getOwnerEntity(p), owner.entity);
    EXPECT_FLOAT_EQ(c->getKeepDistance(), 0.02f);
    phys::CharacterProxyInfo info;
    c->proxy->getInfo(info);
    EXPECT_FLOAT_EQ(info.maxSlope, 1.0471973f);
    EXPECT_FLOAT_EQ(info.dynamicFriction, 1.0f);
    EXPECT_FLOAT_EQ(info.staticFriction, 0.0f);
    EXPECT_EQ(info.userPlanes, 8);
    EXPECT_FLOAT_EQ(info.up.y, 1.0f);
    EXPECT_FLOAT_EQ(c->gravityAcceleration, -49.0f);
    EXPECT_TRUE(c->isRegistered());
    EXPECT_EQ(manager->getAt(0), c);
    EXPECT_EQ(manager->getAt(1), nullptr);  // past the count
    // Ride check off and no limiter until enabled; no surface yet.
    EXPECT_FALSE(c->isRideCheckTarget());
    EXPECT_EQ(c->maxSpeed, 0.0f);
    EXPECT_EQ(c->getSupportState(), 3u);
}

TEST_F(CharacterControlTest, TheBodyIsLiftedByTheKeepDistanceOnceEnabled)
{
    owner.position[0] = 1.0f, owner.position[1] = 2.0f, owner.position[2] = 3.0f;
    const float offset[4] = {0.0f, 0.5f, 0.0f, 0.0f};
    CharacterControl* c = capsule(2.0f, 0.4f, offset);
    ASSERT_NE(c, nullptr);
    float body[4];
    c->getBodyPosition(body);
    EXPECT_FLOAT_EQ(body[1], 2.0f + 0.5f + 1.0f);
    EXPECT_FLOAT_EQ(c->bodyPosition[1], 2.0f + 0.5f + 1.0f + 0.02f);
    EXPECT_FLOAT_EQ(c->bodyPosition[0], 1.0f);
    c->enable();
    c->getBodyPosition(body);
    EXPECT_FLOAT_EQ(body[1], c->bodyPosition[1]);
    EXPECT_FLOAT_EQ(c->maxSpeed, 1000.0f);
    float back[4];
    c->getOwnerPosition(back);
    EXPECT_NEAR(back[1], 2.0f, 1e-5f);
}

TEST_F(CharacterControlTest, RideCheckAndEnableStatesReachTheSubControls)
{
    CharacterControl* c = capsule();
    ASSERT_NE(c, nullptr);
    float at[4] = {0, 1, 0, 0};
    CharacterControl* sub = CharacterControl::addSubCapsule(c, behavior(owner), at, 1.0f, 0.2f, 1, 1, 120, charLayer, 5,
                                                            nullptr);
    ASSERT_NE(sub, nullptr);
    c->enable();
    EXPECT_TRUE(c->isActive());
    EXPECT_FALSE(c->isRideCheckTarget());
    c->enableRideCheck();
    EXPECT_TRUE(c->isRideCheckTarget());
    EXPECT_TRUE(sub->isRideCheckTarget());
    c->disable();
    EXPECT_FALSE(c->isRideCheckTarget());
    EXPECT_FALSE(sub->isEnabled());
    EXPECT_EQ(sub->getCollisionFilterInfo() & 31u, 31u);
    c->disableRideCheck();
    c->enable();
    EXPECT_FALSE(sub->isRideCheckTarget());
    EXPECT_TRUE(sub->isEnabled());
    float normal[4];
    EXPECT_FALSE(c->getGroundNormal(normal));  // no step yet
    EXPECT_EQ(normal[1], 1.0f);
    c->forceSupported();
    EXPECT_EQ(c->getSupportState(), 3u);
}

TEST_F(CharacterControlTest, RideEntityAndPartsNeedEveryLink)
{
    CharacterControl* c = capsule();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getRideEntity(), nullptr);
    EXPECT_EQ(c->getRideParts(), nullptr);
    phys::RigidBody* platform = addBox({0, -5, 0}, {1, 0.2f, 1});
    platform->setName("lift._003");
    RigidBodyUtil::attachUserData(platform);
    Entity* carrier = entities.spawn();
    RigidBodyUtil::setOwnerBehavior(platform, carrier);
    c->rideBody = platform;
    EXPECT_EQ(c->getRideEntity(), carrier);
    EXPECT_EQ(c->getRideParts(), nullptr);  // no model hook
    c->rideBody = nullptr;
}

TEST_F(CharacterControlTest, CollisionSwitchesKeepTheFirstSavedLayerAndDisableKeepsTheLayer)
{
    CharacterControl* c = capsule();
    ASSERT_NE(c, nullptr);
    c->enable();
    c->setCollisionEnable(false);
    c->setCollisionEnable(false);
    EXPECT_EQ(c->savedLayer, charLayer);
    EXPECT_EQ(c->layer, 31u);
    EXPECT_EQ(c->getCollisionFilterInfo() & 31u, 31u);
    c->setCollisionEnable(true);
    EXPECT_EQ(c->layer, charLayer);
    EXPECT_EQ(c->getCollisionFilterInfo() & 31u, charLayer);

    c->disable();
    EXPECT_FALSE(c->isEnabled());
    EXPECT_EQ(c->layer, charLayer);
    EXPECT_EQ(c->getCollisionFilterInfo(), 31u | (5u << 16));
    c->enable();
    EXPECT_EQ(c->getCollisionFilterInfo(), charLayer | (5u << 16));
}

TEST_F(CharacterControlTest, TeleportsKeepOrZeroTheVelocitySubControlsAlwaysLoseTheirs)
{
    CharacterControl* c = capsule();
    ASSERT_NE(c, nullptr);
    float at[4] = {0, 1, 0, 0};
    CharacterControl* sub = CharacterControl::addSubSphere(c, behavior(owner), at, 0.3f, 1, 1, 120, charLayer, 5, nullptr);
    ASSERT_NE(sub, nullptr);
    const float v[4] = {0.1f, 0.2f, 0.3f, 0.0f};
    c->setVelocity(v);
    sub->setVelocity(v);
    const float to[4] = {4, 5, 6, 0};
    c->setPosition(to, false);
    EXPECT_FLOAT_EQ(c->velocity[1], 0.2f);
    EXPECT_EQ(sub->velocity[1], 0.0f);
    EXPECT_FLOAT_EQ(c->position[0], 4.0f);
    EXPECT_FLOAT_EQ(c->currentPosition[2], 6.0f);
    float body[4];
    c->getBodyPosition(body);
    EXPECT_FLOAT_EQ(body[1], 5.0f + 1.0f + 0.02f);
    sub->getBodyPosition(body);
    EXPECT_FLOAT_EQ(body[1], 5.0f + 0.3f + 0.02f);
    c->setPosition(to, true);
    EXPECT_EQ(c->velocity[1], 0.0f);
}

TEST_F(CharacterControlTest, SubControlsAreCappedAtEightAndDestroyedOnce)
{
    const uint32_t phantoms = world()->getPhantomCount();
    CharacterControl* c = capsule();
    ASSERT_NE(c, nullptr);
    float at[4] = {0, 1, 0, 0};
    for (int i = 0; i < 8; ++i) {
        CharacterControl* sub =
            CharacterControl::addSubSphere(c, behavior(owner), at, 0.3f, 1, 1, 120, charLayer, 5, nullptr);
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(sub->gravityOff, 1u);
        EXPECT_FALSE(sub->isRegistered());
    }
    EXPECT_EQ(CharacterControl::addSubSphere(c, behavior(owner), at, 0.3f, 1, 1, 120, charLayer, 5, nullptr), nullptr);
    EXPECT_EQ(world()->getPhantomCount(), phantoms + 9);
    EXPECT_EQ(manager->getCount(), 1u);
    // A sub-control of an unregistered parent is refused.
    EXPECT_EQ(CharacterControl::addSubSphere(c->subControls[0], behavior(owner), at, 0.3f, 1, 1, 120, charLayer, 5,
                                             nullptr),
              nullptr);
    c->requestDestroy();
    manager->sweepDestroyed();
    EXPECT_EQ(manager->getCount(), 0u);
    EXPECT_EQ(world()->getPhantomCount(), phantoms);
}

TEST_F(CharacterControlTest, TheThirtyThirdControlIsRefusedAndLeavesNothing)
{
    std::vector<CharacterControl*> made;
    for (uint32_t i = 0; i < CharacterControlManager::kCapacity; ++i) {
        owner.position[0] = static_cast<float>(i) * 3.0f;
        made.push_back(capsule());
        ASSERT_NE(made.back(), nullptr);
    }
    const uint32_t phantoms = world()->getPhantomCount();
    EXPECT_EQ(capsule(), nullptr);
    EXPECT_EQ(world()->getPhantomCount(), phantoms);
    EXPECT_EQ(manager->getCount(), 32u);
    manager->requestDestroyAll();
    manager->sweepDestroyed();
    EXPECT_EQ(manager->getCount(), 0u);
}

TEST_F(CharacterControlTest, SweepKeepsTheOrderOfTheRest)
{
    CharacterControl* a = capsule();
    owner.position[0] = 3;
    CharacterControl* b = capsule();
    owner.position[0] = 6;
    CharacterControl* c = capsule();
    b->requestDestroy();
    manager->preUpdate();
    ASSERT_EQ(manager->getCount(), 2u);
    EXPECT_EQ(manager->getAt(0), a);
    EXPECT_EQ(manager->getAt(1), c);
}

struct ImpulseCase {
    phys::Vec3 in;
    phys::Vec3 out;
};

TEST(CharacterProxyListenerImpulse, ImpulsesAreShapedToUnitLength)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const ImpulseCase cases[] = {
        {{30, 0, 0}, {1, 0, 0}},            // walking into a crate
        {{0.001f, 0, 0}, {1, 0, 0}},        // whatever the speed
        {{0, -40, 0}, {0, -0.1f, 0}},       // stepping on it from above
        {{3, -3, 0}, {0.0707107f, -0.0707107f, 0}},  // 45 degrees down
        {{0, 0, 0}, {0, 0, 0}},             // zero stays zero
        {{nan, 1, 0}, {0, 1, 0}},           // not finite
        {{inf, 0, 0}, {0, 1, 0}},
    };
    for (const ImpulseCase& c : cases) {
        const phys::Vec3 out = CharacterProxyListener::shapeImpulse(c.in);
        EXPECT_NEAR(out.x, c.out.x, 1e-5f);
        EXPECT_NEAR(out.y, c.out.y, 1e-5f);
        EXPECT_NEAR(out.z, c.out.z, 1e-5f);
    }
}

TEST_F(CharacterControlTest, StandingOnFlatGroundStaysSupported)
{
    ground();
    CharacterControl* c = capsule();
    ASSERT_NE(c, nullptr);
    c->enable();
    float start[4];
    c->getBodyPosition(start);
    frames(c, 600);
    EXPECT_TRUE(c->isSupported());
    EXPECT_EQ(c->velocity[1], 0.0f);
    EXPECT_EQ(c->getSupportState(), 0u);
    float now[4];
    c->getBodyPosition(now);
    EXPECT_LT(std::fabs(now[1] - start[1]) + std::fabs(now[0] - start[0]), 1e-3f);
    float normal[4];
    EXPECT_TRUE(c->getGroundNormal(normal));
    EXPECT_NEAR(normal[1], 1.0f, 1e-4f);
}

// Sees the impulses after the control's own listener has shaped them.
struct ImpulseRecorder : phys::CharacterProxyListener {
    std::vector<float> lengths;
    void objectInteraction(phys::CharacterProxy&, const phys::ObjectInteraction&,
                           phys::ObjectInteractionResult& r) override
    {
        const phys::Vec3 v = r.objectImpulse;
        lengths.push_back(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z));
    }
};

TEST_F(CharacterControlTest, WalkingIntoACratePushesItAndKeepsItsOverlapList)
{
    ground();
    phys::RigidBody* crate = addBox({2.0f, 0.4f, 0.0f}, {0.4f, 0.4f, 0.4f}, 20.0f);
    RigidBodyUtil::attachUserData(crate);
    OverlapEntityList* list = OverlapEntityList::create();
    ASSERT_NE(list, nullptr);
    RigidBodyUtil::getUserData(crate)->setPointer(RigidBodyUserData::kOverlapList, list);
    // A second crate without a list is touched without any change.
    phys::RigidBody* bare = addBox({0.0f, 0.4f, 2.0f}, {0.4f, 0.4f, 0.4f}, 20.0f);
    RigidBodyUtil::attachUserData(bare);
    CharacterControl* c = capsule();
    ASSERT_NE(c, nullptr);
    c->enable();
    ImpulseRecorder impulses;
    c->proxy->addListener(&impulses);
    bool touched = false;
    for (int i = 0; i < 60 && !touched; ++i) {
        c->velocity[0] = 0.05f;
        frames(c, 1);
        touched = list->getCount() == 1;
    }
    ASSERT_TRUE(touched);
    EXPECT_EQ(list->getEntityAt(0), owner.entity);
    for (int i = 0; i < 60; ++i) {
        c->velocity[0] = 0.05f;
        frames(c, 1);
    }
    EXPECT_GT(crate->getPosition().x, 2.1f);
    ASSERT_FALSE(impulses.lengths.empty());
    for (float l : impulses.lengths) EXPECT_NEAR(l, 1.0f, 1e-5f);
    c->proxy->removeListener(&impulses);
    for (int i = 0; i < 60; ++i) {
        c->velocity[0] = -0.1f;
        frames(c, 1);
    }
    EXPECT_EQ(list->getCount(), 0u);
    for (int i = 0; i < 40; ++i) {
        c->velocity[0] = 0.0f;
        c->velocity[2] = 0.05f;
        frames(c, 1);
    }
    EXPECT_EQ(list->getCount(), 0u);
}

TEST_F(CharacterControlTest, AManagedPhantomFlaggedBodyIsNeverCollectedNorGround)
{
    ground();
    phys::RigidBody* ledge = addBox({0.0f, 2.0f, 0.0f}, {2.0f, 0.2f, 2.0f});
    RigidBodyUtil::attachUserData(ledge);
    RigidBodyUtil::getUserData(ledge)->orField(RigidBodyUserData::kFlags, RigidBodyUserData::kFlagManagedPhantom);
    owner.position[1] = 2.3f;
    CharacterControl* c = capsule();
    ASSERT_NE(c, nullptr);
    c->enable();
    for (int i = 0; i < 120; ++i) {
        frames(c, 1);
        for (auto* collector : {c->castCollector, c->startPointCollector})
            for (uint32_t k = 0; k < collector->getHitCount(); ++k)
                ASSERT_NE(collector->getHit(k).objectB, ledge);
    }
    float at[4];
    c->getOwnerPosition(at);
    EXPECT_NEAR(at[1], 0.0f, 0.02f);  // fell through to the ground
    EXPECT_TRUE(c->isSupported());
}

TEST_F(CharacterControlTest, StandingOnACratePressesItWithATenth)
{
    ground();
    addBox({0.0f, 0.4f, 0.0f}, {1.0f, 0.4f, 1.0f}, 20.0f);
    owner.position[1] = 0.85f;
    CharacterControl* c = capsule();
    ASSERT_NE(c, nullptr);
    c->enable();
    c->setCharacterMass(80.0f);
    ImpulseRecorder impulses;
    c->proxy->addListener(&impulses);
    frames(c, 30);
    ASSERT_FALSE(impulses.lengths.empty());
    EXPECT_NEAR(impulses.lengths.back(), 0.1f, 1e-5f);
    c->proxy->removeListener(&impulses);
}

TEST_F(CharacterControlTest, GravityOffStopsAFallAtOnce)
{
    owner.position[1] = 10.0f;
    CharacterControl* c = capsule();
    c->enable();
    frames(c, 10);
    EXPECT_LT(c->velocity[1], 0.0f);
    c->setGravityEnable(false);
    EXPECT_EQ(c->velocity[1], 0.0f);
    float before[4], after[4];
    c->getBodyPosition(before);
    frames(c, 10);
    c->getBodyPosition(after);
    EXPECT_FLOAT_EQ(after[1], before[1]);
}

struct SizeCase {
    const char* name;
    float height, radius;
    float newRadius, newHeight;  // <= 0: not set
    bool both;
    float wantRadius, wantHeight, wantSegment;
};

TEST_F(CharacterControlTest, ShapeSizeChangesKeepValidCapsulesAndTheFoot)
{
    const SizeCase cases[] = {
        {"radius equal to half the height", 2.0f, 0.9f, 1.0f, 0, false, 0.9f, 2.0f, 0.1f},
        {"smaller radius", 2.0f, 1.0f, 0.9f, 0, false, 0.9f, 2.0f, 0.1f},
        {"height below the diameter", 2.0f, 0.6f, 0, 1.0f, false, 0.6f, 1.21f, 0.005f},
        {"growing both, height first", 1.0f, 0.4f, 0.8f, 3.0f, true, 0.8f, 3.0f, 0.7f},
        {"shrinking both, radius first", 3.0f, 0.8f, 0.3f, 1.0f, true, 0.3f, 1.0f, 0.2f},
    };
    for (const SizeCase& k : cases) {
        SCOPED_TRACE(k.name);
        CharacterControl* c = capsule(k.height, k.radius);
        ASSERT_NE(c, nullptr);
        c->enable();
        float foot[4];
        c->getOwnerPosition(foot);
        float bottomBefore[4];
        c->getBodyPosition(bottomBefore);
        bottomBefore[1] -= c->height * 0.5f;
        if (k.both) c->setRadiusAndHeight(k.newRadius, k.newHeight);
        else if (k.newRadius > 0) c->setRadius(k.newRadius);
        else c->setHeight(k.newHeight);
        EXPECT_FLOAT_EQ(c->radius, k.wantRadius);
        EXPECT_NEAR(c->height, k.wantHeight, 1e-5f);
        phys::Shape* shape = c->getShape();
        EXPECT_NEAR(shape->getPointA().y, k.wantSegment, 1e-5f);
        EXPECT_NEAR(shape->getPointB().y, -k.wantSegment, 1e-5f);
        EXPECT_FLOAT_EQ(shape->getRadius(), k.wantRadius);
        float body[4];
        c->getBodyPosition(body);
        EXPECT_NEAR(body[1] - c->height * 0.5f, bottomBefore[1], 1e-4f) << "the foot stays";
        c->applyShapeChange();
        EXPECT_EQ(c->changedShape, nullptr);
        c->requestDestroy();
        manager->sweepDestroyed();
    }
}

TEST_F(CharacterControlTest, FilterAndRecordSettings)
{
    CharacterControl* c = capsule();
    ASSERT_NE(c, nullptr);
    c->addVersusFilter(0xF0);
    c->removeVersusFilter(0xFFFFFFFFu);
    EXPECT_NE(c->testUserFlags(RigidBodyUserData::kFlagVersusOn), 0u);
    EXPECT_EQ(c->getVersusFilter(), 0u);
    c->setVersusFilterEnable(false);
    EXPECT_EQ(c->testUserFlags(RigidBodyUserData::kFlagVersusOn), 0u);
    c->addAttribute(0x6);
    c->removeAttribute(0x2);
    EXPECT_EQ(c->getAttribute(), 0x4u);
    c->addFlagValue(0x81);
    c->removeFlagValue(0x1);
    EXPECT_EQ(c->getFlagValue(), 0x80u);
    c->setUserDataField3(7);
    c->removeUserDataField3Bits(2);
    EXPECT_EQ(c->getUserDataField3(), 5u);
    c->setUserDataField7(200);
    EXPECT_EQ(RigidBodyUtil::getUserData(c->getCollidable())->getField(7), 200u);

    // A system group change keeps the layer and the sub-system bits.
    c->setCollisionFilterInfo(GroupFilterImplement::makeFilterInfo(7, 5, 3, 4));
    c->setSystemGroup(9);
    EXPECT_EQ(c->getCollisionFilterInfo(), GroupFilterImplement::makeFilterInfo(7, 9, 3, 4));
    EXPECT_EQ(c->systemGroup, 9u);
    c->setLayerAndGroup(4, 2);
    EXPECT_EQ(c->getCollisionFilterInfo(), GroupFilterImplement::makeFilterInfo(4, 2));
    EXPECT_EQ(c->systemGroup, 9u);

    c->setCharacterMass(70.0f);
    c->setCharacterStrength(500.0f);
    EXPECT_FLOAT_EQ(c->getCharacterMass(), 70.0f);
    EXPECT_FLOAT_EQ(c->getCharacterStrength(), 500.0f);

    float v[4] = {1, 2, 3, 4};
    c->setVelocity(v);
    c->clearHorizontalVelocity();
    EXPECT_EQ(c->velocity[0], 0.0f);
    EXPECT_EQ(c->velocity[1], 2.0f);
    float storage[4] = {};
    c->setVelocityStorage(storage);
    c->setVerticalVelocity(5.0f);
    EXPECT_EQ(storage[1], 5.0f);
    c->setVelocityStorage(c->ownVelocity);
}

// One step in open air, gravity off: the move the desired velocity makes.
TEST_F(CharacterControlTest, TheDesiredVelocityFollowsTheRateAndTheFrame)
{
    struct Case {
        float rate;
        bool ownerFrame;
        float velocity;
        float move;
    } cases[] = {{0.5f, false, 1.0f, 0.25f}, {0.5f, true, 1.0f, 1.0f}, {1.0f, false, 0.5f, 0.5f}};
    for (const Case& k : cases) {
        owner.position[0] = owner.position[2] = 0.0f;
        owner.position[1] = 20.0f;
        CharacterControl* c = capsule();
        ASSERT_NE(c, nullptr);
        c->enable();
        c->setGravityEnable(false);
        c->setWriteBackToOwner(true);
        c->setVelocityInOwnerFrame(k.ownerFrame);
        c->velocity[0] = k.velocity;
        const float dt = k.rate / 60.0f;
        c->update(dt, 1.0f / dt);
        EXPECT_NEAR(owner.position[0], k.move, 1e-3f) << k.rate << " " << k.ownerFrame;
        EXPECT_EQ(c->velocity[0], 0.0f);
        c->requestDestroy();
        manager->sweepDestroyed();
    }
}

TEST_F(CharacterControlTest, AFallLosesFiveGravitiesAndLandsSupported)
{
    ground();
    owner.position[1] = 3.0f;
    CharacterControl* c = capsule();
    c->enable();
    frames(c, 1);
    EXPECT_NEAR(c->velocity[1], -49.0f / 3600.0f, 1e-6f);
    EXPECT_FALSE(c->isSupported());
    EXPECT_EQ(c->airborneCount, 1u);
    frames(c, 1);
    EXPECT_NEAR(c->velocity[1], -2.0f * 49.0f / 3600.0f, 1e-6f);
    frames(c, 120);
    EXPECT_TRUE(c->isSupported());
    EXPECT_EQ(c->velocity[1], 0.0f);
    EXPECT_EQ(c->airborneCount, 0u);
    EXPECT_NEAR(owner.position[1], 0.0f, 0.06f);
}

TEST_F(CharacterControlTest, APushDecaysAndStickToGroundMovesDownAtFortyFive)
{
    owner.position[1] = 20.0f;
    CharacterControl* c = capsule();
    c->enable();
    c->setGravityEnable(false);
    c->setVelocityInOwnerFrame(false);
    c->pushDisplacement[0] = 1.0f;
    c->pushDecay = 1.0f;
    float last = owner.position[0];
    for (float expected : {1.0f, 0.98347f, 0.96722f}) {
        frames(c, 1);
        EXPECT_NEAR(owner.position[0] - last, expected, 2e-3f);
        last = owner.position[0];
    }
    c->pushDisplacement[0] = 0.0f;
    c->stickToGround = 1;
    for (int i = 0; i < 3; ++i) {
        const float x = owner.position[0], y = owner.position[1];
        c->velocity[2] = 0.1f;  // 6 units per second
        frames(c, 1);
        EXPECT_NEAR(owner.position[1] - y, -0.1f, 1e-3f);
        EXPECT_NEAR(owner.position[0] - x, 0.0f, 1e-4f);
        EXPECT_EQ(c->velocity[1], 0.0f);
    }
}

TEST_F(CharacterControlTest, AWallStopsTheMove)
{
    ground();
    addBox({3.0f, 2.0f, 0.0f}, {0.5f, 2.0f, 5.0f});
    CharacterControl* c = capsule();
    c->enable();
    c->setVelocityInOwnerFrame(false);
    for (int i = 0; i < 120; ++i) {
        c->velocity[0] = 0.1f;
        frames(c, 1);
    }
    EXPECT_NEAR(owner.position[0], 2.5f - 0.4f, 0.1f);
    EXPECT_TRUE(c->isSupported());
}

TEST_F(CharacterControlTest, StandingOnlyOnACharacterLayerIsUnsupported)
{
    auto* filter = static_cast<GroupFilterImplement*>(HavokWorld::getWorld()->getCollisionFilter());
    if (!(filter->getLayerRow(charLayer) & (1u << 7))) GTEST_SKIP() << "the character layer does not meet layer 7";
    addBox({0, -0.5f, 0}, {5, 0.5f, 5}, 0.0f, 7);
    CharacterControl* c = capsule();
    c->enable();
    frames(c, 5);
    EXPECT_TRUE(c->isUnsupported());
    EXPECT_GE(c->unwalkableSupportCount, 3u);
    const uint32_t before = c->unwalkableSupportCount;
    frames(c, 1);
    EXPECT_EQ(c->unwalkableSupportCount, before + 1);
}

TEST_F(CharacterControlTest, AMovingTurningPlatformCarriesAndTurnsARider)
{
    auto* filter = static_cast<GroupFilterImplement*>(HavokWorld::getWorld()->getCollisionFilter());
    uint32_t platformLayer = 0;
    for (uint32_t l = 1; l < 31 && !platformLayer; ++l)
        if (l != 5 && l != 6 && l != 7 && (filter->getLayerRow(17) & (1u << l)) && (filter->getLayerRow(charLayer) & (1u << l)))
            platformLayer = l;
    ASSERT_NE(platformLayer, 0u);
    phys::RigidBody* platform = addBox({0, -0.5f, 0}, {5, 0.5f, 5}, 0.0f, platformLayer);
    owner.position[0] = 1.0f;
    owner.position[1] = 0.3f;
    CharacterControl* c = capsule();
    Owner still = owner;
    still.position[0] = -1.0f;
    CharacterControl* off = CharacterControl::createForBehavior(behavior(still), 2.0f, 0.4f, 80.0f, 1.0f, 120,
                                                                charLayer, nullptr);
    ASSERT_NE(off, nullptr);
    c->enable();
    off->enable();
    c->enableRideCheck();
    {
        GlobalLockScope hold;
        platform->setMotionType(phys::MotionType::kKeyframed);
        platform->setLinearVelocity({0.5f, 0.0f, 0.0f});
        platform->setAngularVelocity({0.0f, 1.0f, 0.0f});
        // Ride casts meet only bodies flagged as rideable.
        RigidBodyUtil::attachUserData(platform);
        RigidBodyUtil::setFlagValue(platform, 0x10000);
    }
    HavokWorld::updateQueries();
    EXPECT_TRUE(c->isRiding());
    EXPECT_EQ(c->getRideBody(), platform);
    // w x (p - c) + v with p - c = (1, 0.5, 0): (0, 0, -1) + (0.5, 0, 0).
    EXPECT_NEAR(c->rideVelocity[0], 0.5f, 1e-4f);
    EXPECT_NEAR(c->rideVelocity[2], -1.0f, 1e-4f);
    EXPECT_NEAR(owner.angles[1], 1.0f / 60.0f, 1e-5f);
    EXPECT_FALSE(off->isRiding());
    EXPECT_EQ(off->getRideBody(), nullptr);
    EXPECT_EQ(still.angles[1], 0.0f);
    c->disableRideCheck();
    HavokWorld::updateQueries();
    EXPECT_FALSE(c->isRiding());
    EXPECT_EQ(c->getRideBody(), nullptr);
}

TEST_F(CharacterControlTest, AClosestPointCheckPushesOutOfAWall)
{
    // Wall face at x = 1; a capsule of radius 0.4 centred at x = 0.7
    // overlaps it by 0.1.
    addBox({1.5f, 2.0f, 0.0f}, {0.5f, 2.0f, 5.0f});
    owner.position[1] = 1.0f;
    CharacterControl* c = capsule();
    const float at[4] = {0.7f, 1.0f, 0.0f, 0.0f};
    float out[4] = {};
    EXPECT_TRUE(c->checkClosestPoints(at, out, false, nullptr));
    EXPECT_NEAR(out[0], 0.6f, 2e-3f);
    EXPECT_NEAR(out[1], 1.0f, 2e-3f);
    const float clear[4] = {-2.0f, 1.0f, 0.0f, 0.0f};
    EXPECT_FALSE(c->checkClosestPoints(clear, nullptr, false, nullptr));
}

TEST_F(CharacterControlTest, TheExpandedCheckTouchesTheGroundAtTheKeepDistance)
{
    ground();
    CharacterControl* c = capsule();
    c->enable();
    const float foot[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const float above[4] = {0.0f, 0.2f, 0.0f, 0.0f};
    EXPECT_TRUE(c->checkClosestPoints(foot, nullptr, true, nullptr));
    EXPECT_FALSE(c->checkClosestPoints(above, nullptr, true, nullptr));
}

TEST_F(CharacterControlTest, CheckMoveFindsWalkableGroundOnly)
{
    struct Case {
        float degrees;
        uint32_t layer;
        bool walkable;
    } cases[] = {{45.0f, 0, true}, {70.0f, 0, false}, {0.0f, 7, false}, {0.0f, 0, true}};
    for (const Case& k : cases) {
        const float a = k.degrees * 3.14159265f / 180.0f;
        const phys::Quat tilt{0.0f, 0.0f, std::sin(a * 0.5f), std::cos(a * 0.5f)};
        phys::RigidBody* slope = addBox({0.0f, -0.5f, 0.0f}, {5.0f, 0.5f, 5.0f}, 0.0f, k.layer, tilt);
        owner.position[0] = owner.position[2] = 0.0f;
        owner.position[1] = 0.5f;
        CharacterControl* c = capsule();
        c->enable();
        c->setGravityEnable(false);
        const float down[4] = {0.0f, -1.0f, 0.0f, 0.0f};
        EXPECT_EQ(c->checkMove(down, kDt), k.walkable) << k.degrees << " " << k.layer;
        c->requestDestroy();
        manager->sweepDestroyed();
        GlobalLockScope hold;
        world()->removeEntity(slope);
    }
}

TEST_F(CharacterControlTest, CheckMoveCountsGravityWhenGravityIsOff)
{
    ground();
    owner.position[1] = 0.02f;  // the expanded copy is 0.02 above the ground
    CharacterControl* c = capsule();
    c->enable();
    c->setGravityEnable(false);
    const float none[4] = {};
    // One frame of 1 unit per frame down: the move reaches the ground only
    // through gravity when the velocity is zero and dt is large.
    EXPECT_TRUE(c->checkMove(none, 0.1f));
    EXPECT_FALSE(c->checkMove(none, 0.001f));
}

TEST_F(CharacterControlTest, ADestroyRequestIsSweptBeforeAnyStepAndDestroyAllEmpties)
{
    ground();
    EXPECT_EQ(manager->getCount(), 0u);
    HavokWorld::updateCharacters();  // nothing listed: nothing runs
    CharacterControl* a = capsule();
    CharacterControl* b = capsule();
    a->enable();
    b->enable();
    a->requestDestroy();
    HavokWorld::updateCharacters();
    EXPECT_EQ(manager->getCount(), 1u);
    EXPECT_EQ(manager->getAt(0), b);
    EXPECT_EQ(b->getSupportState(), 0u);
    capsule();
    manager->requestDestroyAll();
    manager->sweepDestroyed();
    EXPECT_EQ(manager->getCount(), 0u);
}

TEST_F(CharacterControlTest, ARampIsClimbedAndASteepSlopeRefused)
{
    struct Case {
        float degrees;
        bool climbs;
    } cases[] = {{30.0f, true}, {70.0f, false}};
    for (const Case& k : cases) {
        const float a = k.degrees * 3.14159265f / 180.0f;
        // Flat ground to x = 1, then the slope rising towards +x.
        phys::RigidBody* flat = addBox({-4.0f, -0.5f, 0.0f}, {5.0f, 0.5f, 5.0f});
        const phys::Quat tilt{0.0f, 0.0f, std::sin(a * 0.5f), std::cos(a * 0.5f)};
        const float c = std::cos(a), sn = std::sin(a);
        phys::RigidBody* ramp = addBox({1.0f + 5.0f * c + 0.5f * sn, 5.0f * sn - 0.5f * c, 0.0f}, {5.0f, 0.5f, 5.0f},
                                       0.0f, 0, tilt);
        owner.position[0] = owner.position[1] = owner.position[2] = 0.0f;
        owner.angles[1] = 0.0f;
        CharacterControl* control = capsule();
        control->enable();
        control->setVelocityInOwnerFrame(false);
        control->setWriteBackToOwner(true);
        for (int i = 0; i < 120; ++i) {
            control->velocity[0] = 0.05f;  // 3 units per second
            frames(control, 1);
        }
        if (k.climbs)
            EXPECT_GT(owner.position[1], 1.0f) << k.degrees;
        else
            EXPECT_LT(owner.position[1], 0.5f) << k.degrees;
        control->requestDestroy();
        manager->sweepDestroyed();
        GlobalLockScope hold;
        world()->removeEntity(flat);
        world()->removeEntity(ramp);
    }
}

TEST_F(CharacterControlTest, TheStepTurnsTheShapeWithThePartOrTheOwnerAngles)
{
    ground();
    cModel model;
    // A part turned 90 degrees about y, scaled by 2.
    model.worldMatrix = {{{0, 0, -2, 0}, {0, 2, 0, 0}, {2, 0, 0, 0}, {5, 6, 7, 1}}};
    owner.model = &model;
    owner.angles[1] = 0.5f;
    CharacterControl* c = capsule();
    c->enable();
    c->setRotationPartsNo(0);
    c->setFollowPartsRotation(true);
    frames(c, 1);
    phys::Quat q = c->getBodyTransform().rotation;
    EXPECT_NEAR(std::fabs(q.y), std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(std::fabs(q.w), std::sqrt(0.5f), 1e-4f);
    c->setFollowPartsRotation(false);
    frames(c, 1);
    q = c->getBodyTransform().rotation;
    EXPECT_NEAR(std::fabs(q.y), std::sin(0.25f), 1e-4f);
    owner.model = nullptr;
}

TEST_F(CharacterControlTest, ThirtyTwoControlsSteppedOnTheFiveJobWorkers)
{
    ASSERT_TRUE(Hw::ThreadEnvironment::initialize(16));
    ASSERT_TRUE(Hw::JobManager::initialize(&Hw::mainJobs, 5, nullptr, &Hw::cHeapGlobal::GetInstance(), nullptr,
                                           nullptr, nullptr, nullptr));
    ground();
    std::vector<Owner> owners(32);
    std::vector<CharacterControl*> controls;
    for (uint32_t i = 0; i < 32; ++i) {
        owners[i] = owner;
        owners[i].position[0] = static_cast<float>(i % 8) * 2.0f;
        owners[i].position[2] = static_cast<float>(i / 8) * 2.0f;
        controls.push_back(CharacterControl::createForBehavior(behavior(owners[i]), 2.0f, 0.4f, 80.0f, 1.0f, 120,
                                                               charLayer, nullptr));
        ASSERT_NE(controls.back(), nullptr);
        controls.back()->enable();
        controls.back()->setWriteBackToOwner(true);
        controls.back()->setVelocityInOwnerFrame(false);
        controls.back()->enableRideCheck();
    }
    EXPECT_EQ(CharacterControlManager::jobCount(), 5u);
    for (int frame = 0; frame < 20; ++frame) {
        for (CharacterControl* c : controls) c->velocity[0] = 0.01f;
        // The frame's casts run on the same workers before the step.
        HavokWorld::updateQueries();
        HavokWorld::updateCharacters();
    }
    for (uint32_t i = 0; i < 32; ++i) {
        EXPECT_TRUE(controls[i]->isSupported()) << i;
        EXPECT_NEAR(owners[i].position[0], static_cast<float>(i % 8) * 2.0f + 0.2f, 0.02f) << i;
        // Dealt round-robin: control i on worker i mod 5, the caller on 0.
        EXPECT_EQ(owners[i].writer, i % 5 == 0 ? std::this_thread::get_id() : owners[i % 5].writer) << i;
    }
    EXPECT_NE(owners[1].writer, std::this_thread::get_id());
    EXPECT_NE(owners[1].writer, owners[2].writer);
    Hw::mainJobs.terminate();
    Hw::ThreadEnvironment::terminate();
}

TEST_F(CharacterControlTest, UpdateWithoutWorkersStepsOnTheCallerAndSkipsRateZero)
{
    ground();
    Owner second = owner;
    second.position[0] = 3.0f;
    CharacterControl* a = capsule();
    CharacterControl* b = CharacterControl::createForBehavior(behavior(second), 2.0f, 0.4f, 80.0f, 1.0f, 120,
                                                              charLayer, nullptr);
    ASSERT_NE(b, nullptr);
    for (CharacterControl* c : {a, b}) {
        c->enable();
        c->setWriteBackToOwner(true);
        c->setVelocityInOwnerFrame(false);
    }
    b->timeRate = 0.0f;
    EXPECT_EQ(CharacterControlManager::jobCount(), 1u);
    for (int frame = 0; frame < 10; ++frame) {
        a->velocity[2] = b->velocity[2] = 0.01f;
        HavokWorld::updateCharacters();
    }
    EXPECT_NEAR(owner.position[2], 0.1f, 0.005f);
    EXPECT_EQ(second.position[2], 0.0f);
    EXPECT_EQ(b->getSupportState(), 3u);
}

}  // namespace
