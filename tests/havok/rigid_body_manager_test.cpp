// The rigid-body manager, its creators and the bodies' contact listeners.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "havok/PhysicsLock.h"
#include "havok/collision/GroupFilterImplement.h"
#include "havok/collision/RigidBodyCustom.h"
#include "havok/collision/RigidBodyListener.h"
#include "havok/collision/RigidBodyManager.h"
#include "havok/world/HavokWorld.h"
#include "havok/world/HkRemoveManager.h"
#include "physics_test_support.h"

using namespace phystest;
using UD = RigidBodyUserData;
using phys::MotionType;

namespace {

Hw::cVec4 v4(float x, float y, float z)
{
    Hw::cVec4 v;
    v.x = x, v.y = y, v.z = z, v.w = 1.0f;
    return v;
}
const Hw::cVec3 kNoTurn{0.0f, 0.0f, 0.0f};

phys::RigidBodyInfo infoOf(float mass)
{
    phys::RigidBodyInfo info;
    info.mass = mass;
    info.filterInfo = GroupFilterImplement::makeFilterInfo(11);
    return info;
}

// Heights of the owner objects, by entity.
std::vector<std::pair<Entity*, float>>& heights()
{
    static std::vector<std::pair<Entity*, float>> h;
    return h;
}

class Manager : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureHeaps();
        PhysicsOwner::Services s = PhysicsOwner::services();
        s.heightOfEntity = [](Entity* e, float* height) {
            for (auto& [entity, h] : heights())
                if (entity == e) return *height = h, true;
            return false;
        };
        PhysicsOwner::setServices(s);
        heights().clear();
        HavokWorld::setHooks({});
        ASSERT_TRUE(HavokWorld::initialize());
        ASSERT_TRUE(HavokWorld::startScene());
        manager = RigidBodyManager::getInstance();
        ASSERT_NE(manager, nullptr);
        world = HavokWorld::getWorld();
        ground = addGround(world);
    }
    void TearDown() override
    {
        HavokWorld::stopScene();
        HavokWorld::finalize();
        EXPECT_EQ(RigidBodyManager::getInstance(), nullptr);
    }
    void run(int steps)
    {
        for (int i = 0; i < steps; ++i) world->step(1.0f / 60.0f);
    }
    RigidBody box(phys::Vec3 at, float mass = 1.0f, bool add = true)
    {
        RigidBody out;
        phys::RigidBodyInfo info = infoOf(mass);
        manager->createBox(out, info, v4(at.x, at.y, at.z), kNoTurn, v4(1.0f, 1.0f, 1.0f), add);
        return out;
    }
    uint32_t queued() const { return HkRemoveManager::getInstance()->getQueuedCount(); }

    FakeEntities entities;
    RigidBodyManager* manager = nullptr;
    phys::World* world = nullptr;
    phys::RigidBody* ground = nullptr;
};

float diag(const phys::RigidBody* body, int axis)
{
    const phys::Vec3 i = body->getLocalInertia();
    return axis == 0 ? i.x : axis == 1 ? i.y : i.z;
}

}  // namespace

// --------------------------------------------------------------- creators --

TEST_F(Manager, MassZeroGivesAFixedBodyAndADynamicBodyGetsItsFields)
{
    RigidBody fixed = box({0, 2, 0}, 0.0f);
    ASSERT_FALSE(fixed.isNull());
    const UD* r = RigidBodyUtil::getUserData(fixed.get());
    EXPECT_EQ(fixed.get()->getMotionType(), MotionType::kFixed);
    EXPECT_EQ(r->getInt(UD::kMotionType), 5);
    EXPECT_EQ(r->getFloat(UD::kMass), 0.0f);

    RigidBody moving = box({3, 2, 0}, 6.0f);
    r = RigidBodyUtil::getUserData(moving.get());
    EXPECT_EQ(r->getField(UD::kBuiltBody), 1u);
    EXPECT_EQ(r->getFloat(UD::kMass), 6.0f);
    EXPECT_EQ(r->getField(UD::kFlagValue) & 0x200008u, 0x200008u);
    EXPECT_EQ(r->getInt(UD::kMotionType), int32_t(MotionType::kBoxInertia));
    EXPECT_EQ(r->getField(UD::kLayer), 11u);
    EXPECT_NE(r->getPointer(UD::kCollisionListener), nullptr);
    EXPECT_EQ(moving.get()->getWorld(), world);
    EXPECT_EQ(moving.get()->getReferenceCount(), 1);  // the world's only
}

