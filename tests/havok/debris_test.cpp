// A rigid-body list's bodies merged into one debris body.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "havok/PhysicsLock.h"
#include "havok/collision/DebrisHull.h"
#include "havok/collision/GroupFilterImplement.h"
#include "havok/collision/HkSystemGroupManager.h"
#include "havok/collision/RigidBodyList.h"
#include "havok/collision/RigidBodyManager.h"
#include "havok/world/HavokWorld.h"
#include "model/Obj.h"
#include "physics_test_support.h"
#include "system/flags/GameFlags.h"

using namespace phystest;
using UD = RigidBodyUserData;

namespace {

constexpr uint32_t kAllVerticesFlag = 26;

class Debris : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        ASSERT_TRUE(owner.partsBlock.create(4, 1));
        for (uint32_t i = 0; i < 4; ++i) place(i, 0, 0, 0);
        clearGameFlagA(kAllVerticesFlag);
        manager = static_cast<RigidBodyManagerImplement*>(RigidBodyManager::getInstance());
    }
    void TearDown() override
    {
        clearGameFlagA(kAllVerticesFlag);
        SceneTest::TearDown();
    }
    void place(uint32_t part, float x, float y, float z)
    {
        owner.parts()[part].worldMatrix = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {x, y, z, 1}}};
    }
    // A cube of side 2 (or a box shape) on a part, in the world.
    phys::RigidBody* cube(uint32_t part, float mass = 1.0f, bool boxShape = false)
    {
        phys::Shape* shape;
        if (boxShape) {
            shape = phys::Shape::createBox({1, 1, 1});
        } else {
            std::vector<phys::Vec3> c;
            for (int i = 0; i < 8; ++i) c.push_back({(i & 1) ? -1.0f : 1.0f, (i & 2) ? -1.0f : 1.0f, (i & 4) ? -1.0f : 1.0f});
            shape = phys::Shape::createConvexVertices(c.data(), 8);
        }
        phys::RigidBodyInfo info;
        info.mass = mass;
        info.filterInfo = GroupFilterImplement::makeFilterInfo(11);
        const float* t = owner.parts()[part].worldMatrix.m[3];
        RigidBody out;
        manager->createFromShape(out, info, shape, point4(t[0], t[1], t[2]), {0, 0, 0}, true);
        if (!out.get()) shape->removeReference();
        return out.get();
    }
    void connect(RigidBodyList& list, phys::RigidBody* body, int32_t part, uint32_t attribute = 0, uint32_t flags = 0)
    {
        RigidBodyList::ConnectWords w;
        w.ownerKey = 0x20010;
        w.partIndex = part;
        w.word4 = attribute;
        w.word5 = flags;
        ASSERT_TRUE(list.connect(body, w));
    }
    std::vector<phys::Vec3> hullOf(const RigidBodyList& list)
    {
        return list.getBodyAt(0) ? list.getBodyAt(0)->getShape()->getVertices() : std::vector<phys::Vec3>{};
    }
    cModelBase owner;
    RigidBodyManagerImplement* manager = nullptr;
};

}  // namespace

