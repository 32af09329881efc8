// The kit world stepped with the program's filter: bodies rest, pass through
// layers that do not collide, follow a layer change at the next step, and
// phantoms report overlaps once each way.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "havok/collision/GroupFilterImplement.h"
#include "physics_test_support.h"

using namespace phystest;

namespace {

using GF = GroupFilterImplement;

class PhysicsWorld : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureHeaps();
        world = phys::World::create();
        ASSERT_EQ(GF::create(world), 1u);
        addGround(world);
    }
    void TearDown() override { phys::World::destroy(world); }

    // A box of half extents 0.5 (0.55 with its convex radius) at height y.
    phys::RigidBody* dropBox(float y, uint32_t layer, float x = 0.0f)
    {
        phys::Shape* box = phys::Shape::createBox({0.5f, 0.5f, 0.5f});
        phys::RigidBodyInfo info;
        info.shape = box;
        info.mass = 1.0f;
        info.position = {x, y, 0.0f};
        info.filterInfo = GF::makeFilterInfo(layer);
        phys::RigidBody* body = phys::RigidBody::create(info);
        box->removeReference();
        EXPECT_TRUE(world->addEntity(body));
        body->removeReference();  // the world's reference keeps it
        return body;
    }
    void run(int steps)
    {
        for (int i = 0; i < steps; ++i) world->step(1.0f / 60.0f);
    }

    ListenerScope listeners;
    phys::World* world = nullptr;
};

TEST_F(PhysicsWorld, ABoxDroppedOnTheGroundComesToRest)
{
    phys::RigidBody* box = dropBox(2.0f, 11);
    run(120);
    EXPECT_NEAR(box->getPosition().y, 0.55f, 0.01f);
    EXPECT_NEAR(box->getPosition().x, 0.0f, 0.01f);
    float speed = std::hypot(box->getLinearVelocity().x, box->getLinearVelocity().y, box->getLinearVelocity().z);
    EXPECT_LT(speed, 0.05f);
}

TEST_F(PhysicsWorld, LayersThatDoNotCollidePassThrough)
{
    phys::RigidBody* solid = dropBox(2.0f, 11, -3.0f);
    phys::RigidBody* ghost = dropBox(2.0f, 22, 3.0f);  // layer 22 meets only layer 0
    run(60);
    EXPECT_NEAR(solid->getPosition().y, 0.55f, 0.05f);
    EXPECT_LT(ghost->getPosition().y, -1.0f);
}

TEST_F(PhysicsWorld, ALayerChangeRefiltersAtTheNextStep)
{
    phys::RigidBody* box = dropBox(1.0f, 11);
    run(90);
    ASSERT_NEAR(box->getPosition().y, 0.55f, 0.02f);
    box->setFilterInfo(GF::makeFilterInfo(GF::kLayerOff));
    world->updateFilter(box);
    box->activate();
    run(30);
    EXPECT_LT(box->getPosition().y, 0.0f);
    // Switched on while falling, a box lands again.
    phys::RigidBody* other = dropBox(1.0f, 31, 3.0f);
    run(5);
    other->setFilterInfo(GF::makeFilterInfo(11));
    world->updateFilter(other);
    run(90);
    EXPECT_NEAR(other->getPosition().y, 0.55f, 0.02f);
}

TEST_F(PhysicsWorld, RecordsFilterPairsInTheWorld)
{
    // Versus masks that share no bit keep two boxes apart although their
    // layers meet: the upper one ends inside the lower.
    phys::RigidBody* lower = dropBox(0.56f, 11);
    phys::RigidBody* upper = dropBox(2.0f, 11);
    for (phys::RigidBody* b : {lower, upper}) {
        RigidBodyUserData* r = attachRecord(b);
        ASSERT_NE(r, nullptr);
        r->setField(0, 0x40);
    }
    RigidBodyUtil::getUserData(lower)->setField(2, 0x1);
    RigidBodyUtil::getUserData(upper)->setField(2, 0x2);
    run(120);
    EXPECT_LT(upper->getPosition().y, 1.0f);
}

class OverlapLog : public phys::PhantomOverlapListener {
public:
    void overlapAdded(phys::Phantom&, phys::WorldObject& other) override { events.push_back({&other, true}); }
    void overlapRemoved(phys::Phantom&, phys::WorldObject& other) override { events.push_back({&other, false}); }
    struct Event {
        phys::WorldObject* other;
        bool added;
    };
    std::vector<Event> events;
};

TEST_F(PhysicsWorld, APhantomReportsEachOverlapStartAndEndOnce)
{
    // A phantom beside the ground, a box falling through it.
    phys::Phantom* phantom = makePhantom(GF::makeFilterInfo(11), {60.0f, 5.0f, 0.0f}, 1.0f);
    OverlapLog log;
    phantom->addOverlapListener(&log);
    ASSERT_TRUE(world->addPhantom(phantom));
    phys::RigidBody* box = dropBox(9.0f, 11, 60.0f);
    phys::RigidBody* passer = dropBox(9.0f, 22, 60.5f);  // filtered out: never reported
    (void)passer;
    for (int i = 0; i < 120; ++i) {
        world->step(1.0f / 60.0f);
        ASSERT_LE(log.events.size(), 2u);
    }
    ASSERT_EQ(log.events.size(), 2u);
    EXPECT_EQ(log.events[0].other, box);
    EXPECT_TRUE(log.events[0].added);
    EXPECT_EQ(log.events[1].other, box);
    EXPECT_FALSE(log.events[1].added);
    EXPECT_EQ(phantom->getOverlapCount(), 0u);

    // Removing an overlapping object ends its overlap at once.
    phys::RigidBody* sitter = dropBox(5.0f, 11, 60.0f);
    sitter->setMotionType(phys::MotionType::kKeyframed);
    world->step(1.0f / 60.0f);
    ASSERT_EQ(log.events.size(), 3u);
    EXPECT_TRUE(log.events[2].added);
    sitter->addReference();
    world->removeEntity(sitter);
    ASSERT_EQ(log.events.size(), 4u);
    EXPECT_FALSE(log.events[3].added);
    sitter->removeReference();
    world->step(1.0f / 60.0f);
    EXPECT_EQ(log.events.size(), 4u);

    // Switching the phantom's own collision off ends an overlap at the next
    // step, and switching it on starts it again.
    phys::RigidBody* still = dropBox(5.0f, 11, 60.0f);
    still->setMotionType(phys::MotionType::kKeyframed);
    world->step(1.0f / 60.0f);
    ASSERT_EQ(log.events.size(), 5u);
    phantom->setFilterInfo(GF::makeFilterInfo(GF::kLayerOff));
    world->updateFilter(phantom);
    world->step(1.0f / 60.0f);
    ASSERT_EQ(log.events.size(), 6u);
    EXPECT_FALSE(log.events[5].added);
    phantom->setFilterInfo(GF::makeFilterInfo(11));
    world->updateFilter(phantom);
    world->step(1.0f / 60.0f);
    ASSERT_EQ(log.events.size(), 7u);
    EXPECT_TRUE(log.events[6].added);
    EXPECT_EQ(log.events[6].other, still);
    phantom->removeOverlapListener(&log);  // the log goes before the world
    phantom->removeReference();
}

}  // namespace
