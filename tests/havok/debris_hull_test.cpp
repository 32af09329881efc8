// The debris support hull, its body settings and hull bodies from vertices.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "havok/PhysicsLock.h"
#include "havok/collision/DebrisHull.h"
#include "havok/collision/RigidBodyManager.h"
#include "havok/collision/RigidBodyUserData.h"
#include "havok/world/HavokWorld.h"
#include "physics_test_support.h"
#include "system/math/Matrix.h"
#include "system/math/Quaternion.h"

using namespace phystest;
using UD = RigidBodyUserData;

namespace {

Hw::cVec4 p4(float x, float y, float z) { return Hw::cVec4{{x, y, z}, 1.0f}; }

std::vector<Hw::cVec4> cubeCorners(float h)
{
    std::vector<Hw::cVec4> v;
    for (int i = 0; i < 8; ++i) v.push_back(p4((i & 1) ? -h : h, (i & 2) ? -h : h, (i & 4) ? -h : h));
    return v;
}

}  // namespace

TEST(DebrisHull, DuplicatesWithinTheToleranceMerge)
{
    struct Case {
        float dx;
        size_t left;
    };
    for (Case c : {Case{0.0005f, 1}, Case{0.001f, 1}, Case{0.002f, 2}}) {
        std::vector<Hw::cVec4> pts = {p4(0, 1, 1), p4(c.dx, 1, 1)};
        DebrisHull::removeDuplicates(pts);
        EXPECT_EQ(pts.size(), c.left) << c.dx;
    }
    // The last point moves into the freed place and is tested again.
    std::vector<Hw::cVec4> pts = {p4(0, 0, 0), p4(0, 0, 0), p4(5, 0, 0), p4(0, 0, 0.0005f)};
    DebrisHull::removeDuplicates(pts);
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_EQ(pts[1].x, 5.0f);
}

TEST(DebrisHull, SupportOfACubeAndOfAFlatSquare)
{
    auto cube = cubeCorners(1.0f);
    Hw::cVec4 out[8];
    DebrisHull::findSupport(cube.data(), 8, {0, 0, 0}, p4(0, 0, 0), out);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(out[i].x, cube[i].x);
        EXPECT_EQ(out[i].y, cube[i].y);
        EXPECT_EQ(out[i].z, cube[i].z);
    }
    std::vector<Hw::cVec4> square = {p4(1, 0, 1), p4(-1, 0, 1), p4(1, 0, -1), p4(-1, 0, -1)};
    DebrisHull::findSupport(square.data(), 4, {0, 0, 0}, p4(0, 0, 0), out);
    std::vector<Hw::cVec4> list(out, out + 8);
    DebrisHull::removeDuplicates(list);
    EXPECT_EQ(list.size(), 4u);
    phys::Shape* shape = DebrisHull::buildShape(list);
    ASSERT_NE(shape, nullptr);
    EXPECT_FLOAT_EQ(shape->getConvexRadius(), DebrisHull::kConvexRadius);
    // Flat: no volume, so the settings fall back to the identity inertia.
    phys::RigidBodyInfo info;
    auto s = DebrisHull::applySettings(info, shape, 0.01f);
    EXPECT_TRUE(s.inertiaReplaced);
    EXPECT_EQ(info.mass, DebrisHull::kMinDebrisMass);
    EXPECT_EQ(info.inertia.x, 1.0f);
    EXPECT_EQ(info.motionType, phys::MotionType::kDynamic);
    EXPECT_GT(info.ccdMotionThreshold, 0.0f);
    shape->removeReference();
    list.resize(2);
    EXPECT_EQ(DebrisHull::buildShape(list), nullptr);
}

class HullFromVertices : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        manager = static_cast<RigidBodyManagerImplement*>(RigidBodyManager::getInstance());
    }
    RigidBodyManagerImplement* manager = nullptr;
};

