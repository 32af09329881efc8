// Cast works, their handles and the cast manager: readers, cadence, hit
// limits and references, sweeping, dealing over the workers, the shape
// builders, immediate casts, and requests from many threads at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <cmath>
#include <thread>
#include <vector>

#include "havok/PhysicsLock.h"
#include "havok/cast/RayCastManager.h"
#include "havok/world/HavokWorld.h"
#include "hw/device/OtManager.h"
#include "physics_test_support.h"
#include "system/job/WorkerGroup.h"
#include "system/math/Matrix.h"
#include "system/math/Random.h"
#include "system/room/RoomManager.h"
#include "system/thread/Thread.h"

using namespace phystest;

namespace {

using V3 = Hw::cVec3;
using UD = RigidBodyUserData;

phys::RigidBody* addFixed(phys::World* world, phys::Shape* shape, phys::Vec3 position)
{
    phys::RigidBodyInfo info;
    info.shape = shape;
    info.mass = 0.0f;
    info.position = position;
    phys::RigidBody* body = phys::RigidBody::create(info);
    shape->removeReference();
    EXPECT_TRUE(world->addEntity(body));
    body->removeReference();
    return body;
}

// A two-triangle square at height y.
phys::RigidBody* addPlane(phys::World* world, float y)
{
    const phys::Vec3 v[4] = {{-20, y, -20}, {20, y, -20}, {20, y, 20}, {-20, y, 20}};
    const uint32_t idx[6] = {0, 2, 1, 0, 3, 2};
    phys::MeshPart part{v, 4, idx, 2, nullptr};
    return addFixed(world, phys::Shape::createMesh(&part, 1), {});
}

// A row of n small boxes along x at 1, 2, ... n.
std::vector<phys::RigidBody*> addRow(phys::World* world, int n)
{
    std::vector<phys::RigidBody*> row;
    for (int i = 1; i <= n; ++i) row.push_back(addFixed(world, phys::Shape::createBox({0.2f, 0.2f, 0.2f}), {float(i), 0, 0}));
    return row;
}

class Casts : public ::testing::Test {
protected:
    // The physics world brings the cast manager up and down; its filter
    // here lets every pair and ray through.
    void SetUp() override
    {
        ensureHeaps();
        HavokWorld::Hooks hooks;
        hooks.createCollisionFilter = [](phys::World*) { return true; };
        HavokWorld::setHooks(hooks);
        ASSERT_TRUE(HavokWorld::initialize());
        ASSERT_TRUE(HavokWorld::startScene());
        world = HavokWorld::getWorld();
        ASSERT_TRUE(manager().isRunning());
    }
    void TearDown() override
    {
        HavokWorld::stopScene();
        EXPECT_EQ(manager().queueCount(), 0u);
        HavokWorld::finalize();
        HavokWorld::setHooks({});
    }
    static RayCastManager& manager() { return RayCastManager::instance(); }
    void frame()
    {
        manager().update();
        manager().wait();
        manager().sweep();
    }
    void requestRay(RayCastHandle* h, int interval, V3 from, V3 to, bool multi = false)
    {
        CastRequest r;
        r.init(h, interval, from, to, 0, 0, 0, 0, "test", 0, multi ? 1 : 0);
        manager().requestCast(r);
    }