TEST_F(Debris, OneCubeGivesItsCornersInDirectionOrder)
{
    FakeEntities entities(4);
    Entity* actor = entities.spawn(0x20010);
    RigidBodyList list;
    phys::RigidBody* a = cube(0);
    connect(list, a, 0, 42, 0x4);
    ASSERT_TRUE(list.createDebris(owner, actor));
    auto pts = hullOf(list);
    ASSERT_EQ(pts.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(pts[i].x, (i & 1) ? -1.0f : 1.0f) << i;
        EXPECT_FLOAT_EQ(pts[i].y, (i & 2) ? -1.0f : 1.0f) << i;
        EXPECT_FLOAT_EQ(pts[i].z, (i & 4) ? -1.0f : 1.0f) << i;
    }
    phys::RigidBody* d = list.getBodyAt(0);
    ASSERT_NE(d, a);
    EXPECT_STREQ(d->getName(), "debris");
    EXPECT_FLOAT_EQ(d->getFriction(), 0.5f);
    EXPECT_FLOAT_EQ(d->getRestitution(), 0.0f);
    EXPECT_EQ(d->getMotionType(), phys::MotionType::kDynamic);
    EXPECT_GT(d->getCcdMotionThreshold(), 0.0f);
    EXPECT_EQ(d->getWorld(), nullptr);  // the caller adds it
    const UD* r = RigidBodyUtil::getUserData(d);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->getField(UD::kMainAttrValue), 42u);
    EXPECT_EQ(r->getField(UD::kFlagValue), 0x4u);
    EXPECT_FLOAT_EQ(r->getFloat(UD::kMass), 1.0f);
    EXPECT_EQ(r->getField(UD::kFlags) & DebrisHull::kFlagIdentityInertia, 0u);
    EXPECT_EQ(RigidBodyUtil::getOwnerEntity(d), actor);
    EXPECT_TRUE(list.isDebrisBuilt());
    EXPECT_EQ(list.getInherited().size(), 1u);
    EXPECT_EQ(list.getInherited()[0].body, a);
    ASSERT_NE(list.getSystemGroup(), nullptr);
    EXPECT_EQ((d->getFilterInfo() >> 16), *list.getSystemGroup());
    // The old body is queued for removal.
    HavokWorld::flushRemovals();
    for (phys::RigidBody* b : world->getEntities()) EXPECT_NE(b, a);
    list.addToWorld(world);
    EXPECT_EQ(d->getWorld(), world);
}

TEST_F(Debris, AllVerticesModeAndTwoPartsInTheFirstPartsFrame)
{
    place(1, 4, 0, 0);
    place(2, 0, 3, 0);
    owner.worldMatrix = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 3, 0, 1}}};
    RigidBodyList list;
    connect(list, cube(2, 1.0f), 2);
    connect(list, cube(1, 2.0f), 1);
    const uint32_t works = manager->getWorkCount();
    ASSERT_TRUE(list.createDebris(owner, nullptr));
    EXPECT_EQ(manager->getWorkCount(), works - 1);
    auto pts = hullOf(list);
    ASSERT_EQ(pts.size(), 8u);
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (auto& p : pts) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    EXPECT_FLOAT_EQ(minX, -1.0f);
    EXPECT_FLOAT_EQ(maxX, 5.0f);
    EXPECT_FLOAT_EQ(minY, -4.0f);  // part 1 lies 3 below part 2
    EXPECT_FLOAT_EQ(maxY, 1.0f);
    EXPECT_FLOAT_EQ(list.getBodyAt(0)->getMass(), 3.0f);
    // Part centroid in the first part's frame; the reference matrix brings
    // the owner (at y 3, same as the first part) to the first part: identity.
    EXPECT_FLOAT_EQ(list.getPartCentroid().x, 2.0f);
    EXPECT_FLOAT_EQ(list.getPartCentroid().y, -1.5f);
    EXPECT_FLOAT_EQ(list.getReferenceMatrix().m[3][1], 0.0f);

    // All-vertices mode: every vertex of both cubes.
    setGameFlagA(kAllVerticesFlag);
    RigidBodyList all;
    connect(all, cube(0), 0);
    connect(all, cube(1), 1);
    ASSERT_TRUE(all.createDebris(owner, nullptr));
    EXPECT_EQ(hullOf(all).size(), 16u);
}

TEST_F(Debris, RefusalsLeaveTheListUnchanged)
{
    struct Case {
        const char* what;
        bool boxShapes;
        float mass;
        int32_t secondPart;
    };
    for (Case c : {Case{"boxes only", true, 1.0f, 1}, Case{"no mass", false, 0.0f, 1},
                   Case{"part out of range", false, 1.0f, 9}}) {
        RigidBodyList list;
        phys::RigidBody* a = cube(0, c.mass, c.boxShapes);
        phys::RigidBody* b = cube(1, c.mass, c.boxShapes);
        connect(list, a, 0);
        connect(list, b, c.secondPart);
        const Hw::cMatrix before = list.getReferenceMatrix();
        const uint32_t works = manager->getWorkCount();
        EXPECT_FALSE(list.createDebris(owner, nullptr)) << c.what;
        EXPECT_EQ(list.getCount(), 2u) << c.what;
        EXPECT_EQ(list.getBodyAt(0), a);
        EXPECT_EQ(list.getBodyAt(1), b);
        EXPECT_EQ(list.getInherited().size(), 0u) << c.what;
        EXPECT_FALSE(list.isDebrisBuilt());
        EXPECT_EQ(std::memcmp(&before, &list.getReferenceMatrix(), sizeof before), 0) << c.what;
        EXPECT_EQ(manager->getWorkCount(), works) << c.what;
    }
    RigidBodyList empty;
    EXPECT_FALSE(empty.createDebris(owner, nullptr));
}