TEST_F(HullFromVertices, ScaleGoesIntoTheShapeAndRotationIntoTheBody)
{
    Hw::cMatrix rot, scale, m;
    MatrixRotationY(&rot, 0.5f);
    MatrixScaling(&scale, 2.0f, 1.0f, 1.0f);
    MatrixMultiply(&m, scale, rot);
    m.m[3][0] = 3.0f, m.m[3][1] = 4.0f, m.m[3][2] = 5.0f;
    auto cube = cubeCorners(1.0f);
    phys::RigidBodyInfo info;
    info.mass = 2.0f;
    RigidBody out;
    const uint32_t before = manager->getWorkCount();
    manager->createHullFromVertices(out, info, m, cube.data(), nullptr, 0, 8, false);
    ASSERT_NE(out.get(), nullptr);
    EXPECT_EQ(manager->getWorkCount(), before + 1);
    const std::vector<phys::Vec3> pts = out.get()->getShape()->getVertices();
    ASSERT_EQ(pts.size(), 8u);
    EXPECT_FLOAT_EQ(pts[0].x, 2.0f);
    EXPECT_FLOAT_EQ(pts[1].x, -2.0f);
    phys::Transform t = out.get()->getTransform();
    EXPECT_FLOAT_EQ(t.position.x, 3.0f);
    EXPECT_FLOAT_EQ(t.position.z, 5.0f);
    Hw::cQuat q;
    QuaternionRotationMatrix(&q, rot);
    const float dot = q.x * t.rotation.x + q.y * t.rotation.y + q.z * t.rotation.z + q.w * t.rotation.w;
    EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5f);
    EXPECT_EQ(out.get()->getMotionType(), phys::MotionType::kDynamic);
    EXPECT_EQ(RigidBodyUtil::getUserData(out.get())->getField(UD::kFlags) & DebrisHull::kFlagIdentityInertia, 0u);
    EXPECT_NE(RigidBodyUtil::getUserData(out.get())->getPointer(UD::kImpactHistory), nullptr);
    manager->releaseAndClear(out);
}

TEST_F(HullFromVertices, RefusalsLeaveTheManagerUnchanged)
{
    const uint32_t before = manager->getWorkCount();
    Hw::cMatrix id;
    MatrixIdentity(&id);
    phys::RigidBodyInfo info;
    RigidBody out;
    // A count below 1 (0, and 0x8000 as a signed 16-bit count) reads nothing.
    manager->createHullFromVertices(out, info, id, nullptr, nullptr, 0, 0, false);
    EXPECT_EQ(out.get(), nullptr);
    manager->createHullFromVertices(out, info, id, nullptr, nullptr, 0, 0x8000, false);
    EXPECT_EQ(out.get(), nullptr);
    // Spheres-only lists: all corners equal give one point, no hull.
    std::vector<Hw::cVec4> same(5, p4(1, 1, 1));
    manager->createHullFromVertices(out, info, id, same.data(), nullptr, 0, 5, false);
    EXPECT_EQ(out.get(), nullptr);
    // "HAVOK" with no more than the required room free: refused.
    auto cube = cubeCorners(1.0f);
    const std::size_t free = g_HavokHeap.getFreeSize();
    ASSERT_GT(free, DebrisHull::kRequiredFreeHeap);
    void* block = g_HavokHeap.alloc(free - DebrisHull::kRequiredFreeHeap, 16, 0, 0);
    ASSERT_NE(block, nullptr);
    EXPECT_LE(g_HavokHeap.getFreeSize(), DebrisHull::kRequiredFreeHeap);
    manager->createHullFromVertices(out, info, id, cube.data(), nullptr, 0, 8, false);
    EXPECT_EQ(out.get(), nullptr);
    g_HavokHeap.dealloc(block, 0);
    EXPECT_EQ(manager->getWorkCount(), before);
    // A mass of 0 gives a fixed body.
    info.mass = 0.0f;
    manager->createHullFromVertices(out, info, id, cube.data(), nullptr, 0, 8, false);
    ASSERT_NE(out.get(), nullptr);
    EXPECT_EQ(out.get()->getMotionType(), phys::MotionType::kFixed);
    manager->releaseAndClear(out);
}