    phys::World* world = nullptr;
};

// --------------------------------------------------------------- readers --

TEST_F(Casts, ReadersOfASingleHit)
{
    phys::RigidBody* ground = addGround(world);
    RayCastHandle h;
    requestRay(&h, 0, {0, 5, 0}, {0, -5, 0});
    V3 pos{9, 9, 9}, normal{9, 9, 9};
    phys::RigidBody* body = nullptr;
    EXPECT_FALSE(RayCastHandle::getSingleHit(&h, &pos, &normal, &body, nullptr, nullptr, nullptr, nullptr));
    frame();
    ASSERT_TRUE(RayCastHandle::getSingleHit(&h, &pos, &normal, &body, nullptr, nullptr, nullptr, nullptr));
    EXPECT_NEAR(pos.y, 0.0f, 1e-3f);
    EXPECT_NEAR(normal.y, 1.0f, 1e-4f);
    EXPECT_EQ(body, ground);

    // A hit at fraction 0 reads 0.1% of the way along.
    auto* work = static_cast<RayCastSingleHitWork*>(h.work);
    work->rayOutput.fraction = 0.0f;
    ASSERT_TRUE(RayCastHandle::getSingleHit(&h, &pos, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_NEAR(pos.y, 5.0f - 0.01f, 1e-5f);

    // A miss reads the end point and (0, 1, 0).
    requestRay(&h, 0, {50, 5, 80}, {80, 5, 80});
    frame();
    body = ground;
    EXPECT_FALSE(RayCastHandle::getSingleHit(&h, &pos, &normal, &body, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(pos.x, 80.0f);
    EXPECT_EQ(normal.y, 1.0f);
    EXPECT_EQ(normal.x, 0.0f);
    EXPECT_EQ(body, nullptr);

    // A wrong type or a handle the work does not point back to: untouched.
    pos = {7, 7, 7};
    phys::RayHitCollector hits;
    EXPECT_FALSE(RayCastHandle::getMultiHits(&h, &hits, &pos, nullptr));
    RayCastHandle stranger{h.work};
    EXPECT_FALSE(RayCastHandle::getSingleHit(&stranger, &pos, &normal, &body, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(pos.x, 7.0f);
    RayCastHandle moved;
    RayCastHandle::move(&moved, &h);
    EXPECT_EQ(h.work, nullptr);
    EXPECT_FALSE(RayCastHandle::getSingleHit(&moved, &pos, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(pos.x, 80.0f);
    manager().releaseHandle(&moved);
}

// -------------------------------------------------------------- cadence --

// The frames (0-based) in which a work requested every frame ran.
std::vector<int> runFrames(Casts* t, RayCastHandle* h, int frames, const std::function<void(int)>& request)
{
    std::vector<int> runs;
    for (int f = 0; f < frames; ++f) {
        request(f);
        RayCastManager::instance().update();
        if (h->work && h->work->isUpdated()) runs.push_back(f);
        RayCastManager::instance().sweep();
    }
    (void)t;
    return runs;
}

TEST_F(Casts, CadenceOfAnIntervalAndOfItsChange)
{
    addGround(world);
    for (uint32_t seed : {1u, 7u, 1234u, 99999u}) {
        gRandom.setSeed(seed);
        RayCastHandle h;
        auto runs = runFrames(this, &h, 30, [&](int) { requestRay(&h, 3, {0, 5, 0}, {0, -5, 0}); });
        ASSERT_GE(runs.size(), 4u);
        EXPECT_EQ(runs[0], 0);
        EXPECT_GE(runs[1] - runs[0], 1);
        EXPECT_LE(runs[1] - runs[0], 5);
        for (size_t i = 2; i < runs.size(); ++i) EXPECT_EQ(runs[i] - runs[i - 1], 4) << "seed " << seed;
        // A new interval runs at the next dispatch.
        requestRay(&h, 6, {0, 5, 0}, {0, -5, 0});
        manager().update();
        EXPECT_TRUE(h.work->isUpdated());
        manager().sweep();
        manager().releaseHandle(&h);
        frame();
    }
    // Interval 0 runs in every requested frame.
    RayCastHandle h;
    auto runs = runFrames(this, &h, 6, [&](int) { requestRay(&h, 0, {0, 5, 0}, {0, -5, 0}); });
    EXPECT_EQ(runs, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    manager().releaseHandle(&h);
}

TEST_F(Casts, ASecondRequestInOneCycleGivesTheWorkUp)
{
    addGround(world);
    RayCastHandle h;
    requestRay(&h, 0, {0, 5, 0}, {0, -5, 0});
    RayCastWork* first = h.work;
    ASSERT_NE(first, nullptr);
    requestRay(&h, 0, {0, 5, 0}, {0, -5, 0});
    EXPECT_EQ(h.work, nullptr);
    EXPECT_TRUE(first->released);
    manager().update();
    EXPECT_FALSE(first->hasResult());  // released: never runs
    manager().sweep();
    EXPECT_EQ(manager().queueCount(), 0u);
    // The next request builds a new work that runs at the next update.
    requestRay(&h, 0, {0, 5, 0}, {0, -5, 0});
    frame();
    EXPECT_TRUE(h.work->hasResult());
    manager().releaseHandle(&h);
}

// ------------------------------------------------- limits and references --

TEST_F(Casts, TwelveMultiHitsKeepTheNearestEightWithAReferenceEach)
{
    auto row = addRow(world, 12);
    RayCastHandle h;
    requestRay(&h, 0, {0, 0, 0}, {20, 0, 0}, true);
    frame();
    phys::RayHitCollector hits;
    ASSERT_TRUE(RayCastHandle::getMultiHits(&h, &hits, nullptr, nullptr));
    ASSERT_EQ(hits.getHitCount(), 8u);
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(hits.getHit(i).object, row[i]);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(row[i]->getReferenceCount(), i < 8 ? 2 : 1) << i;
    manager().releaseHandle(&h);
    manager().sweep();
    for (auto* b : row) EXPECT_EQ(b->getReferenceCount(), 1);
}

TEST_F(Casts, TheThousandAndFirstWorkIsRefused)
{
    std::vector<RayCastHandle> handles(RayCastManager::kMaxWorks + 1);
    for (auto& h : handles) requestRay(&h, 0, {0, 5, 0}, {0, -5, 0});
    EXPECT_EQ(manager().queueCount(), RayCastManager::kMaxWorks);
    EXPECT_EQ(handles.back().work, nullptr);
    for (size_t i = 0; i + 1 < handles.size(); ++i) ASSERT_EQ(handles[i].work->handle, &handles[i]);
    frame();
    EXPECT_TRUE(handles[999].work->hasResult());
    for (auto& h : handles) manager().releaseHandle(&h);
    manager().sweep();
    EXPECT_EQ(manager().queueCount(), 0u);
}

// Owners whose release bits the test sets.
struct ReleasingOwners {
    FakeEntities entities;
    static std::vector<Entity*>& releasing()
    {
        static std::vector<Entity*> list;
        return list;
    }
    ReleasingOwners()
    {
        PhysicsOwner::Services s = PhysicsOwner::services();
        s.releaseBitsOfEntity = [](Entity* e) -> uint32_t {
            return std::find(releasing().begin(), releasing().end(), e) != releasing().end() ? 1u : 0u;
        };
        PhysicsOwner::setServices(s);
    }
    ~ReleasingOwners() { releasing().clear(); }
};

TEST_F(Casts, HitsOnReleasingOwnersAndMovingRoomsDropAtTheSweep)
{
    ReleasingOwners owners;
    auto row = addRow(world, 3);
    Entity* owner = owners.entities.spawn();
    attachRecord(row[0]);
    RigidBodyUtil::setOwnerBehavior(row[0], owner);
    attachRecord(row[1])->setField(UD::kField15, 5);  // room-bound

    RayCastHandle h;
    requestRay(&h, 0, {0, 0, 0}, {20, 0, 0}, true);
    frame();
    phys::RayHitCollector hits;
    ASSERT_TRUE(RayCastHandle::getMultiHits(&h, &hits, nullptr, nullptr));
    EXPECT_EQ(hits.getHitCount(), 3u);
    EXPECT_EQ(row[0]->getReferenceCount(), 2);

    ReleasingOwners::releasing().push_back(owner);
    manager().sweep();
    ASSERT_TRUE(RayCastHandle::getMultiHits(&h, &hits, nullptr, nullptr));
    ASSERT_EQ(hits.getHitCount(), 2u);
    EXPECT_EQ(hits.getHit(0).object, row[1]);
    EXPECT_EQ(row[0]->getReferenceCount(), 1);

    RoomManager::manager().slots[2].state = 3;  // a room is loading
    manager().sweep();
    ASSERT_TRUE(RayCastHandle::getMultiHits(&h, &hits, nullptr, nullptr));
    ASSERT_EQ(hits.getHitCount(), 1u);
    EXPECT_EQ(hits.getHit(0).object, row[2]);
    EXPECT_EQ(row[1]->getReferenceCount(), 1);
    RoomManager::manager().slots[2].state = 0;

    // Dropping the hits of an id; nothing left resets the result.
    attachRecord(row[2])->setField(UD::kField15, 9);
    h.work->dropResultsOf(9);
    EXPECT_FALSE(RayCastHandle::getMultiHits(&h, &hits, nullptr, nullptr));
    EXPECT_EQ(row[2]->getReferenceCount(), 1);
    manager().releaseHandle(&h);
}

TEST_F(Casts, AReleasedWorkNeverRunsAndGoesAtTheNextSweep)
{
    addGround(world);
    RayCastHandle h;
    requestRay(&h, 0, {0, 5, 0}, {0, -5, 0});
    RayCastWork* work = h.work;
    RayCastHandle::markReleased(&h);
    manager().update();
    EXPECT_FALSE(work->hasResult());
    manager().sweep();
    EXPECT_EQ(manager().queueCount(), 0u);
}

// --------------------------------------------------------------- dealing --

TEST_F(Casts, WorksAreDealtCyclicallyOverFiveWorkersOrFourWhileDrawing)
{
    addGround(world);
    std::vector<RayCastHandle> handles(10);
    for (bool drawing : {false, true}) {
        for (auto& h : handles) requestRay(&h, 0, {0, 5, 0}, {0, -5, 0});
        if (drawing) Hw::beginDrawPhase();
        manager().update();
        if (drawing) Hw::endDrawPhase();
        if (!drawing) {
            for (uint32_t w = 0; w < 5; ++w) {
                ASSERT_EQ(manager().runCount(w), 2u);
                EXPECT_EQ(manager().runEntry(w, 0), handles[w].work);
                EXPECT_EQ(manager().runEntry(w, 1), handles[w + 5].work);
            }
        } else {
            const uint32_t expected[5] = {3, 3, 2, 2, 0};
            for (uint32_t w = 0; w < 5; ++w) EXPECT_EQ(manager().runCount(w), expected[w]);
        }
        for (auto& h : handles) EXPECT_TRUE(h.work->isUpdated());
        manager().sweep();
    }
    const uint64_t runs = manager().parallelRuns();
    manager().update();
    EXPECT_EQ(manager().parallelRuns(), runs);  // nothing requested: no run
    for (auto& h : handles) manager().releaseHandle(&h);
}

// -------------------------------------------------------------- builders --

TEST_F(Casts, BoxBuilderStandsTheBoxOnItsBase)
{
    RayCastClosestPointsWork work;
    ASSERT_TRUE(work.setupBox(-1, {0, 0, 0}, {0, 0, 0}, {2, 1, 4}, 0, "box"));
    ASSERT_NE(work.pendingObject, nullptr);
    EXPECT_EQ(work.pendingObject->getShape()->getKind(), phys::ShapeKind::kBox);
    const phys::Vec3 at = phys::getObjectTransform(*work.pendingObject).position;
    EXPECT_NEAR(at.z, 2.0f, 1e-6f);
    EXPECT_NEAR(at.x, 0.0f, 1e-6f);
    // Its faces lie at the half extents (1, 0.5, 2) plus the convex radius:
    // a ball of radius 0.1 whose surface is 0.005 beyond a face is within
    // the world's tolerance (0.01), one 0.02 beyond it is not.
    const float face = phys::Shape::kConvexRadius + 0.1f;
    ASSERT_FLOAT_EQ(RayCastWork::getWorldTolerance(), HavokWorld::kCollisionTolerance);
    struct Probe {
        phys::Vec3 at;
        bool found;
    };
    const Probe probes[] = {{{1 + face + 0.005f, 0, 2}, true},    {{1 + face + 0.02f, 0, 2}, false},
                            {{0, 0.5f + face + 0.005f, 2}, true}, {{0, 0.5f + face + 0.02f, 2}, false},
                            {{0, 0, 4 + face + 0.005f}, true},    {{0, 0, 4 + face + 0.02f}, false}};
    for (const Probe& p : probes) {
        phys::RigidBody* probe = addFixed(world, phys::Shape::createSphere(0.1f), p.at);
        phys::CdPointCollector points;
        EXPECT_EQ(RayCastClosestPointsWork::castImmediateBox(&points, {0, 0, 0}, {0, 0, 0}, {2, 1, 4}, 0, "box"),
                  p.found)
            << p.at.x << " " << p.at.y << " " << p.at.z;
        world->removeEntity(probe);
    }
}

TEST_F(Casts, CapsuleWithEqualEndsIsASphereAndRotatedBoxesTurn)
{
    RayCastClosestPointsWork work;
    ASSERT_TRUE(work.setupCapsule(-1, {1, 2, 3}, {1, 2, 3}, 0.5f, 0, "capsule"));
    EXPECT_EQ(work.pendingObject->getShape()->getKind(), phys::ShapeKind::kSphere);
    EXPECT_NEAR(phys::getObjectTransform(*work.pendingObject).position.y, 2.0f, 1e-6f);
    ASSERT_TRUE(work.setupCapsule(-1, {1, 2, 3}, {1, 4, 3}, 0.5f, 0, "capsule"));
    EXPECT_EQ(work.pendingObject->getShape()->getKind(), phys::ShapeKind::kCapsule);
    EXPECT_NEAR(phys::getObjectTransform(*work.pendingObject).position.y, 3.0f, 1e-6f);
    // A turned box stands along its own z axis as the engine's Euler matrix
    // (row vectors, Rx * Ry * Rz) turns it.
    const V3 angles{0.3f, 0.5f, 0.7f};
    ASSERT_TRUE(work.setupBox(-1, {1, 0, 0}, angles, {1, 1, 4}, 0, "box"));
    Hw::cMatrix m;
    MatrixFromEuler(&m, angles, 5);
    const phys::Vec3 at = phys::getObjectTransform(*work.pendingObject).position;
    EXPECT_NEAR(at.x, 1.0f + 2.0f * m.m[2][0], 1e-5f);
    EXPECT_NEAR(at.y, 2.0f * m.m[2][1], 1e-5f);
    EXPECT_NEAR(at.z, 2.0f * m.m[2][2], 1e-5f);
}

TEST_F(Casts, SphereSweptOntoAPlaneAndFromInsideABox)
{
    phys::RigidBody* plane = addPlane(world, 3.0f);
    phys::CdPointCollector hits;
    V3 centre{};
    ASSERT_TRUE(RayCastLinearWork::castImmediate(&hits, &centre, {0, 5, 0}, 1.0f, {0, -3, 0}, 0, "sweep"));
    EXPECT_EQ(hits.getHit(0).objectB, plane);
    EXPECT_NEAR(hits.getHit(0).distance, 1.0f / 3.0f, 1e-3f);
    EXPECT_NEAR(centre.y, 4.0f, 1e-3f);

    // Queued: the same through a handle.
    RayCastHandle h;
    manager().requestLinearCast(&h, 0, {0, 5, 0}, 1.0f, {0, -3, 0}, 0, "sweep");
    frame();
    ASSERT_TRUE(RayCastHandle::getLinearCastResult(&h, &hits, &centre));
    EXPECT_NEAR(centre.y, 4.0f, 1e-3f);
    EXPECT_EQ(plane->getReferenceCount(), 1 + int(hits.getHitCount()));  // one per triangle hit
    manager().releaseHandle(&h);
    manager().sweep();
    EXPECT_EQ(plane->getReferenceCount(), 1);

    addFixed(world, phys::Shape::createBox({2, 2, 2}), {10, 0, 0});
    ASSERT_TRUE(RayCastLinearWork::castImmediate(&hits, &centre, {10, 0, 0}, 0.5f, {0, 10, 0}, 0, "inside"));
    EXPECT_EQ(hits.getHit(0).distance, 0.0f);
    EXPECT_NEAR(centre.y, 0.01f, 1e-6f);  // fraction 0 reads 0.001
}

TEST_F(Casts, BadRadiiAndSizesAllocateNothing)
{
    addGround(world);
    const std::size_t used = manager().heap().getUsedSize();
    RayCastHandle h;
    for (float r : {0.0f, -1.0f, NAN, INFINITY}) {
        manager().requestLinearCast(&h, 0, {0, 5, 0}, r, {0, -3, 0}, 0, "bad");
        LinearCastRequest lr;
        lr.handle = &h;
        lr.from = {{0, 5, 0}, 0};
        lr.radius = r;
        manager().requestLinearCastFromRequest(lr);
        manager().requestClosestPointsCapsule(&h, 0, {0, 0, 0}, {0, 1, 0}, r, 0, "bad");
        manager().requestClosestPointsBox(&h, 0, {}, {}, {1, r, 1}, 0, "bad");
        manager().requestLinearCastBox(&h, 0, {}, {}, {r, 1, 1}, {0, 1, 0}, 0, "bad");
        EXPECT_FALSE(RayCastLinearWork::castImmediate(nullptr, nullptr, {0, 5, 0}, r, {0, -3, 0}, 0, "bad"));
        EXPECT_FALSE(RayCastClosestPointsWork::castImmediateSphere(nullptr, {0, 0.5f, 0}, r, 0, "bad"));
        EXPECT_FALSE(RayCastPenetrationWork::castImmediate(nullptr, {}, {}, {1, 1, r}, 0, "bad"));
    }
    EXPECT_EQ(h.work, nullptr);
    EXPECT_EQ(manager().queueCount(), 0u);
    EXPECT_EQ(manager().heap().getUsedSize(), used);
}

TEST_F(Casts, AShapeWorkRequestedEveryFrameReusesItsQueryObjects)
{
    addGround(world);
    RayCastHandle h;
    std::vector<phys::Phantom*> seen;
    struct Deaths : phys::WorldObjectListener {
        std::string log;
        void objectDeleted(phys::WorldObject&) override { log += 'd'; }
    } deaths;
    for (int f = 0; f < 5; ++f) {
        manager().requestClosestPointsCapsule(&h, 0, {0, 0.2f, 0}, {0, 1, 0}, 0.3f, 0, "capsule");
        auto* work = static_cast<RayCastClosestPointsWork*>(h.work);
        ASSERT_NE(work->pendingObject, nullptr);
        EXPECT_EQ(work->pendingObject->getReferenceCount(), 1);
        if (std::find(seen.begin(), seen.end(), work->pendingObject) == seen.end()) {
            seen.push_back(work->pendingObject);
            work->pendingObject->addListener(&deaths);
        }
        EXPECT_EQ(std::string(work->pendingObject->getName()), "setClosestPoints");
        const UD* record = RigidBodyUtil::getUserData(work->pendingObject);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->getField(UD::kPhantom), 1u);
        EXPECT_TRUE(record->getField(UD::kFlags) & UD::kFlagPhantom);
        frame();
        EXPECT_EQ(work->pendingObject, nullptr);
        ASSERT_NE(work->lastObject, nullptr);
        phys::CdPointCollector points;
        EXPECT_TRUE(RayCastHandle::getClosestPoints(&h, &points));
    }
    // The pending, the last and the spare object take turns.
    EXPECT_LE(seen.size(), 3u);
    EXPECT_EQ(deaths.log.size(), 0u);
    manager().releaseHandle(&h);
    manager().sweep();
    EXPECT_GE(deaths.log.size(), 2u);
}

TEST_F(Casts, PenetrationAndClosestPointsOfABody)
{
    phys::RigidBody* ground = addGround(world);
    phys::BodyPairCollector pair;
    EXPECT_TRUE(RayCastPenetrationWork::castImmediate(&pair, {0, -0.5f, 0}, {}, {1, 1, 1}, 0, "pen"));
    EXPECT_EQ(pair.pair.objectB, ground);
    EXPECT_FALSE(RayCastPenetrationWork::castImmediate(&pair, {0, 1, 0}, {}, {1, 1, 1}, 0, "pen"));

    Ref<phys::RigidBody> ball(makeBody(0, 1.0f, {0, 0.55f, 0}));
    phys::CdPointCollector points;
    EXPECT_TRUE(RayCastClosestPointsWork::castImmediateBody(&points, ball.get(), 0.1f, "body"));
    EXPECT_EQ(points.getHit(0).objectB, ground);
    EXPECT_FALSE(RayCastClosestPointsWork::castImmediateBody(&points, nullptr, 0.1f, "body"));
    EXPECT_EQ(ball->getShape()->getReferenceCount(), 1);  // the query object let its reference go
}

// ------------------------------------------------------------- immediate --

TEST_F(Casts, ImmediateMultiHitReturnsEveryHitSortedWithoutReferences)
{
    auto row = addRow(world, 20);
    phys::RayHitCollector hits;
    ASSERT_TRUE(RayCastMultiHitWork::castImmediate(&hits, {0, 0, 0}, {30, 0, 0}, 0, "row"));
    ASSERT_EQ(hits.getHitCount(), 20u);
    for (uint32_t i = 0; i < 20; ++i) EXPECT_EQ(hits.getHit(i).object, row[i]);
    for (auto* b : row) EXPECT_EQ(b->getReferenceCount(), 1);

    // Single hits: the body is cleared; a miss leaves position and normal.
    V3 pos{4, 4, 4}, normal{4, 4, 4};
    phys::RigidBody* body = row[3];
    EXPECT_FALSE(RayCastSingleHitWork::castImmediate(&pos, &normal, &body, nullptr, {0, 5, 0}, {30, 5, 0}, 0, "miss"));
    EXPECT_EQ(body, nullptr);
    EXPECT_EQ(pos.x, 4.0f);
    EXPECT_EQ(normal.x, 4.0f);
    ASSERT_TRUE(RayCastSingleHitWork::castImmediateBodyOnly(&pos, &normal, &body, {0, 0, 0}, {30, 0, 0}, 0, "hit"));
    EXPECT_EQ(body, row[0]);
    EXPECT_NEAR(pos.x, 1.0f - 0.25f, 1e-4f);
    EXPECT_NEAR(normal.x, -1.0f, 1e-4f);
    EXPECT_EQ(row[0]->getReferenceCount(), 1);

    // An immediate hit on a releasing owner is still reported.
    ReleasingOwners owners;
    Entity* owner = owners.entities.spawn();
    attachRecord(row[0]);
    RigidBodyUtil::setOwnerBehavior(row[0], owner);
    ReleasingOwners::releasing().push_back(owner);
    ImmediateRayRequest r;
    r.from = {{0, 0, 0}, 0};
    r.to = {{30, 0, 0}, 0};
    phys::Phantom* phantom = reinterpret_cast<phys::Phantom*>(1);
    ASSERT_TRUE(RayCastSingleHitWork::castImmediateFromRequest(&pos, &normal, &body, &phantom, r));
    EXPECT_EQ(body, row[0]);
    EXPECT_EQ(phantom, nullptr);
}

// ------------------------------------------------------------ concurrency --

// The main thread, four job workers and a task thread request at once; the
// update then runs everything on the five workers.
TEST_F(Casts, RequestsFromWorkersAndATaskThreadAtOnce)
{
    addRow(world, 5);
    addGround(world);
    ASSERT_TRUE(Hw::ThreadEnvironment::initialize(16));
    ASSERT_TRUE(Hw::JobManager::initialize(&Hw::mainJobs, 5, nullptr, &Hw::cHeapGlobal::GetInstance(), nullptr,
                                           nullptr, nullptr, nullptr));
    constexpr int kPerThread = 20;
    static RayCastHandle handles[6][kPerThread];
    struct Job {
        static void run(uint32_t, uintptr_t)
        {
            const int w = Hw::mainJobs.currentWorkerIndex();
            for (int i = 0; i < kPerThread; ++i) requestFrom(&handles[w][i], i);
        }
        static void requestFrom(RayCastHandle* h, int i)
        {
            CastRequest r;
            r.init(h, i % 3, {0, 0, float(i) * 0.01f}, {10, 0, float(i) * 0.01f}, 0, 0, 0, 0, "mt", 0, i % 2);
            RayCastManager::instance().requestCast(r);
            if (i % 5 == 0)
                RayCastManager::instance().requestLinearCast(h + 1, 0, {0, 3, 0}, 0.5f, {0, -5, 0}, 0, "mt");
        }
    };
    for (int f = 0; f < 20; ++f) {
        std::thread task([] {
            for (int i = 0; i < kPerThread; ++i) Job::requestFrom(&handles[5][i], i);
        });
        Hw::mainJobs.setJob(&Job::run, 0, -1);
        Hw::mainJobs.runParallel(5);
        task.join();
        frame();
    }
    int results = 0;
    for (auto& list : handles)
        for (auto& h : list) {
            if (h.work && h.work->hasResult()) ++results;
            manager().releaseHandle(&h);
        }
    EXPECT_GT(results, 0);
    manager().sweep();
    Hw::mainJobs.terminate();
    Hw::ThreadEnvironment::terminate();
}

}  // namespace
