// Phantoms made by the phantom manager and the holder game code keeps.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "havok/PhysicsLock.h"
#include "havok/collision/GroupFilterImplement.h"
#include "havok/collision/RigidBodyUserData.h"
#include "havok/phantom/Phantom.h"
#include "havok/phantom/PhantomManager.h"
#include "havok/world/HavokWorld.h"
#include "havok/world/HkRemoveManager.h"
#include "physics_test_support.h"

using namespace phystest;

namespace {

const Hw::cVec3 kNoTurn{0.0f, 0.0f, 0.0f};

// Layer 11, sub-system ids 4 and 2, bit 15 and system group 5.
constexpr uint32_t kWord = (5u << 16) | 0x8000u | (2u << 10) | (4u << 5) | 11u;

class PhantomTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        manager = PhantomManager::getInstance();
        ASSERT_NE(manager, nullptr);
    }
    void TearDown() override
    {
        SceneTest::TearDown();
        EXPECT_EQ(PhantomManager::getInstance(), nullptr);
    }
    void step(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            GlobalLockScope lock;
            world->step(1.0f / 60.0f);
        }
    }
    phys::RigidBody* box(phys::Vec3 at, float mass = 1.0f)
    {
        phys::Shape* shape = phys::Shape::createBox({0.25f, 0.25f, 0.25f});
        phys::RigidBodyInfo info;
        info.shape = shape;
        info.mass = mass;
        info.position = at;
        info.filterInfo = GroupFilterImplement::makeFilterInfo(11);
        phys::RigidBody* b = phys::RigidBody::create(info);
        shape->removeReference();
        GlobalLockScope lock;
        EXPECT_TRUE(world->addEntity(b));
        b->removeReference();
        return b;
    }
    PhantomManager* manager = nullptr;
};

TEST_F(PhantomTest, CreatedPhantomsCarryTheirWordAndRecord)
{
    phys::Phantom* made[] = {
        manager->createSphere(point4(0, 5, 0), 0.5f, 11, 7, true),
        manager->createCapsule(point4(0, 5, 0), point4(0, 0, 0), point4(0, 1, 0), 0.3f, 11, 7, true),
        manager->createBox(point4(0, 5, 0), kNoTurn, point4(1, 2, 3), 11, 7, true),
        manager->createCylinder(point4(0, 5, 0), point4(0, 0, 0), point4(0, 1, 0), 0.3f, 11, 7, true),
        manager->createShape(phys::Shape::createSphere(0.2f), point4(0, 5, 0), kNoTurn, 11, 7, true),
        manager->createAabb(point4(-1, 4, -1), point4(1, 6, 1), 11, 7, true),
    };
    for (phys::Phantom* p : made) {
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->getFilterInfo(), (7u << 16) | 11u);
        EXPECT_EQ(p->getWorld(), world);
        EXPECT_EQ(p->getReferenceCount(), 1);  // the world's
        const RigidBodyUserData* record = RigidBodyUtil::getUserData(p);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->getField(5), 1u);
        EXPECT_EQ(record->getField(0) & 0x3010u, 0x2010u);
    }
    EXPECT_EQ(world->getPhantomCount(), 6u);
    // Not added: the caller holds the only reference.
    phys::Phantom* loose = manager->createSphere(point4(0, 5, 0), 0.5f, 11, 7, false);
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(loose->getWorld(), nullptr);
    loose->removeReference();
}

TEST_F(PhantomTest, FilterWordHelpers)
{
    Phantom holder(manager->createSphere(point4(0, 5, 0), 0.5f, 0, 0, true));
    ASSERT_TRUE(holder.isReady());
    holder.setCollisionFilterInfo(kWord);
    holder.setCollisionLayer(31);
    EXPECT_EQ(holder.getCollisionFilterInfo(), (5u << 16) | (2u << 10) | (4u << 5) | 31u);
    EXPECT_EQ(holder.getCollisionLayer(), 31u);
    EXPECT_EQ(holder.getSystemGroup(), 5u);
    holder.setCollisionFilterInfo(kWord);
    holder.setSystemGroup(3);
    EXPECT_EQ(holder.getCollisionFilterInfo(), (3u << 16) | (kWord & 0x7fffu));
    holder.release();
    Phantom empty;
    empty.setCollisionLayer(3);
    EXPECT_EQ(empty.getCollisionFilterInfo(), 0u);
    EXPECT_EQ(empty.getShape(), nullptr);
}