TEST_F(Debris, SmallMassIsRaisedAndFlatHullsGetTheIdentityInertia)
{
    RigidBodyList list;
    connect(list, cube(0, 0.005f), 0);
    connect(list, cube(1, 0.005f), 1);
    ASSERT_TRUE(list.createDebris(owner, nullptr));
    EXPECT_FLOAT_EQ(list.getBodyAt(0)->getMass(), DebrisHull::kMinDebrisMass);

    // A flat square plate: four points, no volume.
    phys::Vec3 sq[4] = {{1, 0, 1}, {-1, 0, 1}, {1, 0, -1}, {-1, 0, -1}};
    phys::Shape* plate = phys::Shape::createConvexVertices(sq, 4);
    phys::RigidBodyInfo info;
    info.mass = 1.0f;
    RigidBody out;
    manager->createFromShape(out, info, plate, point4(0, 0, 0), {0, 0, 0}, true);
    ASSERT_NE(out.get(), nullptr);
    RigidBodyList flat;
    connect(flat, out.get(), 0);
    ASSERT_TRUE(flat.createDebris(owner, nullptr));
    EXPECT_EQ(hullOf(flat).size(), 4u);
    const UD* r = RigidBodyUtil::getUserData(flat.getBodyAt(0));
    EXPECT_NE(r->getField(UD::kFlags) & DebrisHull::kFlagIdentityInertia, 0u);
    EXPECT_FLOAT_EQ(flat.getBodyAt(0)->getLocalInertia().x, 1.0f);
}

TEST_F(Debris, RebuildGivesTheBodyANewHullAndKeepsItsMass)
{
    RigidBodyList list;
    connect(list, cube(0, 2.0f), 0);
    ASSERT_TRUE(list.createDebris(owner, nullptr));
    phys::RigidBody* d = list.getBodyAt(0);
    const phys::Shape* before = d->getShape();
    setGameFlagA(kAllVerticesFlag);
    ASSERT_TRUE(list.rebuildDebrisShape(owner));
    EXPECT_NE(d->getShape(), before);
    EXPECT_FLOAT_EQ(d->getMass(), 2.0f);
    EXPECT_EQ(hullOf(list).size(), 8u);
    RigidBodyList empty;
    EXPECT_FALSE(empty.rebuildDebrisShape(owner));
}

TEST_F(Debris, EightThreadsBuildDebrisAndHullsWithoutDeadlock)
{
    std::atomic<int> made{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 10; ++round) {
                if (t % 2 == 0) {
                    RigidBodyList list;
                    phys::RigidBody* a = cube(0);
                    phys::RigidBody* b = cube(1);
                    RigidBodyList::ConnectWords w;
                    w.partIndex = 0;
                    list.connect(a, w);
                    w.partIndex = 1;
                    list.connect(b, w);
                    if (list.createDebris(owner, nullptr)) ++made;
                    list.clear();
                } else {
                    Hw::cMatrix id{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
                    std::vector<Hw::cVec4> v;
                    for (int i = 0; i < 8; ++i) v.push_back(point4((i & 1) ? -1.0f : 1.0f, (i & 2) ? -1.0f : 1.0f, (i & 4) ? -1.0f : 1.0f));
                    phys::RigidBodyInfo info;
                    RigidBody out;
                    manager->createHullFromVertices(out, info, id, v.data(), nullptr, 0, 8, true);
                    if (out.get()) ++made;
                    manager->releaseAndClear(out);
                }
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(made.load(), 80);
}
