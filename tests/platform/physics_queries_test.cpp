// The kit's world queries: every hit of a ray, closest points within a
// tolerance, convex sweeps with all their hits, penetrations, and the
// collectors they fill.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/physics/PhysicsQueries.h"

namespace {

using phys::Vec3;

struct WorldScope {
    phys::World* world = phys::World::create();
    ~WorldScope() { phys::World::destroy(world); }
};

// A fixed body in the world, which holds the only reference.
phys::RigidBody* addFixed(phys::World* world, phys::Shape* shape, Vec3 position, uint32_t filterInfo = 0)
{
    phys::RigidBodyInfo info;
    info.shape = shape;
    info.mass = 0.0f;
    info.position = position;
    info.filterInfo = filterInfo;
    phys::RigidBody* body = phys::RigidBody::create(info);
    shape->removeReference();
    EXPECT_TRUE(world->addEntity(body));
    body->removeReference();
    return body;
}

// A two-triangle square at height y, 40 wide.
phys::RigidBody* addPlane(phys::World* world, float y)
{
    const Vec3 v[4] = {{-20, y, -20}, {20, y, -20}, {20, y, 20}, {-20, y, 20}};
    const uint32_t idx[6] = {0, 2, 1, 0, 3, 2};
    phys::MeshPart part{v, 4, idx, 2, nullptr};
    return addFixed(world, phys::Shape::createMesh(&part, 1), {});
}

// A query object released at the end of its scope.
struct Query {
    phys::Phantom* object;
    Query(phys::Shape* shape, Vec3 at) : object(phys::createQueryObject(shape, {at, {}}, 0, "query"))
    {
        shape->removeReference();
    }
    ~Query() { object->removeReference(); }
};

TEST(InplaceArray, EightInPlaceThenGrowsAndCopies)
{
    phys::InplaceArray<int, 8> a;
    for (int i = 0; i < 8; ++i) a.push(i);
    EXPECT_TRUE(a.isInPlace());
    a.push(8);
    EXPECT_FALSE(a.isInPlace());
    ASSERT_EQ(a.size(), 9u);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(a[i], i);
    phys::InplaceArray<int, 8> b;
    b = a;
    EXPECT_EQ(b.size(), 9u);
    EXPECT_EQ(b[8], 8);
    a.removeAtSwap(0);
    EXPECT_EQ(a[0], 8);
    EXPECT_EQ(a.size(), 8u);
    a.release();
    EXPECT_TRUE(a.isInPlace());
    EXPECT_EQ(a.size(), 0u);
}

TEST(PhysicsQueries, RayCollectsEveryHitOfARowSortedWithObjects)
{
    WorldScope w;
    std::vector<phys::RigidBody*> boxes;
    for (int i = 19; i >= 0; --i) boxes.push_back(addFixed(w.world, phys::Shape::createBox({0.2f, 0.2f, 0.2f}), {float(i), 0, 0}));
    phys::RayHitCollector hits;
    phys::castRay(*w.world, {{-5, 0, 0}, {25, 0, 0}}, hits);
    ASSERT_EQ(hits.getHitCount(), 20u);
    EXPECT_FALSE(hits.isInPlace());
    for (uint32_t i = 0; i < 20; ++i) {
        EXPECT_EQ(hits.getHit(i).object, boxes[19 - i]);
        if (i) {
            EXPECT_LT(hits.getHit(i - 1).fraction, hits.getHit(i).fraction);
        }
        EXPECT_NEAR(hits.getHit(i).normal.x, -1.0f, 1e-4f);
    }
    hits.reset();
    EXPECT_EQ(hits.getHitCount(), 0u);
    EXPECT_EQ(hits.getEarlyOut(), 1.0f);
}

// Rays against shapes whose surfaces are known in closed form.
TEST(PhysicsQueries, RaysAgreeWithAnalyticSphereAndBox)
{
    WorldScope w;
    addFixed(w.world, phys::Shape::createSphere(2.0f), {10, 0, 0});
    addFixed(w.world, phys::Shape::createBox({1, 1, 1}), {-10, 0, 0});
    struct Case {
        Vec3 from, to;
        float fraction;
        Vec3 normal;
    };
    const float s = 1.0f / std::sqrt(2.0f);
    const float boxFace = 1.0f + phys::Shape::kConvexRadius;
    const Case cases[] = {
        {{0, 0, 0}, {20, 0, 0}, 8.0f / 20.0f, {-1, 0, 0}},
        // Off-centre: meets the sphere where x = 10 - sqrt(4 - 1).
        {{0, 1, 0}, {20, 1, 0}, (10.0f - std::sqrt(3.0f)) / 20.0f, {-std::sqrt(3.0f) / 2, 0.5f, 0}},
        {{10 + 5 * s, 5 * s, 0}, {10, 0, 0}, 3.0f / 5.0f, {s, s, 0}},
        {{0, 0, 0}, {-20, 0, 0}, (10.0f - boxFace) / 20.0f, {1, 0, 0}},
        {{-10, 10, 0}, {-10, -10, 0}, (10.0f - boxFace) / 20.0f, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        phys::RayHit hit;
        ASSERT_TRUE(w.world->castRay({c.from, c.to}, &hit));
        EXPECT_NEAR(hit.fraction, c.fraction, 1e-4f);
        EXPECT_NEAR(hit.normal.x, c.normal.x, 1e-4f);
        EXPECT_NEAR(hit.normal.y, c.normal.y, 1e-4f);
        EXPECT_NEAR(hit.normal.z, c.normal.z, 1e-4f);
    }
}

TEST(PhysicsQueries, ClosestPointsWithinToleranceWithNormalsTowardsTheQuery)
{
    WorldScope w;
    phys::RigidBody* ball = addFixed(w.world, phys::Shape::createSphere(1.0f), {0, 0, 0});
    for (float side : {1.0f, -1.0f}) {
        Query q(phys::Shape::createSphere(0.5f), {0, side * 1.7f, 0});  // 0.2 apart
        phys::CdPointCollector points;
        phys::getClosestPoints(*w.world, *q.object, 0.1f, points);
        EXPECT_EQ(points.getHitCount(), 0u);
        phys::getClosestPoints(*w.world, *q.object, 0.3f, points);
        ASSERT_EQ(points.getHitCount(), 1u);
        const phys::CdPoint& p = points.getHit(0);
        EXPECT_EQ(p.objectA, q.object);
        EXPECT_EQ(p.objectB, ball);
        EXPECT_NEAR(p.distance, 0.2f, 1e-3f);
        EXPECT_NEAR(p.normal.y, side, 1e-4f);
        EXPECT_NEAR(p.position.y, side * 1.0f, 1e-3f);
    }
    phys::CdPointCollector none;
    Query q(phys::Shape::createSphere(0.5f), {0, 3, 0});
    phys::getClosestPoints(*w.world, *q.object, -1.0f, none);
    phys::getClosestPoints(*w.world, *q.object, NAN, none);
    EXPECT_EQ(none.getHitCount(), 0u);
}

TEST(PhysicsQueries, SphereSweptOntoAPlaneHitsAtAThird)
{
    WorldScope w;
    phys::RigidBody* plane = addPlane(w.world, 3.0f);
    Query q(phys::Shape::createSphere(1.0f), {0, 5, 0});
    phys::CdPointCollector hits;
    phys::linearCast(*w.world, *q.object, {{0, 2, 0}}, hits, nullptr);
    ASSERT_GE(hits.getHitCount(), 1u);
    EXPECT_EQ(hits.getHit(0).objectB, plane);
    EXPECT_NEAR(hits.getHit(0).distance, 1.0f / 3.0f, 1e-3f);
    EXPECT_NEAR(hits.getHit(0).normal.y, 1.0f, 1e-3f);
    // The query object stays where it was.
    EXPECT_NEAR(phys::getObjectTransform(*q.object).position.y, 5.0f, 1e-6f);
}

TEST(PhysicsQueries, SweepCollectsEveryObjectAlongThePath)
{
    WorldScope w;
    for (int i = 1; i <= 10; ++i) addFixed(w.world, phys::Shape::createBox({0.2f, 0.2f, 0.2f}), {float(i) * 2, 0, 0});
    Query q(phys::Shape::createSphere(0.5f), {0, 0, 0});
    phys::CdPointCollector hits;
    phys::linearCast(*w.world, *q.object, {{25, 0, 0}}, hits, nullptr);
    ASSERT_EQ(hits.getHitCount(), 10u);
    for (uint32_t i = 1; i < 10; ++i) EXPECT_LT(hits.getHit(i - 1).distance, hits.getHit(i).distance);
}

TEST(PhysicsQueries, SweepStartingInsideABoxReportsFractionZero)
{
    WorldScope w;
    phys::RigidBody* box = addFixed(w.world, phys::Shape::createBox({2, 2, 2}), {0, 0, 0});
    Query q(phys::Shape::createSphere(0.5f), {0, 0, 0});
    phys::CdPointCollector hits, start;
    phys::linearCast(*w.world, *q.object, {{0, 10, 0}}, hits, &start);
    ASSERT_EQ(hits.getHitCount(), 1u);
    EXPECT_EQ(hits.getHit(0).objectB, box);
    EXPECT_EQ(hits.getHit(0).distance, 0.0f);
    ASSERT_GE(start.getHitCount(), 1u);
    EXPECT_LT(start.getHit(0).distance, 0.0f);
}

TEST(PhysicsQueries, PenetrationFindsTheFirstOverlapOnly)
{
    WorldScope w;
    phys::RigidBody* ball = addFixed(w.world, phys::Shape::createSphere(1.0f), {0, 0, 0});
    {
        Query touching(phys::Shape::createSphere(0.5f), {0, 1.5f + 0.001f, 0});
        phys::BodyPairCollector pair;
        phys::getPenetrations(*w.world, *touching.object, pair);
        EXPECT_FALSE(pair.earlyOut);
    }
    Query inside(phys::Shape::createSphere(0.5f), {0, 1.2f, 0});
    phys::BodyPairCollector pair;
    phys::getPenetrations(*w.world, *inside.object, pair);
    ASSERT_TRUE(pair.earlyOut);
    EXPECT_EQ(pair.pair.objectA, inside.object);
    EXPECT_EQ(pair.pair.objectB, ball);
    pair.reset();
    EXPECT_FALSE(pair.earlyOut);
    EXPECT_EQ(pair.pair.objectB, nullptr);
}

// The pair filter sees the query object as A and may refuse the pair.
TEST(PhysicsQueries, FilterDecidesQueryPairs)
{
    struct OddRefused : phys::CollisionFilter {
        bool isCollisionEnabled(const phys::WorldObject& a, const phys::WorldObject& b) const override
        {
            EXPECT_TRUE(a.isPhantom());
            return (b.getFilterInfo() & 1) == 0;
        }
        bool isRayEnabled(const phys::RayInput&, const phys::WorldObject&) const override { return true; }
    };
    WorldScope w;
    w.world->setCollisionFilter(std::make_unique<OddRefused>());
    addFixed(w.world, phys::Shape::createSphere(1.0f), {0, 0, 0}, 1);
    phys::RigidBody* kept = addFixed(w.world, phys::Shape::createSphere(1.0f), {0, 0, 5}, 2);
    Query q(phys::Shape::createBox({1, 1, 6}), {0, 0, 2.5f});
    phys::CdPointCollector points;
    phys::getClosestPoints(*w.world, *q.object, 0.1f, points);
    ASSERT_GE(points.getHitCount(), 1u);
    for (uint32_t i = 0; i < points.getHitCount(); ++i) EXPECT_EQ(points.getHit(i).objectB, kept);
}

}  // namespace
