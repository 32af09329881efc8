// The actors' immediate probes on real physics scenes: straight, multi-hit
// and swept casts, bodies the probes see through, thickness measurements
// (height differences, short limits, walks that would not end), the debug
// hooks, and the screen test of a model part.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "behavior/BehaviorUtility.h"
#include "behavior/LockonPartsList.h"
#include "behavior_physics_support.h"
#include "hw/device/DebugDraw.h"
#include "model/Obj.h"
#include "lib/qtxtools/MeshBlock.h"

using namespace phystest;

namespace {

phys::RigidBody* addFixed(phys::World* world, phys::Shape* shape, phys::Vec3 position, const char* name = nullptr)
{
    phys::RigidBodyInfo info;
    info.shape = shape;
    info.mass = 0.0f;
    info.position = position;
    phys::RigidBody* body = phys::RigidBody::create(info);
    shape->removeReference();
    if (name != nullptr) body->setName(name);
    EXPECT_TRUE(world->addEntity(body));
    body->removeReference();
    return body;
}

// A closed box x in [0, depth], y in [0, 4], z in [-2, 2]: each face a grid
// of n x n quads (n = 29: 10,092 triangles).
phys::Shape* makeMeshBlock(float depth, int n)
{
    std::vector<phys::Vec3> v;
    std::vector<uint32_t> idx;
    const float lo[3] = {0.0f, 0.0f, -2.0f}, hi[3] = {depth, 4.0f, 2.0f};
    qtxtools::appendMeshBlock(v, idx, lo, hi, n);
    phys::MeshPart part{v.data(), uint32_t(v.size()), idx.data(), uint32_t(idx.size() / 3), nullptr};
    return phys::Shape::createMesh(&part, 1);
}

// A wall of the given thickness along x whose near face is x = x0, 4 high
// and 4 wide, standing on y = 0 (a mesh: its faces lie exactly there, with
// no convex margin).
phys::RigidBody* addWall(phys::World* world, float thickness, float x0 = 0.0f, const char* name = nullptr)
{
    return addFixed(world, makeMeshBlock(thickness, 2), {x0, 0.0f, 0.0f}, name);
}

using behaviortest::p4;

Hw::cVec4 dir4(float x, float y, float z)
{
    const float l = std::sqrt(x * x + y * y + z * z);
    Hw::cVec4 d = point4(x / l, y / l, z / l);
    d.w = 0.0f;
    return d;
}

class Probes : public behaviortest::PhysicsScene {
protected:
    BehaviorUtility::ThicknessRequest thickness(const Hw::cVec4& start, const Hw::cVec4& dir, float maxLength,
                                                phys::RigidBody* body)
    {
        BehaviorUtility::ThicknessRequest r;
        r.start = start;
        r.dir = dir;
        r.maxLength = maxLength;
        r.body = body;
        r.layer = 26;
        return r;
    }