TEST_F(Manager, TheManagerBuildsItsOwnBodiesThatTakeTheirHookListenerWithThem)
{
    RigidBody b = box({0, 5, 0}, 1.0f, false);
    ASSERT_NE(dynamic_cast<RigidBodyCustom*>(b.get()), nullptr);
    // A body deleted while its record still names its hook listener (no
    // record listener to free it) takes the listener off and deletes it.
    RigidBodyUtil::releaseUserData(b.get());
    ASSERT_TRUE(b.get()->getContactListeners().empty());
    auto* unowned = new UD;
    b.get()->setUserData(reinterpret_cast<uintptr_t>(unowned));
    auto* hook = new RigidBodyCollisionListener(b.get());
    EXPECT_EQ(unowned->getPointer(UD::kCollisionListener), hook);
    manager->release(b);
    HavokWorld::flushRemovals();
    // Under LeakSanitizer a listener left behind shows as a leak.
    EXPECT_EQ(unowned->getPointer(UD::kCollisionListener), nullptr);
    delete unowned;
}

TEST_F(Manager, TheCreatorsBuildTheirShapesInertiaAndMotion)
{
    constexpr float kPi = 3.14159265f;
    struct Case {
        const char* name;
        MotionType motion;
        phys::ShapeKind kind;
        phys::Vec3 inertia;  // expected diagonal
    };
    // Capsule (0,-1,0)-(0,1,0), r 0.5, mass 2: cylinder and two half balls.
    const float r = 0.5f, h = 2.0f, m = 2.0f;
    const float vc = kPi * r * r * h, vs = 4.0f / 3.0f * kPi * r * r * r;
    const float mc = m * vc / (vc + vs), ms = m * vs / (vc + vs);
    const float capAxis = mc * r * r / 2 + ms * 2 * r * r / 5;
    const float capSide = mc * (r * r / 4 + h * h / 12) + ms * (2 * r * r / 5 + h * h / 4 + 3 * h * r / 8);
    const float cylAxis = m * r * r / 2, cylSide = m * (r * r / 4 + h * h / 12);
    const Case cases[] = {
        {"box", MotionType::kBoxInertia, phys::ShapeKind::kBox, {2.0f * 13, 2.0f * 10, 2.0f * 5}},  // m 6, (1,2,3)
        {"sphere", MotionType::kSphereInertia, phys::ShapeKind::kSphere, {8.0f, 8.0f, 8.0f}},     // m 5, r 2
        {"capsule", MotionType::kDynamic, phys::ShapeKind::kCapsule, {capSide, capAxis, capSide}},
        {"cylinder", MotionType::kDynamic, phys::ShapeKind::kCylinder, {cylSide, cylAxis, cylSide}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RigidBody out;
        std::string name = c.name;
        if (name == "box") {
            phys::RigidBodyInfo info = infoOf(6.0f);
            manager->createBox(out, info, v4(0, 5, 0), kNoTurn, v4(2, 4, 6), false);
        } else if (name == "sphere") {
            phys::RigidBodyInfo info = infoOf(5.0f);
            manager->createSphere(out, info, v4(0, 5, 0), kNoTurn, 2.0f, false);
        } else if (name == "capsule") {
            phys::RigidBodyInfo info = infoOf(m);
            manager->createCapsule(out, info, v4(0, 5, 0), kNoTurn, v4(0, -1, 0), v4(0, 1, 0), r, false);
        } else {
            phys::RigidBodyInfo info = infoOf(m);
            manager->createCylinder(out, info, v4(0, 5, 0), kNoTurn, v4(0, -1, 0), v4(0, 1, 0), r, false);
        }
        ASSERT_FALSE(out.isNull());
        EXPECT_EQ(out.get()->getShape()->getKind(), c.kind);
        EXPECT_EQ(out.get()->getMotionType(), c.motion);
        EXPECT_EQ(out.get()->getWorld(), nullptr);
        for (int a = 0; a < 3; ++a) {
            const float want = a == 0 ? c.inertia.x : a == 1 ? c.inertia.y : c.inertia.z;
            EXPECT_NEAR(diag(out.get(), a), want, want * 0.02f) << "axis " << a;
        }
        manager->release(out);
    }
    HavokWorld::flushRemovals();
}

TEST_F(Manager, ABoxHullTheCornersAndThePlateAreTakenAsTheySay)
{
    // Box (2,4,6): half extents (1,2,3) plus the convex radius outside.
    RigidBody b = box({0, 10, 0});
    RigidBody big;
    phys::RigidBodyInfo info = infoOf(6.0f);
    manager->createBox(big, info, v4(20, 10, 0), kNoTurn, v4(2, 4, 6), true);
    phys::RayInput ray;
    ray.from = {21.04f, 30, 0}, ray.to = {21.04f, -5, 0};
    phys::RayHit hit;
    ASSERT_TRUE(world->castRay(ray, &hit));
    EXPECT_NEAR(hit.point.y, 12.05f, 0.02f);

    // Eight world corners about (10, 5, 0): a hull of volume 8 centred on
    // the body's origin.
    Hw::cVec4 corners[8];
    for (int i = 0; i < 8; ++i)
        corners[i] = v4(10 + ((i & 1) ? 1.0f : -1.0f), 5 + ((i & 2) ? 1.0f : -1.0f), (i & 4) ? 1.0f : -1.0f);
    RigidBody hull;
    info = infoOf(8.0f);
    manager->createHullFromCorners(hull, info, corners, v4(10, 5, 0), kNoTurn, true);
    ASSERT_FALSE(hull.isNull());
    EXPECT_EQ(hull.get()->getMotionType(), MotionType::kBoxInertia);
    phys::MassProperties mp;
    ASSERT_TRUE(phys::computeShapeVolumeMassProperties(hull.get()->getShape(), 8.0f, &mp));
    EXPECT_NEAR(mp.volume, 8.0f, 1e-3f);
    EXPECT_NEAR(mp.centerOfMass.x, 0.0f, 1e-4f);
    EXPECT_NEAR(mp.centerOfMass.y, 0.0f, 1e-4f);
    EXPECT_NEAR(diag(hull.get(), 0), 8.0f * (1 + 1) / 3.0f, 1e-3f);

    // Plate (2, 5, 4): a flat quad of 2 by 4 whose rounded rim ends at the
    // nominal size (corners shrunk by 0.05); box inertia of (1, 0, 2).
    RigidBody plate;
    info = infoOf(3.0f);
    manager->createPlate(plate, info, v4(-20, 10, 0), kNoTurn, v4(2, 5, 4), true);
    ASSERT_FALSE(plate.isNull());
    EXPECT_EQ(plate.get()->getShape()->getKind(), phys::ShapeKind::kConvexVertices);
    EXPECT_NEAR(diag(plate.get(), 0), 1.0f * 4, 1e-4f);
    EXPECT_NEAR(diag(plate.get(), 1), 1.0f * 5, 1e-4f);
    EXPECT_NEAR(diag(plate.get(), 2), 1.0f * 1, 1e-4f);
    for (float x : {-21.03f, -18.97f}) {
        ray.from = {x, 30, 0}, ray.to = {x, -5, 0};
        EXPECT_FALSE(world->castRay(ray, &hit) && hit.object == plate.get()) << x;
    }
    ray.from = {-20.5f, 30, 1.9f}, ray.to = {-20.5f, -5, 1.9f};
    ASSERT_TRUE(world->castRay(ray, &hit));
    EXPECT_EQ(hit.object, plate.get());
    EXPECT_NEAR(hit.point.y, 10.05f, 0.02f);
}

TEST_F(Manager, ListsKeepTheirChildrenAndFromShapeTakesTheReferenceOnSuccessOnly)
{
    phys::Shape* kids[2] = {phys::Shape::createSphere(0.5f), phys::Shape::createBox({0.5f, 0.5f, 0.5f})};
    RigidBody list;
    phys::RigidBodyInfo info = infoOf(1.0f);
    info.motionType = MotionType::kKeyframed;
    manager->createFromShapeList(list, info, kids, 2, v4(0, 3, 0), kNoTurn, true);
    ASSERT_FALSE(list.isNull());
    EXPECT_EQ(list.get()->getMotionType(), MotionType::kKeyframed);  // the caller's
    for (phys::Shape* k : kids) {
        EXPECT_EQ(k->getReferenceCount(), 2);
        k->removeReference();
        EXPECT_EQ(k->getReferenceCount(), 1);  // the list's own
    }

    phys::Shape* shape = phys::Shape::createSphere(1.0f);
    RigidBody bad;
    info = infoOf(1.0f);
    manager->createFromShape(bad, info, shape, v4(NAN, 0, 0), kNoTurn, true);
    EXPECT_TRUE(bad.isNull());
    EXPECT_EQ(shape->getReferenceCount(), 1);  // still the caller's
    RigidBody good;
    manager->createFromShape(good, info, shape, v4(5, 3, 0), kNoTurn, true);
    ASSERT_FALSE(good.isNull());
    EXPECT_EQ(shape->getReferenceCount(), 1);  // now the body's only

    RigidBody none;
    Hw::cMatrix m{};
    manager->createHullFromVertices(none, info, m, nullptr, nullptr, 0, 0, true);
    EXPECT_TRUE(none.isNull());
}

// ---------------------------------------------------------------- release --

TEST_F(Manager, ThePoolHolds1024BodiesAndAReleaseFreesAPlace)
{
    std::vector<RigidBody> bodies;
    for (uint32_t i = 0; i < RigidBodyManagerImplement::kWorkCount; ++i) {
        bodies.push_back(box({float(i % 32) * 3.0f, 5.0f + float(i / 32) * 3.0f, 0}, 1.0f, false));
        ASSERT_FALSE(bodies.back().isNull()) << i;
    }
    EXPECT_TRUE(box({0, 200, 0}, 1.0f, false).isNull());
    manager->release(bodies[7]);
    RigidBody again = box({0, 200, 0}, 1.0f, false);
    EXPECT_FALSE(again.isNull());
    manager->release(again);
    HavokWorld::flushRemovals();
    // Out of any world: the flush deleted them; the rest go at the end.
}

// Releases from the front, the middle and the back, and creations that
// fill the table again, keep the table in creation order: releaseAll
// queues the remaining bodies in the order they were made.
TEST_F(Manager, TheTableKeepsCreationOrderThroughReleasesAndRefills)
{
    struct Order : phys::WorldObjectListener {
        std::vector<const phys::WorldObject*> removed;
        void objectRemoved(phys::WorldObject& object) override { removed.push_back(&object); }
    } order;
    std::vector<RigidBody> live;
    auto make = [&](int i) {
        RigidBody b = box({float(i % 32) * 3.0f, 5.0f + float(i / 32) * 3.0f, 0});
        ASSERT_FALSE(b.isNull()) << i;
        b.get()->addListener(&order);
        live.push_back(b);
    };
    for (uint32_t i = 0; i < RigidBodyManagerImplement::kWorkCount; ++i) make(int(i));
    // The front forty, one near the front and one near the back.
    for (size_t index : {size_t(1000), size_t(45)}) {
        manager->release(live[index]);
        live.erase(live.begin() + std::ptrdiff_t(index));
    }
    for (int i = 0; i < 40; ++i) manager->release(live[size_t(i)]);
    live.erase(live.begin(), live.begin() + 40);
    HavokWorld::flushRemovals();
    // The table fills up to its end again.
    for (int i = 0; i < 42; ++i) make(2000 + i);
    EXPECT_TRUE(box({0, 300, 0}).isNull());
    EXPECT_EQ(static_cast<RigidBodyManagerImplement*>(manager)->getWorkCount(), RigidBodyManagerImplement::kWorkCount);
    order.removed.clear();
    manager->releaseAll();
    HavokWorld::flushRemovals();
    ASSERT_EQ(order.removed.size(), live.size());
    for (size_t i = 0; i < live.size(); ++i) EXPECT_EQ(order.removed[i], live[i].get()) << i;
    EXPECT_EQ(static_cast<RigidBodyManagerImplement*>(manager)->getWorkCount(), 0u);
}

TEST_F(Manager, AReleaseQueuesOneJobAndAnUnknownBodyNone)
{
    RigidBody loose = box({0, 5, 0}, 1.0f, false);
    EXPECT_EQ(loose.get()->getReferenceCount(), 1);
    EXPECT_EQ(loose.get()->getWorld(), nullptr);
    const uint32_t before = queued();
    manager->release(loose);
    EXPECT_EQ(queued(), before + 1);
    manager->release(loose);  // no work any more
    EXPECT_EQ(queued(), before + 1);
    EXPECT_FALSE(loose.isNull());
    manager->release(*new (&loose) RigidBody(ground));  // not the manager's
    EXPECT_EQ(queued(), before + 1);
    HavokWorld::flushRemovals();
    EXPECT_EQ(queued(), 0u);

    RigidBody in = box({0, 5, 0});
    manager->releaseAndClear(in);
    EXPECT_TRUE(in.isNull());
    EXPECT_EQ(queued(), 1u);
    HavokWorld::flushRemovals();
    EXPECT_EQ(world->getEntityCount(), 1u);  // the ground

    RigidBody a = box({0, 5, 0}), b = box({3, 5, 0});
    manager->releaseAll();
    EXPECT_EQ(queued(), 2u);
    manager->release(a);
    EXPECT_EQ(queued(), 2u);
    HavokWorld::flushRemovals();
    EXPECT_EQ(world->getEntityCount(), 1u);
}

TEST_F(Manager, GetListenerGivesOneListenerPerBodyAndNullForNone)
{
    RigidBody b = box({0, 5, 0});
    RigidBodyListener* l = manager->getListener(b.get());
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(manager->getListener(b.get()), l);
    EXPECT_EQ(RigidBodyUtil::getUserData(b.get())->getPointer(UD::kBodyListener), l);
    EXPECT_EQ(manager->getListener(nullptr), nullptr);
    b.enableContactCollect();
    ContactPointCollector* c = b.getContactCollector();
    ASSERT_NE(c, nullptr);
    b.enableContactCollect();
    EXPECT_EQ(b.getContactCollector(), c);
    b.enableSecondContactCollect();
    b.enableThirdContactCollect();
    EXPECT_NE(l->getCollector(1), nullptr);
    EXPECT_NE(l->getCollector(2), nullptr);
}

// --------------------------------------------------------------- contacts --

namespace {
struct Events : phys::BodyContactListener {
    int added = 0, removed = 0, confirmed = 0, processed = 0;
    bool toi = false, selfIsA = true;
    phys::RigidBody* self = nullptr;
    void check(const phys::ContactEvent& e)
    {
        toi |= e.timeOfImpact;
        selfIsA &= e.a == self;
    }
    void contactPointAdded(const phys::ContactEvent& e) override { ++added, check(e); }
    void contactPointRemoved(const phys::ContactEvent& e) override { ++removed, check(e); }
    void contactPointConfirmed(const phys::ContactEvent& e) override { ++confirmed, check(e); }
    void contactProcess(const phys::ContactEvent* p, uint32_t n) override
    {
        ++processed;
        for (uint32_t i = 0; i < n; ++i) check(p[i]);
    }
};
}  // namespace

TEST_F(Manager, ABoxDroppedOnTheGroundGetsItsEventsAndLosesItsPointsWhenLifted)
{
    RigidBody b = box({0, 1.5f, 0});
    Events ev;
    ev.self = b.get();
    b.get()->addContactListener(&ev);
    run(90);
    EXPECT_GT(ev.added, 0);
    EXPECT_GT(ev.confirmed, 0);
    EXPECT_LE(ev.confirmed, ev.added);
    EXPECT_GT(ev.processed, 30);
    const int held = ev.added - ev.removed;
    EXPECT_GE(held, 1);
    b.get()->setPosition({0, 20, 0});
    run(2);
    EXPECT_EQ(ev.removed, ev.added);
    EXPECT_FALSE(ev.toi);
    EXPECT_TRUE(ev.selfIsA);
    b.get()->removeContactListener(&ev);
}

TEST_F(Manager, TheCountRunsForPointsAtOrBelowTheBodyAndNeverUnderflows)
{
    Entity* owner = entities.spawn();
    heights().push_back({owner, 0.0f});
    RigidBody b = box({0, 0.6f, 0});
    RigidBodyUtil::setOwnerBehavior(b.get(), owner);
    UD* r = RigidBodyUtil::getUserData(b.get());
    ASSERT_NE(manager->getListener(b.get()), nullptr);
    r->setField(UD::kContactCountSwitch, 1);
    run(30);
    EXPECT_GT(r->getField(UD::kContactCount), 0u);  // the ground (y -0.55) is below
    b.get()->setPosition({0, 20, 0});
    run(2);
    EXPECT_EQ(r->getField(UD::kContactCount), 0u);

    // Switched on mid-contact: the removals of uncounted points stop at 0.
    r->setField(UD::kContactCountSwitch, 0);
    b.get()->setPosition({0, 0.6f, 0});
    b.get()->setLinearVelocity({0, 0, 0});
    run(30);
    EXPECT_EQ(r->getField(UD::kContactCount), 0u);
    r->setField(UD::kContactCountSwitch, 1);
    b.get()->setPosition({0, 20, 0});
    run(2);
    EXPECT_EQ(r->getField(UD::kContactCount), 0u);

    // A body whose owner stands higher does not count.
    Entity* high = entities.spawn();
    heights().push_back({high, 5.0f});
    RigidBody above = box({0, 0.6f, 5}, 0.0f);
    RigidBodyUtil::setOwnerBehavior(above.get(), high);
    b.get()->setPosition({0, 1.8f, 5});
    run(30);
    EXPECT_EQ(r->getField(UD::kContactCount), 0u);
}

TEST_F(Manager, AProcessEventGivesAtMost256PointsToEachCollector)
{
    RigidBody a = box({0, 5, 0}), b = box({5, 5, 0});
    RigidBodyListener* l = manager->getListener(a.get());
    a.enableContactCollect();
    std::vector<phys::ContactEvent> points(300);
    for (auto& p : points) p.a = a.get(), p.b = b.get();
    l->contactProcess(points.data(), 300);
    EXPECT_EQ(a.getContactCollector()->getCount(), 256u);
    EXPECT_EQ(a.getContactCollector()->getEarlyOutDistance(), FLT_MAX);
    a.resetContactCollector();
    EXPECT_EQ(a.getContactCollector()->getCount(), 0u);

    ContactPointCollector own;
    for (int i = 0; i < 40; ++i) own.addPoint({});
    EXPECT_EQ(own.getCount(), 40u);
    EXPECT_EQ(own.getEarlyOutDistance(), 0.0f);
    EXPECT_TRUE(own.hasGrown());
    EXPECT_NE(own.getAt(39), nullptr);
    EXPECT_EQ(own.getAt(40), nullptr);
}

TEST_F(Manager, AContactWithAnOwnerThatAsksNotToBeCollectedIsNotCollected)
{
    static uint32_t bits;
    PhysicsOwner::Services s = PhysicsOwner::services();
    s.releaseBitsOfEntity = [](Entity*) { return bits; };
    PhysicsOwner::setServices(s);
    RigidBody a = box({0, 5, 0}), b = box({5, 5, 0});
    RigidBodyUtil::setOwnerBehavior(b.get(), entities.spawn());
    RigidBodyListener* l = manager->getListener(a.get());
    a.enableContactCollect();
    phys::ContactEvent point;
    point.a = a.get(), point.b = b.get();
    // Only bit 2 of the owner's release bits holds the points back.
    const struct {
        uint32_t bits;
        uint32_t collected;
    } cases[] = {{0u, 1u}, {1u, 1u}, {2u, 0u}, {3u, 0u}, {0xFFFFFFFDu, 1u}};
    for (const auto& c : cases) {
        bits = c.bits;
        l->contactProcess(&point, 1);
        EXPECT_EQ(a.getContactCollector()->getCount(), c.collected) << c.bits;
        a.resetContactCollector();
    }
    // No other object: nothing collected either.
    bits = 0;
    point.b = nullptr;
    l->contactProcess(&point, 1);
    EXPECT_EQ(a.getContactCollector()->getCount(), 0u);
}

TEST_F(Manager, APhantomAroundACollectingBodyGivesItNoPoints)
{
    RigidBody b = box({0, 0.6f, 0});
    b.enableContactCollect();
    phys::Phantom* phantom = makePhantom(GroupFilterImplement::makeFilterInfo(11), {0, 0.6f, 0}, 1.0f);
    ASSERT_TRUE(world->addPhantom(phantom));
    run(10);
    bool overlapsBox = false;
    for (uint32_t i = 0; i < phantom->getOverlapCount(); ++i) overlapsBox |= phantom->getOverlap(i) == b.get();
    EXPECT_TRUE(overlapsBox);
    ContactPointCollector* c = b.getContactCollector();
    ASSERT_GT(c->getCount(), 0u);
    for (uint32_t i = 0; i < c->getCount(); ++i) EXPECT_EQ(c->getAt(i)->b, ground) << i;
    world->removePhantom(phantom);
    phantom->removeReference();
}

TEST_F(Manager, ARestingBoxFillsItsCollector)
{
    RigidBody b = box({0, 0.6f, 0});
    b.enableContactCollect();
    run(10);
    ContactPointCollector* c = b.getContactCollector();
    ASSERT_GT(c->getCount(), 0u);
    EXPECT_EQ(c->getAt(0)->a, b.get());
    EXPECT_EQ(c->getAt(0)->b, ground);
    EXPECT_GT(c->getAt(0)->normal.y, 0.9f);
}

namespace {
// Registered after the body's listener: sees field 18 as it removes.
struct FieldWatch : phys::WorldObjectListener {
    void* seen = reinterpret_cast<void*>(1);
    void objectRemoved(phys::WorldObject& o) override { seen = RigidBodyUtil::getUserData(&o)->getPointer(UD::kBodyListener); }
};
}  // namespace

TEST_F(Manager, TheListenerGoesWithItsBody)
{
    RigidBody b = box({0, 5, 0});
    ASSERT_NE(manager->getListener(b.get()), nullptr);
    b.enableContactCollect();
    FieldWatch watch;
    b.get()->addListener(&watch);
    // Held elsewhere too: the listener stays.
    b.get()->addReference();
    world->removeEntity(b.get());
    EXPECT_NE(RigidBodyUtil::getUserData(b.get())->getPointer(UD::kBodyListener), nullptr);
    world->addEntity(b.get());
    b.get()->removeReference();
    // The world's reference is the last: the listener leaves before it.
    manager->release(b);
    HavokWorld::flushRemovals();
    EXPECT_EQ(watch.seen, nullptr);
}

// ------------------------------------------------------------------ threads --

TEST_F(Manager, EightThreadsCreateAndReleaseWhileAnotherCreatesUnderTheWorldLock)
{
    constexpr int kThreads = 8, kRounds = 150;
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                RigidBody b = box({float(t) * 4.0f, 10.0f + float(i % 10), 0});
                if (!b.isNull()) manager->release(b);
            }
        });
    std::thread holder([&] {
        while (!stop.load()) {
            GlobalLockScope lock;
            phys::Shape* shape = phys::Shape::createSphere(0.3f);
            RigidBody b;
            phys::RigidBodyInfo info = infoOf(1.0f);
            manager->createFromShape(b, info, shape, v4(-10, 10, 0), kNoTurn, true);
            if (b.isNull()) shape->removeReference();
            else manager->release(b);
        }
    });
    for (auto& th : threads) th.join();
    stop = true;
    holder.join();
    HavokWorld::flushRemovals();
    EXPECT_EQ(world->getEntityCount(), 1u);
}

TEST_F(Manager, ConfirmedPointsReachTheContactHandlerOncePerPoint)
{
    static int calls;
    static uint32_t firstAttribute;
    calls = 0, firstAttribute = 0;
    PhysicsOwner::Services s = PhysicsOwner::services();
    s.postImpactSounds = [](const PhysicsOwner::ImpactSoundRecord& record) {
        if (calls++ == 0) firstAttribute = record.sides[0].attribute;
    };
    PhysicsOwner::setServices(s);
    RigidBody b = box({0, 1.5f, 0});
    RigidBodyUtil::getUserData(b.get())->setField(UD::kMainAttrValue, 77);
    Events ev;
    b.get()->addContactListener(&ev);
    run(90);
    EXPECT_GT(calls, 0);
    EXPECT_EQ(calls, ev.confirmed);  // the ground has no collision listener
    EXPECT_EQ(firstAttribute, 77u);  // the listening body is side A
    b.get()->removeContactListener(&ev);
    s.postImpactSounds = nullptr;
    PhysicsOwner::setServices(s);
}