TEST_F(PhantomTest, MatrixPlacementStripsScale)
{
    // Rotation about y by 0.5 with uniform scale 2, at (1, 2, 3).
    const float c = std::cos(0.5f), s = std::sin(0.5f);
    Hw::cMatrix scaled{{{2 * c, 0, -2 * s, 0}, {0, 2, 0, 0}, {2 * s, 0, 2 * c, 0}, {1, 2, 3, 1}}};
    phys::Phantom* p = manager->createWithMatrix(phys::Shape::createSphere(0.5f), scaled, 11, 0, true);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(RigidBodyUtil::getUserData(p)->getField(0) & PhantomManager::kRecordScaled);
    const phys::Transform t = p->getTransform();
    EXPECT_NEAR(t.position.x, 1.0f, 1e-5f);
    EXPECT_NEAR(t.position.z, 3.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(t.rotation.y), std::sin(0.25f), 1e-5f);
    EXPECT_NEAR(std::fabs(t.rotation.w), std::cos(0.25f), 1e-5f);
    // An orthonormal matrix is placed as it is and gains no mark.
    Hw::cMatrix rigid{{{c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {1, 2, 3, 1}}};
    phys::Phantom* q = manager->createWithMatrix(phys::Shape::createSphere(0.5f), rigid, 11, 0, true);
    ASSERT_NE(q, nullptr);
    EXPECT_FALSE(RigidBodyUtil::getUserData(q)->getField(0) & PhantomManager::kRecordScaled);
    // A NaN matrix puts the phantom at the origin without rotation, scaled
    // record or not.
    Hw::cMatrix nan;
    for (auto& row : nan.m)
        for (float& v : row) v = NAN;
    for (phys::Phantom* one : {p, q}) {
        Phantom holder(one);
        one->addReference();  // the holder below releases through the queue
        holder.setTransform(nan);
        const phys::Transform at = one->getTransform();
        EXPECT_EQ(at.position.x, 0.0f);
        EXPECT_EQ(at.position.y, 0.0f);
        EXPECT_EQ(at.rotation.w, 1.0f);
        // A scaled placement through the holder strips the scale again.
        holder.setTransform(one == p ? scaled : rigid);
        EXPECT_NEAR(one->getTransform().position.y, 2.0f, 1e-5f);
        EXPECT_NEAR(std::fabs(one->getTransform().rotation.w), std::cos(0.25f), 1e-5f);
        holder.release();
        one->removeReference();
    }
}

TEST_F(PhantomTest, BoxPhantomsHaveABoxAndNoShapeQueries)
{
    box({0, 5, 0}, 0.0f);
    Phantom aabb(manager->createAabb(point4(-1, 4, -1), point4(1, 6, 1), 11, 0, true));
    Phantom shape(manager->createSphere(point4(0, 5, 0), 1.0f, 11, 0, true));
    step();
    ASSERT_NE(aabb.getAabb(), nullptr);
    EXPECT_EQ(aabb.getAabb()->max.y, 6.0f);
    EXPECT_EQ(shape.getAabb(), nullptr);
    phys::CdPointCollector points;
    aabb.getClosestPoints(points);
    EXPECT_EQ(points.getHitCount(), 0u);
    phys::BodyPairCollector pairs;
    aabb.getPenetrations(pairs);
    EXPECT_FALSE(pairs.earlyOut);
    shape.getClosestPoints(points);
    EXPECT_GT(points.getHitCount(), 0u);
    shape.getPenetrations(pairs);
    EXPECT_TRUE(pairs.earlyOut);
    // Moving a box phantom by matrix leaves it where it is.
    Hw::cMatrix far{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {50, 50, 50, 1}}};
    aabb.setTransform(far);
    EXPECT_EQ(aabb.get()->getTransform().position.y, 5.0f);
    aabb.release();
    shape.release();
}