    ListenerScope listeners;
};

TEST_F(Probes, StraightCastFindsTheNearestBodyAndItsFlagValue)
{
    phys::RigidBody* near = addFixed(world, phys::Shape::createBox({0.5f, 0.5f, 0.5f}), {3, 0, 0});
    addFixed(world, phys::Shape::createBox({0.5f, 0.5f, 0.5f}), {6, 0, 0});
    ASSERT_NE(attachRecord(near), nullptr);
    RigidBodyUtil::setFlagValueUnlocked(near, 0x1234);

    BehaviorUtility::CastRequest request;
    request.from = p4(0, 0, 0);
    request.to = p4(10, 0, 0);
    BehaviorUtility::CastResult result;
    ASSERT_EQ(BehaviorUtility::checkRay(&result, &request), 1u);
    EXPECT_EQ(result.body, near);
    EXPECT_EQ(result.bodyFlags, 0x1234u);
    EXPECT_NEAR(result.hitPosition.x, 2.5f, 0.06f);  // the box's convex margin
    EXPECT_NEAR(result.hitNormal.x, -1.0f, 1e-3f);
    EXPECT_EQ(result.drawTo.x, 10.0f);

    // Missing: 0, the hit point stays zero.
    request.to = p4(0, 0, 10);
    BehaviorUtility::CastResult miss;
    EXPECT_EQ(BehaviorUtility::checkRay(&miss, &request), 0u);
    EXPECT_EQ(miss.hitPosition.x, 0.0f);
    EXPECT_EQ(miss.body, nullptr);
}

TEST_F(Probes, ABodyFlaggedWithBit30IsNoHit)
{
    phys::RigidBody* ghost = addFixed(world, phys::Shape::createBox({0.5f, 0.5f, 0.5f}), {3, 0, 0});
    ASSERT_NE(attachRecord(ghost), nullptr);
    RigidBodyUtil::setFlagValueUnlocked(ghost, BehaviorUtility::kFlagIgnoredByProbes | 0x1);
    BehaviorUtility::CastRequest request;
    request.from = p4(0, 0, 0);
    request.to = p4(10, 0, 0);
    BehaviorUtility::CastResult result;
    EXPECT_EQ(BehaviorUtility::checkRay(&result, &request), 0u);
    EXPECT_EQ(result.body, nullptr);
    EXPECT_EQ(BehaviorUtility::checkRayAny(&request), 0u);
    // The same body without the bit is a hit.
    RigidBodyUtil::setFlagValueUnlocked(ghost, 0x1);
    EXPECT_EQ(BehaviorUtility::checkRayAny(&request), 1u);
}

TEST_F(Probes, MultiHitSweptAndThroughCasts)
{
    for (int i = 1; i <= 3; ++i) addFixed(world, phys::Shape::createBox({0.2f, 0.2f, 0.2f}), {float(2 * i), 0, 0});
    BehaviorUtility::CastRequest request;
    request.from = p4(0, 0, 0);
    request.to = p4(10, 0, 0);
    request.allHits = 1;
    BehaviorUtility::CastResult all;
    ASSERT_EQ(BehaviorUtility::checkRay(&all, &request), 1u);
    EXPECT_EQ(all.hitCollector.getHitCount(), 3u);

    // A sphere swept past the row's side touches it; a ray there does not.
    request.allHits = 0;
    request.sphere = 1;
    request.radius = 0.5f;
    request.from = p4(0, 0.6f, 0);
    request.to = p4(10, 0.6f, 0);
    BehaviorUtility::CastResult swept;
    EXPECT_EQ(BehaviorUtility::checkRay(&swept, &request), 1u);
    EXPECT_GT(swept.hitPosition.x, 1.2f);
    EXPECT_LT(swept.hitPosition.x, 1.8f);
    request.sphere = 0;
    EXPECT_EQ(BehaviorUtility::checkRayAny(&request), 0u);

    const Hw::cVec4 centre = p4(4, 0, 0), dir = dir4(0, 1, 0);
    EXPECT_EQ(BehaviorUtility::checkRayThrough(&centre, &dir, 1.0f, 26, 0), 1u);
    const Hw::cVec4 aside = p4(5, 0, 0);
    EXPECT_EQ(BehaviorUtility::checkRayThrough(&aside, &dir, 1.0f, 26, 0), 0u);
}

TEST_F(Probes, ClosestPointsOfASphere)
{
    addFixed(world, phys::Shape::createBox({0.5f, 0.5f, 0.5f}), {0, 0, 0});
    BehaviorUtility::SphereRequest sphere;
    sphere.centre = p4(0, 0.9f, 0);
    sphere.radius = 0.5f;
    phys::CdPointCollector points;
    EXPECT_TRUE(BehaviorUtility::checkClosestPoints(&points, &sphere));
    sphere.centre = p4(0, 3.0f, 0);
    points.reset();
    EXPECT_FALSE(BehaviorUtility::checkClosestPoints(&points, &sphere));
}

TEST_F(Probes, AWallMeasuresItsHorizontalThicknessWhateverTheSlope)
{
    phys::RigidBody* wall = addWall(world, 1.5f);
    struct Case {
        float dy;  // vertical part of the direction per unit of x
    };
    for (const Case c : {Case{0.0f}, Case{-0.3f}, Case{0.5f}, Case{-0.8f}}) {
        const auto r = thickness(p4(0, 2.0f, 0), dir4(1, c.dy, 0), 5.0f, wall);
        float out = -1.0f;
        ASSERT_EQ(BehaviorUtility::measureThickness(&out, &r), 1u) << c.dy;
        EXPECT_NEAR(out, 1.5f, 1e-3f) << c.dy;
    }
}

TEST_F(Probes, ThicknessFindsTheSameObstacleByName)
{
    addWall(world, 1.5f, 0.0f, "wall_a");
    phys::RigidBody* twin = addFixed(world, phys::Shape::createBox({0.1f, 0.1f, 0.1f}), {0, 20, 0}, "wall_a");
    float out = -1.0f;
    const auto r = thickness(p4(0, 2.0f, 0), dir4(1, 0, 0), 5.0f, twin);
    ASSERT_EQ(BehaviorUtility::measureThickness(&out, &r), 1u);
    EXPECT_NEAR(out, 1.5f, 1e-3f);
}

TEST_F(Probes, ThicknessFailuresLeaveTheOutputAlone)
{
    phys::RigidBody* wall = addWall(world, 1.5f);
    float out = 42.0f;
    // Longer than allowed.
    auto r = thickness(p4(0, 2.0f, 0), dir4(1, 0, 0), 1.0f, wall);
    EXPECT_EQ(BehaviorUtility::measureThickness(&out, &r), 0u);
    EXPECT_EQ(out, 42.0f);
    // Nothing ahead.
    r = thickness(p4(0, 2.0f, 10.0f), dir4(1, 0, 0), 5.0f, wall);
    EXPECT_EQ(BehaviorUtility::measureThickness(&out, &r), 0u);
    EXPECT_EQ(out, 42.0f);
}

TEST_F(Probes, WalksThatMakeNoProgressEnd)
{
    // Straight up under a stack of slabs: every forward hit leaves the
    // horizontal distance at 0, so the remaining length never shrinks.
    for (int i = 1; i <= 80; ++i) addFixed(world, phys::Shape::createBox({1.0f, 0.05f, 1.0f}), {0, float(i), 0});
    float out = 42.0f;
    auto r = thickness(p4(0, 0, 0), dir4(0, 1, 0), 200.0f, nullptr);
    EXPECT_EQ(BehaviorUtility::measureThickness(&out, &r), 0u);
    EXPECT_EQ(out, 42.0f);
    // Two-sided mesh faces: a walk from a face that is not the obstacle's
    // meets faces at its own start.
    addFixed(world, makeMeshBlock(1.5f, 4), {0, 0, 20});
    addFixed(world, makeMeshBlock(0.5f, 4), {2.0f, 0, 20});
    r = thickness(p4(0.0f, 2.0f, 20), dir4(1, 0, 0), 50.0f, nullptr);
    EXPECT_EQ(BehaviorUtility::measureThickness(&out, &r), 0u);
    EXPECT_EQ(out, 42.0f);
}

TEST_F(Probes, AMeshBlockOfTenThousandTriangles)
{
    phys::Shape* mesh = makeMeshBlock(1.5f, 29);
    phys::RigidBody* block = addFixed(world, mesh, {0, 0, 0});
    BehaviorUtility::CastRequest request;
    request.from = p4(-1, 2, 0);
    request.to = p4(3, 2, 0);
    request.allHits = 1;
    BehaviorUtility::CastResult all;
    ASSERT_EQ(BehaviorUtility::checkRay(&all, &request), 1u);
    EXPECT_GE(all.hitCollector.getHitCount(), 2u);
    float out = -1.0f;
    const auto r = thickness(p4(0, 2.0f, 0.3f), dir4(1, -0.2f, 0), 5.0f, block);
    ASSERT_EQ(BehaviorUtility::measureThickness(&out, &r), 1u);
    EXPECT_NEAR(out, 1.5f, 1e-3f);
}

TEST_F(Probes, DebugHooksDrawOnlyForTheActiveGroup)
{
    static int calls;
    calls = 0;
    Hw::setDebugDrawHook([](const char*) { ++calls; });
    BehaviorUtility::CastRequest request;
    BehaviorUtility::CastResult result;
    // The display's active group is 0 in this program: group 26 draws nothing.
    BehaviorUtility::drawCastRequest(&request, BehaviorUtility::kDebugColour, BehaviorUtility::kDebugGroup, "x");
    BehaviorUtility::drawCastResult(&result, BehaviorUtility::kDebugColour, BehaviorUtility::kDebugGroup);
    const int asked = calls;  // the group query itself
    BehaviorUtility::drawCastRequest(&request, BehaviorUtility::kDebugColour, 0, "x");
    EXPECT_GT(calls, asked + 1);
    Hw::setDebugDrawHook(nullptr);
}

// The game camera stands in as a projector: x and z map to pixels, y is
// the view distance.
void testProjector(Hw::cVec4* out, const Hw::cVec4& p, float* width, float* height)
{
    *width = 640.0f;
    *height = 480.0f;
    out->x = p.x;
    out->y = p.z;
    out->z = 0.5f;
    out->w = p.y;
}

TEST(PartOnScreen, StrictlyInsideTheTargetAndInFront)
{
    cLockonPartsList::setScreenProjector(&testProjector);
    cObj model;
    struct Case {
        float x, distance, z;
        uint32_t expected;
    };
    const Case cases[] = {
        {320, 5, 240, 1}, {0, 5, 240, 0},   {640, 5, 240, 0}, {639.9f, 5, 0.1f, 1},
        {320, 5, 480, 0}, {320, 1.0f, 240, 0}, {320, 1.01f, 240, 1}, {320, -3, 240, 0},
    };
    for (const Case& c : cases) {
        model.worldMatrix.m[3][0] = c.x;
        model.worldMatrix.m[3][1] = c.distance;
        model.worldMatrix.m[3][2] = c.z;
        EXPECT_EQ(isPartOnScreen(&model, -1), c.expected) << c.x << " " << c.distance << " " << c.z;
    }
    EXPECT_EQ(isPartOnScreen(&model, 7), 0u);  // no such part
    EXPECT_EQ(isPartOnScreen(nullptr, 0), 0u);
    cLockonPartsList::setScreenProjector(nullptr);
}

}  // namespace