TEST_F(PhantomTest, TwoRemovalsOfOnePhantomMakeOneJob)
{
    HkRemoveManager* removals = HkRemoveManager::getInstance();
    ASSERT_FALSE(removals->isImmediate());
    phys::Phantom* p = manager->createSphere(point4(0, 5, 0), 0.5f, 11, 0, true);
    const uint32_t before = removals->getQueuedCount();
    manager->removePhantom(p);
    manager->removePhantom(p);
    EXPECT_EQ(removals->getQueuedCount(), before + 1);
    EXPECT_EQ(p->getWorld(), world);
    removals->execute();
    EXPECT_EQ(world->getPhantomCount(), 0u);
}

// Counts its events and its own deletion.
struct CountingListener : phys::PhantomOverlapListener {
    explicit CountingListener(int* deleted) : deleted(deleted) {}
    ~CountingListener() override { ++*deleted; }
    void overlapAdded(phys::Phantom&, phys::WorldObject&) override { ++added; }
    void overlapRemoved(phys::Phantom&, phys::WorldObject&) override { ++removed; }
    int* deleted;
    int added = 0, removed = 0;
};

TEST_F(PhantomTest, OverlapEventsArriveOnceAndTheCollectorKeepsTheirOrder)
{
    Phantom holder(manager->createAabb(point4(-1, 0, -1), point4(1, 2, 1), 11, 0, true));
    int deleted = 0;
    auto* listener = new CountingListener(&deleted);
    ASSERT_TRUE(holder.addOverlapListener(listener));
    Phantom::OverlapCollector* collector = holder.enableOverlapCollector();
    ASSERT_NE(collector, nullptr);
    EXPECT_EQ(holder.enableOverlapCollector(), collector);
    phys::RigidBody* first = box({5, 1, 0});
    phys::RigidBody* second = box({-5, 1, 0});
    phys::RigidBody* third = box({0, 1, 5});
    for (phys::RigidBody* b : {first, second, third}) {
        GlobalLockScope lock;
        b->setGravityFactor(0.0f);
    }
    step();
    EXPECT_EQ(listener->added, 0);
    // Each weightless body is put inside in turn, then the first leaves.
    auto moveTo = [&](phys::RigidBody* b, phys::Vec3 at) {
        GlobalLockScope lock;
        b->setPosition(at);
        step();
    };
    moveTo(first, {0.5f, 1, 0});
    moveTo(second, {-0.5f, 1, 0});
    moveTo(third, {0, 1, 0.5f});
    step(3);
    EXPECT_EQ(listener->added, 3);
    ASSERT_EQ(collector->getOverlaps().size(), 3u);
    moveTo(first, {5, 1, 0});
    step(3);
    EXPECT_EQ(listener->removed, 1);
    ASSERT_EQ(collector->getOverlaps().size(), 2u);
    EXPECT_EQ(collector->getOverlaps()[0], second);
    EXPECT_EQ(collector->getOverlaps()[1], third);
    holder.release();
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(holder.get(), nullptr);
    HkRemoveManager::getInstance()->execute();
    EXPECT_EQ(world->getPhantomCount(), 0u);
}

TEST_F(PhantomTest, ReleaseWithoutManagerDropsThePhantomAtOnce)
{
    // A phantom the holder owns alone, released after the manager went.
    Phantom holder(manager->createSphere(point4(0, 5, 0), 0.5f, 11, 0, false));
    int deleted = 0;
    struct Gone : phys::WorldObjectListener {
        int* count;
        explicit Gone(int* c) : count(c) {}
        void objectDeleted(phys::WorldObject&) override { ++*count; }
    } gone(&deleted);
    holder.get()->addListener(&gone);
    PhantomManager::destroy();
    holder.release();
    EXPECT_EQ(deleted, 1);
    ASSERT_TRUE(PhantomManager::create());
}

TEST_F(PhantomTest, TheCollectorHoldsAtMost256)
{
    Phantom::OverlapCollector collector;
    std::vector<phys::RigidBody*> bodies;
    phys::Phantom* p = manager->createSphere(point4(0, 0, 0), 1.0f, 11, 0, false);
    for (int i = 0; i < 257; ++i) {
        phys::RigidBody* b = box({float(i), 100, 0}, 0.0f);
        collector.overlapAdded(*p, *b);
        bodies.push_back(b);
    }
    EXPECT_EQ(collector.getOverlaps().size(), 256u);
    collector.overlapRemoved(*p, *bodies[0]);
    EXPECT_EQ(collector.getOverlaps()[0], bodies[1]);
    p->removeReference();
}

}  // namespace
