// Single rigid bodies through the `RigidBody` holder and the `RigidBodyUtil`
// functions: the rules of the family as one table of edge cases, the
// physical behaviour in small scenes, the transform and filter operations,
// the user-data operations, and setters racing a stepping thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include "havok/PhysicsLock.h"
#include "havok/world/HavokWorld.h"
#include "havok/collision/GroupFilterImplement.h"
#include "havok/collision/RigidBody.h"
#include "havok/collision/RigidBodyListener.h"
#include "physics_test_support.h"
#include "system/hash/NameHash.h"
#include "system/math/Angle.h"
#include "system/math/Matrix.h"
#include "system/math/Quaternion.h"

using namespace phystest;

namespace {

using GF = GroupFilterImplement;
using phys::MotionType;
using UD = RigidBodyUserData;

constexpr float kStep = 1.0f / 60.0f;

Hw::cVec4 vec(float x, float y, float z, float w = 0.0f)
{
    Hw::cVec4 v;
    v.x = x;
    v.y = y;
    v.z = z;
    v.w = w;
    return v;
}

float length(const Hw::cVec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// A world with the program's filter, a ground slab whose top is y = 0, and
// bodies with records; the game's step time is 1/60 s.
class Scene : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureHeaps();
        world = phys::World::create();
        ASSERT_EQ(GF::create(world), 1u);
        HavokWorld::setStepTime(kStep);
        addGround(world);
    }
    void TearDown() override
    {
        phys::World::destroy(world);
        HavokWorld::setStepTime(0.0f);
    }

public:
    // A box of half extents 0.5 (0.55 with its convex radius) on layer 11,
    // in the world, with a record whose field 13 saves its layer.
    RigidBody box(phys::Vec3 position, float mass = 1.0f, MotionType type = MotionType::kDynamic,
                  phys::Shape* shape = nullptr)
    {
        phys::Shape* own = shape ? nullptr : phys::Shape::createBox({0.5f, 0.5f, 0.5f});
        phys::RigidBodyInfo info;
        info.shape = shape ? shape : own;
        info.mass = mass;
        info.motionType = type;
        info.position = position;
        info.filterInfo = GF::makeFilterInfo(11);
        phys::RigidBody* body = phys::RigidBody::create(info);
        if (own) own->removeReference();
        if (RigidBodyUserData* r = attachRecord(body)) {
            r->setInt(UD::kLayer, 11);
            r->setInt(UD::kMotionType, int32_t(body->getMotionType()));
        }
        world->addEntity(body);
        body->removeReference();
        return RigidBody(body);
    }
    void run(int steps)
    {
        for (int i = 0; i < steps; ++i) world->step(kStep);
    }
    uint64_t updates() const { return world->getFilterUpdateCount(); }

    ListenerScope listeners;
    phys::World* world = nullptr;
};

// ---------------------------------------------------------- edge cases --

class RigidBodyEdges : public Scene {};

TEST_F(RigidBodyEdges, TheEdgeCasesOfTheFamily)
{
    struct Case {
        const char* what;
        std::function<void(RigidBodyEdges&)> check;
    };
    const Case cases[] = {
        {"a zero velocity leaves a moving body moving; stopMotion stops it",
         [](RigidBodyEdges& s) {
             RigidBody b = s.box({0, 5, 0});
             b.setLinearVelocity(vec(3, 0, 0));
             b.setLinearVelocity(vec(0, 0, 0));
             Hw::cVec4 v;
             b.getLinearVelocity(&v);
             EXPECT_EQ(v.x, 3.0f);
             b.setAngularVelocity(vec(0, 2, 0));
             b.stopMotion();
             b.getLinearVelocity(&v);
             EXPECT_EQ(length(v), 0.0f);
             b.getAngularVelocity(&v);
             EXPECT_EQ(length(v), 0.0f);
         }},
        {"a NaN, zero or FIXED impulse changes nothing and leaves the body asleep",
         [](RigidBodyEdges& s) {
             RigidBody b = s.box({0, 5, 0});
             b.setActive(false);
             ASSERT_FALSE(b.isActive());
             b.applyLinearImpulse(vec(std::nanf(""), 1, 0));
             b.applyLinearImpulse(vec(0, 0, 0));
             b.applyAngularImpulse(vec(0, std::nanf(""), 0));
             b.applyPointImpulse(vec(0, 0, 0), vec(1, 1, 1));
             RigidBodyUtil::applyLinearImpulse(b.get(), vec(std::nanf(""), 0, 0));
             Hw::cVec4 v;
             b.getLinearVelocity(&v);
             EXPECT_EQ(length(v), 0.0f);
             EXPECT_FALSE(b.isActive());
             RigidBody fixed = s.box({3, 5, 0}, 0.0f);
             fixed.applyLinearImpulse(vec(0, 10, 0));
             fixed.applyPointImpulse(vec(0, 10, 0), vec(3, 5, 0));
             fixed.getLinearVelocity(&v);
             EXPECT_EQ(length(v), 0.0f);
             EXPECT_FALSE(fixed.isActive());
             // A real impulse wakes the sleeper.
             b.applyLinearImpulse(vec(0, 1, 0));
             EXPECT_TRUE(b.isActive());
         }},
        {"setMotionTypeUnlessFixed keeps a body created without mass FIXED; setMotionType changes it",
         [](RigidBodyEdges& s) {
             RigidBody b = s.box({0, 5, 0}, 0.0f);
             ASSERT_EQ(b.getUserDataField(UD::kMotionType), 5u);
             b.setMotionTypeUnlessFixed(MotionType::kDynamic);
             EXPECT_TRUE(b.isFixed());
             b.setMotionType(MotionType::kDynamic);
             EXPECT_FALSE(b.isFixed());
             EXPECT_EQ(b.get()->getMotionType(), MotionType::kDynamic);
         }},
        {"damping 0.3 reads 0.298828125; setKeyframedMotion reads exactly 1.0",
         [](RigidBodyEdges& s) {
             RigidBody b = s.box({0, 5, 0});
             b.setLinearDamping(0.3f);
             EXPECT_EQ(b.getLinearDamping(), 0.298828125f);
             b.setKeyframedMotion();
             EXPECT_TRUE(b.isKeyframed());
             EXPECT_EQ(b.getLinearDamping(), 1.0f);
             EXPECT_EQ(b.get()->getAngularDamping(), 1.0f);
             EXPECT_GE(b.get()->getMaxLinearVelocity(), 200.0f);
             EXPECT_GE(b.get()->getMaxAngularVelocity(), 160.0f);
             EXPECT_LT(b.get()->getMaxAngularVelocity(), 200.0f);
         }},
        {"a maximum velocity of 0.005 reads 0 and 200 reads at least 200",
         [](RigidBodyEdges& s) {
             RigidBody b = s.box({0, 5, 0});
             b.setMaxLinearVelocity(0.005f);
             b.setMaxAngularVelocity(200.0f);
             EXPECT_EQ(b.get()->getMaxLinearVelocity(), 0.0f);
             EXPECT_GE(b.get()->getMaxAngularVelocity(), 200.0f);
             EXPECT_LT(b.get()->getMaxAngularVelocity(), 200.0f * 1.06f);
         }},
        {"an unchanged layer causes no filter update; setLayerRaw always one",
         [](RigidBodyEdges& s) {
             RigidBody b = s.box({0, 5, 0});
             uint64_t before = s.updates();
             b.setCollisionLayer(11);
             RigidBodyUtil::setCollisionLayer(b.get(), 11 + 32);  // only the low five bits count
             EXPECT_EQ(s.updates(), before);
             b.setLayerRaw(11);
             EXPECT_EQ(s.updates(), before + 1);
             b.setCollisionLayer(7);
             EXPECT_EQ(s.updates(), before + 2);
             EXPECT_EQ(GF::layerOf(b.getCollisionFilterInfo()), 7u);
         }},
        {"disableCollision on layer 31 changes nothing, bit 15 included",
         [](RigidBodyEdges& s) {
             RigidBody b = s.box({0, 5, 0});
             b.setCollisionFilterInfo(GF::makeFilterInfo(31, 9) | 0x8000);
             uint64_t before = s.updates();
             b.disableCollision();
             EXPECT_EQ(b.getCollisionFilterInfo(), GF::makeFilterInfo(31, 9) | 0x8000);
             EXPECT_EQ(s.updates(), before);
             EXPECT_FALSE(b.isCollisionEnabled());
         }},
        {"restoreCollision puts back the saved layer, clears bit 15 and wakes",
         [](RigidBodyEdges& s) {
             RigidBody b = s.box({0, 5, 0});
             b.setCollisionFilterInfo(GF::makeFilterInfo(11, 9) | 0x8000);
             b.disableCollision();
             EXPECT_EQ(b.getCollisionFilterInfo(), GF::makeFilterInfo(31, 9));
             b.setActive(false);
             b.restoreCollision();
             EXPECT_EQ(b.getCollisionFilterInfo(), GF::makeFilterInfo(11, 9));
             EXPECT_TRUE(b.isActive());
             EXPECT_TRUE(b.isCollisionEnabledLocked());
         }},
        {"getPartsIndex reads the part from the name",
         [](RigidBodyEdges& s) {
             const struct {
                 const char* name;
                 int32_t index;
             } names[] = {
                 {"arm", -1},           {"arm._01a", 0x1a},  {"arm._1", 1},       {"arm._fff", 4095},
                 {"hvk_arm._001", -1},  {"arm._001hvk", -1}, {"null._001", -1},   {"NULL._001", -1},
                 {"Null._001", 1},      {"arm._", -1},       {"arm._0g1", 0},     {"arm._12345", 0x123},
                 {"a.b._2.c._3", 2},    {"arm_01a", -1},     {"arm._A0", 0xa0},
             };
             for (const auto& n : names) EXPECT_EQ(RigidBodyUtil::getPartsIndex(n.name), n.index) << n.name;
             EXPECT_EQ(RigidBodyUtil::getPartsIndex(static_cast<const char*>(nullptr)), -1);
             RigidBody b = s.box({0, 5, 0});
             EXPECT_EQ(b.getPartsIndex(), -1);  // no name
             b.setName("leg._fff");
             EXPECT_EQ(b.getPartsIndex(), 4095);
             EXPECT_TRUE(b.isMappedToParts(4095));
             b.setName("leg");
             EXPECT_EQ(b.getPartsIndex(), -1);
             EXPECT_TRUE(b.isMappedToParts(0xffff));
             EXPECT_EQ(RigidBody().getPartsIndex(), 4095);
         }},
        {"getLinearVelocityLocked of a FIXED body gives (0, 0, 0, 1)",
         [](RigidBodyEdges& s) {
             RigidBody b = s.box({0, 5, 0}, 0.0f);
             Hw::cVec4 v = vec(7, 7, 7, 7);
             b.getLinearVelocityLocked(&v);
             EXPECT_EQ(v.x, 0.0f);
             EXPECT_EQ(v.y, 0.0f);
             EXPECT_EQ(v.z, 0.0f);
             EXPECT_EQ(v.w, 1.0f);
             Hw::cVec4 a = vec(7, 7, 7, 7);
             RigidBody().getVelocities(&v, &a);
             EXPECT_EQ(a.w, 1.0f);
             EXPECT_EQ(a.x, 0.0f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.check(*this);
    }
}

TEST_F(RigidBodyEdges, ANullHolderDoesNothingAndGivesTheDefaults)
{
    RigidBody none;
    Hw::cVec4 p = vec(5, 5, 5, 5);
    none.copyPosition(&p);
    none.getEulerAngles(&p);
    none.getLinearVelocity(&p);
    EXPECT_EQ(p.x, 5.0f);
    none.getPosition(&p);
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.w, 0.0f);
    none.setLinearVelocity(vec(1, 0, 0));
    none.applyLinearImpulse(vec(1, 0, 0));
    none.setKeyframedMotion();
    none.disableCollision();
    none.restoreCollision();
    none.applyKeyframe(Hw::cMatrix{});
    none.clearHitRecord();
    none.ensureOverlapList();
    none.setUserDataField(3, 1);
    EXPECT_EQ(none.getName(), nullptr);
    EXPECT_FALSE(none.isInWorld());
    EXPECT_FALSE(none.nameContains("a"));
    EXPECT_FALSE(none.isActive());
    EXPECT_FALSE(none.isFixed());
    EXPECT_EQ(none.getMass(), 0.0f);
    EXPECT_EQ(none.getUserDataField(3), 0u);
    EXPECT_EQ(none.getCollisionFilterInfo(), 0u);
    EXPECT_EQ(none.getShape(), nullptr);
    EXPECT_EQ(none.getContactCollector(), nullptr);
    RigidBodyHitRecord hit;
    EXPECT_FALSE(none.getHitRecord(&hit));
    RigidBodyUtil::setMass(nullptr, 2.0f, true);
    RigidBodyUtil::addUserFlags(nullptr, 1);
    EXPECT_EQ(RigidBodyUtil::getOverlapCount(nullptr), 0u);
    EXPECT_EQ(RigidBody(), none);
}

// ------------------------------------------------------------ physics --

class RigidBodyPhysics : public Scene {};

TEST_F(RigidBodyPhysics, ApplyKeyframeReachesTheTargetInOneStepAndPushesBoxesAside)
{
    RigidBody driver = box({0, 0.55f, 0}, 1.0f, MotionType::kKeyframed);
    RigidBody crate = box({2.0f, 0.55f, 0});
    run(30);  // the crate settles
    const float crateStart = crate.get()->getPosition().x;

    Hw::cMatrix target;
    MatrixRotationY(&target, 0.5f);
    target.m[3][0] = 0.2f;
    target.m[3][1] = 0.6f;
    target.m[3][2] = -0.1f;
    driver.applyKeyframe(target);
    run(1);
    Hw::cMatrix now;
    driver.getTransform(&now);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(now.m[i][j], target.m[i][j], 1e-3f) << i << "," << j;

    // Driven along x at 2 m/s through where the crate stands.
    for (int i = 1; i <= 90; ++i) {
        Hw::cMatrix next;
        MatrixTranslation(&next, 0.2f + 2.0f * kStep * float(i), 0.55f, 0.0f);
        driver.applyKeyframe(next);
        run(1);
        ASSERT_NEAR(driver.get()->getPosition().x, next.m[3][0], 1e-3f);
    }
    const float driverX = driver.get()->getPosition().x;
    EXPECT_GT(driverX, crateStart);
    EXPECT_GT(crate.get()->getPosition().x, driverX + 1.0f);

    // Without a step time nothing is driven.
    HavokWorld::setStepTime(0.0f);
    Hw::cVec4 before, after;
    driver.getLinearVelocity(&before);
    driver.applyKeyframe(target);
    driver.getLinearVelocity(&after);
    EXPECT_EQ(before.x, after.x);
}

TEST_F(RigidBodyPhysics, GravityFactorZeroFloatsAndTwoFallsAtTwiceGravity)
{
    RigidBody floater = box({0, 100, 0});
    RigidBody faller = box({10, 100, 0});
    floater.setGravityFactor(0.0f);
    RigidBodyUtil::setGravityFactor(faller.get(), 2.0f);
    run(60);
    Hw::cVec4 v;
    floater.getLinearVelocity(&v);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_EQ(floater.get()->getPosition().y, 100.0f);
    faller.getLinearVelocity(&v);
    const float g = world->getGravity().y;
    EXPECT_NEAR(v.y, 2.0f * g, std::fabs(2.0f * g) * 0.01f);
}

TEST_F(RigidBodyPhysics, LinearDampingOneLeavesAboutAThirdOfTheSpeedAfterOneSecond)
{
    RigidBody b = box({0, 100, 0});
    b.setGravityFactor(0.0f);
    b.setLinearDamping(1.0f);
    b.setLinearVelocity(vec(10, 0, 0));
    run(60);
    Hw::cVec4 v;
    b.getLinearVelocity(&v);
    EXPECT_NEAR(v.x, 10.0f * 0.368f, 10.0f * 0.368f * 0.02f);
}

TEST_F(RigidBodyPhysics, AMaximumLinearVelocityCapsAFallingBody)
{
    RigidBody b = box({0, 200, 0});
    b.setMaxLinearVelocity(5.0f);
    const float cap = b.get()->getMaxLinearVelocity();
    ASSERT_GE(cap, 5.0f);
    ASSERT_LT(cap, 5.0f * 1.06f);
    float top = 0.0f;
    for (int i = 0; i < 120; ++i) {
        run(1);
        Hw::cVec4 v;
        b.getLinearVelocity(&v);
        top = std::max(top, length(v));
    }
    EXPECT_LE(top, cap * 1.0001f);
    EXPECT_GT(top, cap * 0.99f);
    const float y = b.get()->getPosition().y;
    run(60);
    EXPECT_LT(y - b.get()->getPosition().y, cap + 9.8f * kStep + 1e-3f);
}

TEST_F(RigidBodyPhysics, FixedToDynamicAndBackKeepsMassAndInertia)
{
    RigidBody b = box({0, 5, 0}, 4.0f);
    b.get()->setLocalInertia({1.5f, 2.5f, 3.5f});
    b.setMotionType(MotionType::kFixed);
    EXPECT_EQ(b.getMass(), 0.0f);  // a fixed body has no finite mass
    run(10);
    EXPECT_EQ(b.get()->getPosition().y, 5.0f);
    b.setDynamic();
    EXPECT_NEAR(b.getMass(), 4.0f, 1e-6f);
    EXPECT_EQ(b.get()->getLocalInertia().x, 1.5f);
    EXPECT_EQ(b.get()->getLocalInertia().z, 3.5f);
    b.setMotionType(MotionType::kFixed);
    b.setMotionType(MotionType::kDynamic);
    EXPECT_NEAR(b.getMass(), 4.0f, 1e-6f);
    EXPECT_EQ(b.get()->getLocalInertia().y, 2.5f);
    run(10);
    EXPECT_LT(b.get()->getPosition().y, 5.0f);
}

TEST_F(RigidBodyPhysics, TheHullInertiaOfAUnitCubeMatchesTheBoxTensor)
{
    std::vector<phys::Vec3> points;
    for (int i = 0; i < 8; ++i) points.push_back({(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f});
    phys::Shape* hull = phys::Shape::createConvexVertices(points.data(), 8);
    RigidBody b = box({0, 5, 0}, 6.0f, MotionType::kDynamic, hull);
    hull->removeReference();
    b.get()->setLocalInertia({9, 9, 9});
    b.recomputeInertia();
    const phys::Vec3 inertia = b.get()->getLocalInertia();
    for (float element : {inertia.x, inertia.y, inertia.z}) EXPECT_NEAR(element, 6.0f / 6.0f, 0.01f);

    // setMass with recomputation scales it; FIXED and KEYFRAMED bodies are
    // left alone.
    RigidBodyUtil::setMass(b.get(), 12.0f, true);
    EXPECT_NEAR(b.get()->getLocalInertia().y, 2.0f, 0.02f);
    EXPECT_EQ(b.getUserDataField(UD::kMass), 0x41400000u);  // 12.0f
    b.setKeyframedMotion();
    RigidBodyUtil::setMass(b.get(), 1.0f, true);
    EXPECT_EQ(b.get()->getMass(), 12.0f);
    b.setDynamic();
    RigidBodyUtil::setMass(b.get(), 3.0f);
    EXPECT_NEAR(b.getMass(), 3.0f, 1e-6f);
    EXPECT_NEAR(b.get()->getLocalInertia().y, 2.0f, 0.02f);  // not recomputed
}

// --------------------------------------------------- transforms and names --

class RigidBodyOps : public Scene {};

TEST_F(RigidBodyOps, PositionsAnglesAndMatrices)
{
    RigidBody b = box({1, 2, 3});
    Hw::cVec4 p, a;
    b.setPositionAndAngles(vec(4, 5, 6), vec(0.3f, -0.4f, 0.5f));
    b.getPositionAndEulerAngles(&p, &a);
    EXPECT_NEAR(p.x, 4.0f, 1e-6f);
    EXPECT_NEAR(p.z, 6.0f, 1e-6f);
    EXPECT_NEAR(a.x, 0.3f, 1e-5f);
    EXPECT_NEAR(a.y, -0.4f, 1e-5f);
    EXPECT_NEAR(a.z, 0.5f, 1e-5f);
    EXPECT_EQ(a.w, 1.0f);

    // The matrix: the rotation's axes in rows 1-3, the position in row 4.
    Hw::cMatrix m, expected;
    b.getTransform(&m);
    MatrixFromEuler(&expected, {0.3f, -0.4f, 0.5f}, 5);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(m.m[i][j], expected.m[i][j], 1e-5f) << i << j;
    EXPECT_EQ(m.m[3][0], 4.0f);
    EXPECT_EQ(m.m[3][3], 1.0f);
    EXPECT_EQ(m.m[0][3], 0.0f);
    Hw::cMatrix m2;
    b.getMatrix(&m2);
    EXPECT_EQ(m2.m[1][2], m.m[1][2]);

    // A quarter turn about y maps x to -z.
    b.setRotationFromAngles(vec(0, 1.5707964f, 0));
    b.getTransform(&m);
    EXPECT_NEAR(m.m[0][2], -1.0f, 1e-6f);
    // Turned further in its own frame: 90 degrees about its x, which now
    // points along world -z.
    b.rotateByAngles(vec(1.5707964f, 0, 0));
    b.getTransform(&m);
    EXPECT_NEAR(m.m[0][2], -1.0f, 1e-5f);  // its x stays
    EXPECT_NEAR(m.m[1][0], 1.0f, 1e-5f);   // its y goes to world x

    b.addPosition(vec(1, 1, 1, 9));
    b.copyPosition(&p);
    EXPECT_NEAR(p.y, 6.0f, 1e-6f);
    b.setPosition(vec(0, 7, 0));
    b.getTransform(&m2);
    EXPECT_EQ(m2.m[3][1], 7.0f);
    EXPECT_NEAR(m2.m[1][0], 1.0f, 1e-5f);  // rotation kept

    // The matrix setter takes the rotation and the position.
    MatrixRotationZ(&m, 0.7f);
    m.m[3][0] = -2.0f;
    b.setTransform(m);
    Hw::cQuat q;
    b.getPositionAndRotation(&p, &q);
    EXPECT_EQ(p.x, -2.0f);
    EXPECT_NEAR(std::fabs(q.z), std::sin(0.35f), 1e-5f);
    RigidBodyUtil::getCenterOfMassInWorld(b.get(), &p);
    EXPECT_EQ(p.x, -2.0f);
}

// The target's rotation taken the long way: angles read from the elements,
// the rotation rebuilt from matrices, converted by the trace.
Hw::cQuat literalKeyframeRotation(const Hw::cMatrix& t)
{
    auto row = [&](int i) { return std::sqrt(t.m[i][0] * t.m[i][0] + t.m[i][1] * t.m[i][1] + t.m[i][2] * t.m[i][2]); };
    const float y = SafeAsin(-t.m[0][2] / row(2));
    const float x = std::atan2(t.m[1][2] / row(2), t.m[2][2] / row(2));
    const float z = std::atan2(t.m[0][1] / row(1), t.m[0][0] / row(0));
    Hw::cMatrix m, r;
    MatrixIdentity(&m);
    if (z != 0.0f) MatrixRotationZ(&r, z), MatrixMultiply(&m, r, m);
    if (y != 0.0f) MatrixRotationY(&r, y), MatrixMultiply(&m, r, m);
    if (x != 0.0f) MatrixRotationX(&r, x), MatrixMultiply(&m, r, m);
    Hw::cQuat q;
    QuaternionRotationMatrix(&q, m);
    const float n = QuaternionLength(q);
    q.x /= n, q.y /= n, q.z /= n, q.w /= n;
    return q;
}

TEST_F(RigidBodyOps, ApplyKeyframeTakesTheRotationOfAScaledTarget)
{
    RigidBody b = box({0, 3, 0}, 1.0f, MotionType::kKeyframed);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> angle(-3.1f, 3.1f), scale(0.5f, 2.0f);
    for (int i = 0; i < 200; ++i) {
        Hw::cMatrix target, s;
        MatrixFromEuler(&target, {angle(rng), angle(rng) * 0.5f, angle(rng)}, 5);
        if (i % 3 == 0) {
            MatrixScaling(&s, scale(rng), scale(rng), scale(rng));
            MatrixMultiply(&target, s, target);
        }
        if (i % 5 == 0)  // mirrored: unit rows, but no rotation
            for (float& e : target.m[0]) e = -e;
        if (i % 7 == 0) MatrixRotationY(&target, 0.0f);  // exact zero angles
        target.m[3][0] = 1.0f;
        Hw::cVec4 linear, angular;
        b.applyKeyframe(target, &linear, &angular);
        const Hw::cQuat q = literalKeyframeRotation(target);
        phys::Vec3 expectedLinear, expectedAngular;
        b.get()->applyHardKeyframe({1.0f, 0.0f, 0.0f}, {q.x, q.y, q.z, q.w}, 1.0f / kStep, &expectedLinear,
                                   &expectedAngular);
        EXPECT_NEAR(angular.x, expectedAngular.x, 2e-3f) << i;
        EXPECT_NEAR(angular.y, expectedAngular.y, 2e-3f) << i;
        EXPECT_NEAR(angular.z, expectedAngular.z, 2e-3f) << i;
        EXPECT_EQ(linear.x, expectedLinear.x);
    }
    // The output places kept the body's own velocity; a target that is not
    // finite changes nothing.
    Hw::cVec4 v;
    b.getAngularVelocity(&v);
    EXPECT_EQ(length(v), 0.0f);
    Hw::cMatrix bad;
    MatrixIdentity(&bad);
    bad.m[3][1] = std::nanf("");
    b.applyKeyframe(bad);
    b.getLinearVelocity(&v);
    EXPECT_EQ(length(v), 0.0f);
}

TEST_F(RigidBodyOps, ClosestPointsWithinATolerance)
{
    // 0.1 above the ground, whose layer meets layer 11 but not layer 22.
    RigidBody b = box({0, 0.65f, 0});
    b.setActive(false);
    EXPECT_FALSE(RigidBodyUtil::hasClosestPoints(b.get(), 0.05f));
    EXPECT_TRUE(RigidBodyUtil::hasClosestPoints(b.get(), 0.2f));
    b.setCollisionLayer(22);
    EXPECT_FALSE(RigidBodyUtil::hasClosestPoints(b.get(), 0.2f));
    // Resting on the ground it touches at no tolerance.
    RigidBody rest = box({5, 0.55f, 0});
    EXPECT_TRUE(RigidBodyUtil::hasClosestPoints(rest.get(), 0.0f));
    phys::RigidBody* loose = makeBody(GF::makeFilterInfo(11));
    EXPECT_FALSE(RigidBodyUtil::hasClosestPoints(loose, 10.0f));
    loose->removeReference();
}

TEST_F(RigidBodyOps, NamesAndShape)
{
    RigidBody b = box({0, 3, 0});
    b.setName("door_hvk_4m.LeftWing");
    EXPECT_TRUE(b.nameContains("_hvk_4m"));
    EXPECT_TRUE(RigidBodyUtil::nameContains(b.get(), "Left"));
    EXPECT_FALSE(b.nameContains("right"));
    EXPECT_TRUE(b.nameContainsNumbered("_hvk_"));
    EXPECT_FALSE(b.nameContainsNumbered("door"));
    EXPECT_FALSE(b.nameContainsNumbered("LeftWing"));  // nothing follows
    EXPECT_TRUE(b.nameSuffixHashEquals(NameHash("LeftWing")));
    EXPECT_FALSE(b.nameSuffixHashEquals(NameHash("door_hvk_4m")));
    b.setName("nodot");
    EXPECT_FALSE(b.nameSuffixHashEquals(NameHash("nodot")));
    b.setName(nullptr);
    EXPECT_EQ(b.getName(), nullptr);
    EXPECT_FALSE(b.nameContains(""));
    EXPECT_TRUE(b.isInWorld());
    EXPECT_EQ(b.getShape(), b.get()->getShape());
    EXPECT_EQ(b.getMaterialFactor(), phys::truncateToHalf(0.4f));
}

TEST_F(RigidBodyOps, FilterWordOperations)
{
    RigidBody b = box({0, 3, 0});
    uint64_t n = updates();
    b.setCollisionFilterInfo(b.getCollisionFilterInfo());
    EXPECT_EQ(updates(), n);
    b.setCollisionFilterInfoRaw(b.getCollisionFilterInfo());
    EXPECT_EQ(updates(), n + 1);
    b.setCollisionFilterInfo(GF::makeFilterInfo(11, 0, 3, 4));
    EXPECT_EQ(updates(), n + 2);
    b.setSystemGroup(77);
    EXPECT_EQ(b.getCollisionFilterInfo(), GF::makeFilterInfo(11, 77, 3, 4));
    RigidBodyUtil::setSystemGroup(b.get(), 77);
    EXPECT_EQ(updates(), n + 3);
    b.setSystemGroupRaw(77);
    EXPECT_EQ(updates(), n + 4);
    b.updateFilter();
    EXPECT_EQ(updates(), n + 5);
    RigidBodyUtil::disableCollision(b.get());
    EXPECT_EQ(b.getCollisionFilterInfo(), GF::makeFilterInfo(31, 77, 3, 4));
    b.restoreCollisionRaw();
    EXPECT_EQ(b.getCollisionFilterInfo(), GF::makeFilterInfo(11, 77, 3, 4));

    // Switched off, a resting box falls through the ground; restored it is
    // held again.
    b.disableCollisionRaw();
    run(20);
    EXPECT_LT(b.get()->getPosition().y, 2.9f);
    EXPECT_EQ(RigidBodyUtil::getCollisionFilterInfo(b.get()) & 31u, 31u);

    // Off the world the word is stored without an update.
    phys::RigidBody* loose = makeBody(GF::makeFilterInfo(11));
    RigidBody l(loose);
    n = updates();
    l.setCollisionLayer(5);
    l.disableCollision();
    EXPECT_EQ(updates(), n);
    l.restoreCollision();  // no record: layer 0
    EXPECT_EQ(GF::layerOf(l.getCollisionFilterInfo()), 0u);
    loose->removeReference();
}

TEST_F(RigidBodyOps, MotionTypesAndActivation)
{
    RigidBody b = box({0, 3, 0});
    uint64_t n = updates();
    b.setMotionType(MotionType::kKeyframed, 1);
    EXPECT_TRUE(b.isKeyframed());
    EXPECT_TRUE(b.isFixedOrKeyframed());
    EXPECT_EQ(updates(), n + 1);  // a full filter update
    b.setDynamic();
    EXPECT_FALSE(b.isFixedOrKeyframed());
    b.setActive(false);
    EXPECT_FALSE(b.isActive());
    b.setActiveUnlocked(true);
    EXPECT_TRUE(b.isActive());
    b.enableDeactivation(false);
    b.setActive(false);
    EXPECT_FALSE(b.isActive());
    b.setLinearVelocity(vec(0, 1, 0));  // wakes it
    EXPECT_TRUE(b.isActive());
    EXPECT_TRUE(RigidBodyUtil::isFixed(box({5, 3, 0}, 0.0f).get()));

    // Out of a world the switch does nothing.
    phys::RigidBody* loose = makeBody(GF::makeFilterInfo(11));
    RigidBody l(loose);
    l.setActive(false);
    EXPECT_TRUE(l.isActive());
    loose->removeReference();
}

TEST_F(RigidBodyOps, VelocityForms)
{
    RigidBody b = box({0, 3, 0});
    b.get()->setGravityFactor(0.0f);
    Hw::cVec4 lin, ang;
    b.setVelocities(vec(0, 0, 0), vec(0, 1, 0));  // no zero skip
    b.getVelocities(&lin, &ang);
    EXPECT_EQ(ang.y, 1.0f);
    EXPECT_EQ(ang.w, 0.0f);
    RigidBodyUtil::setVelocities(b.get(), vec(1, 0, 0), vec(0, 0, 0));
    b.getVelocities(&lin, &ang);
    EXPECT_EQ(lin.x, 1.0f);
    EXPECT_EQ(ang.y, 0.0f);
    b.setLinearVelocityUnlocked(vec(2, 0, 0));
    b.setAngularVelocityUnlocked(vec(0, 0, 0));
    RigidBodyUtil::setAngularVelocity(b.get(), vec(0, 3, 0));
    b.getVelocities(&lin, &ang);
    EXPECT_EQ(lin.x, 2.0f);
    EXPECT_EQ(ang.y, 3.0f);
    RigidBodyUtil::stopMotion(b.get());
    b.getLinearVelocityLocked(&lin);
    EXPECT_EQ(lin.x, 0.0f);

    // Impulses: 1 kg takes a unit impulse as 1 m/s; an impulse off the
    // centre turns the body.
    b.applyLinearImpulseUnlocked(vec(1, 0, 0));
    b.applyImpulseUnlocked(vec(1, 0, 0));
    b.getLinearVelocity(&lin);
    EXPECT_NEAR(lin.x, 2.0f, 1e-5f);
    b.applyPointImpulse(vec(0, 1, 0), vec(0.5f, 3, 0));
    b.getAngularVelocity(&ang);
    EXPECT_GT(ang.z, 0.0f);
    Hw::cVec4 impulse = vec(0, -1, 0), point = vec(0.5f, 3, 0);
    b.applyPointImpulseUnlocked(&impulse, &point);
    b.applyPointImpulseUnlocked(nullptr, &point);
    b.getAngularVelocity(&ang);
    EXPECT_NEAR(ang.z, 0.0f, 1e-5f);
    b.applyAngularImpulseUnlocked(vec(0, 0.5f, 0));
    RigidBodyUtil::applyAngularImpulse(b.get(), vec(0, 0.5f, 0));
    b.getAngularVelocity(&ang);
    EXPECT_GT(ang.y, 0.0f);
    b.setMaxVelocities(1.0f, 2.0f);
    EXPECT_GE(b.get()->getMaxLinearVelocity(), 1.0f);
    b.setMaxLinearVelocityUnlocked(300.0f);
    b.setMaxAngularVelocityUnlocked(0.0f);
    RigidBodyUtil::setMaxAngularVelocity(b.get(), 7.0f);
    RigidBodyUtil::setMaxLinearVelocity(b.get(), 0.001f);
    EXPECT_EQ(b.get()->getMaxLinearVelocity(), 0.0f);
    EXPECT_GE(b.get()->getMaxAngularVelocity(), 7.0f);
    b.setAngularDampingUnlocked(0.3f);
    b.setLinearDampingUnlocked(0.5f);
    b.setAngularDamping(2.0f);
    EXPECT_EQ(b.get()->getAngularDamping(), 2.0f);
    EXPECT_EQ(b.getLinearDamping(), 0.5f);
}

// ------------------------------------------------------------ user data --

TEST_F(RigidBodyOps, UserDataFieldsAndFlagHelpers)
{
    RigidBody b = box({0, 3, 0});
    RigidBodyUserData* r = RigidBodyUtil::getUserData(b.get());
    b.setUserDataField(41, 5);  // outside the record: ignored
    EXPECT_EQ(b.getUserDataField(41), 0u);
    EXPECT_EQ(r->getPresenceMask() >> 41, 0u);
    b.setUserDataFieldFloat(33, 1.5f);
    EXPECT_EQ(r->getFloat(33), 1.5f);
    b.setUserDataFloat(-2.0f);
    EXPECT_EQ(r->getFloat(31), -2.0f);
    b.orUserDataField(3, 0x6);
    b.clearUserDataField(3, 0x2);
    EXPECT_EQ(RigidBodyUtil::getUserDataField3(b.get()), 0x4u);
    Hw::cVec4 v = vec(0, 0, 0, 9);
    b.getUserDataVector(&v, 33, 31, 40);
    EXPECT_EQ(v.x, 1.5f);
    EXPECT_EQ(v.y, -2.0f);
    EXPECT_EQ(v.z, 0.0f);
    EXPECT_EQ(v.w, 9.0f);

    struct FlagOp {
        void (*op)(phys::RigidBody*, uint32_t);
        uint32_t field;
        uint32_t start, argument, result;
    } ops[] = {
        {RigidBodyUtil::addUserFlags, 10, 0x1, 0x6, 0x7},
        {RigidBodyUtil::removeUserFlags, 10, 0x7, 0x2, 0x5},
        {RigidBodyUtil::addUserDataFlags, 0, 0x40, 0x1, 0x41},
        {RigidBodyUtil::removeUserDataFlags, 0, 0x41, 0x40, 0x1},
        {RigidBodyUtil::addAttributeBits, 1, 0, 0x8, 0x8},
        {RigidBodyUtil::removeAttributeBits, 1, 0x18, 0x8, 0x10},
        {RigidBodyUtil::addVersusFilter, 2, 0x1, 0x2, 0x3},
        {RigidBodyUtil::removeVersusFilter, 2, 0x3, 0x1, 0x2},
        {RigidBodyUtil::removeUserDataField3Bits, 3, 0xf, 0x3, 0xc},
        {RigidBodyUtil::setFlagValueField, 10, 0x1, 0x100, 0x100},
        {RigidBodyUtil::setUserDataField0, 0, 0x1, 0x20, 0x20},
        {RigidBodyUtil::setAttributeField, 1, 0x1, 0x30, 0x30},
        {RigidBodyUtil::setVersusFilterField, 2, 0x1, 0x40, 0x40},
        {RigidBodyUtil::setUserDataField3, 3, 0x1, 0x50, 0x50},
        {RigidBodyUtil::setFlagValueAndRefresh, 10, 0x1, 0x60, 0x60},
    };
    for (const FlagOp& op : ops) {
        r->setField(op.field, op.start);
        const uint64_t n = updates();
        op.op(b.get(), op.argument);
        EXPECT_EQ(r->getField(op.field), op.result) << op.field;
        EXPECT_EQ(updates(), n + 1) << op.field;
    }
    r->setField(0, 0x12);
    r->setField(1, 0x34);
    r->setField(2, 0x56);
    r->setField(3, 0x78);
    r->setField(10, 0x9a);
    EXPECT_EQ(RigidBodyUtil::getUserDataField0(b.get()), 0x12u);
    EXPECT_EQ(RigidBodyUtil::getAttributeField(b.get()), 0x34u);
    EXPECT_EQ(RigidBodyUtil::testUserDataField0(b.get(), 0x2), 0x2u);
    EXPECT_EQ(RigidBodyUtil::testAttributeField(b.get(), 0x3), 0x0u);
    EXPECT_EQ(RigidBodyUtil::testVersusFilterField(b.get(), 0x6), 0x6u);
    EXPECT_EQ(RigidBodyUtil::testUserDataField3(b.get(), 0xf0), 0x70u);
    EXPECT_EQ(b.hasFlagValueBits(0x18), 0x18u);

    // A body without a record reads 0 and takes no writes.
    phys::RigidBody* bare = makeBody(GF::makeFilterInfo(11));
    RigidBodyUtil::addUserFlags(bare, 1);
    RigidBody(bare).setUserDataField(3, 1);
    EXPECT_EQ(RigidBody(bare).getUserDataField(10), 0u);
    EXPECT_EQ(RigidBody(bare).hasFlagValueBits(~0u), 0u);
    bare->removeReference();
}

TEST_F(RigidBodyOps, HitRecordOverlapListAndContactCollector)
{
    FakeEntities entities;
    RigidBody b = box({0, 3, 0});
    RigidBodyUserData* r = RigidBodyUtil::getUserData(b.get());
    r->setField(19, 432);
    r->setFloat(20, 12.5f);
    r->setField(21, 0x40000000);
    r->setField(22, 0x400000);
    r->setField(23, 9);
    for (uint32_t k = 24; k < 30; ++k) r->setFloat(k, float(k));
    RigidBodyHitRecord hit;
    ASSERT_TRUE(b.getHitRecord(&hit));
    EXPECT_EQ(hit.kind, 432u);
    EXPECT_EQ(hit.damage, 12.5f);
    EXPECT_EQ(hit.hitFlags, 0x40000000u);
    EXPECT_EQ(hit.mark, 0x400000u);
    EXPECT_EQ(hit.extra, 9u);
    EXPECT_EQ(hit.point.x, 24.0f);
    EXPECT_EQ(hit.point.z, 26.0f);
    EXPECT_EQ(hit.impulse.x, 27.0f);
    EXPECT_EQ(hit.impulse.z, 29.0f);
    b.clearHitRecord();
    ASSERT_TRUE(b.getHitRecord(&hit));
    EXPECT_EQ(hit.kind, 0u);
    EXPECT_EQ(hit.damage, 0.0f);
    EXPECT_EQ(hit.impulse.z, 0.0f);
    EXPECT_EQ(r->getPresenceMask() & 0x3ff80000u, 0x3ff80000u);

    EXPECT_EQ(RigidBodyUtil::getOverlapCount(b.get()), 0u);
    b.ensureOverlapList();
    auto* list = static_cast<OverlapEntityList*>(r->getPointer(UD::kOverlapList));
    ASSERT_NE(list, nullptr);
    b.ensureOverlapList();
    EXPECT_EQ(r->getPointer(UD::kOverlapList), list);
    Entity* e = entities.spawn();
    list->add(e);
    EXPECT_EQ(RigidBodyUtil::getOverlapCount(b.get()), 1u);
    EXPECT_EQ(RigidBodyUtil::getOverlapEntityAt(b.get(), 0), e);
    RigidBodyUtil::freezeOverlapList(b.get());
    list->add(entities.spawn());
    EXPECT_EQ(RigidBodyUtil::getOverlapCount(b.get()), 1u);
    RigidBodyUtil::unfreezeOverlapList(b.get());
    RigidBodyUtil::clearOverlapList(b.get());
    EXPECT_EQ(RigidBodyUtil::getOverlapCount(b.get()), 0u);
    b.releaseEntityList();
    EXPECT_EQ(r->getPointer(UD::kOverlapList), nullptr);
    EXPECT_TRUE(r->hasField(UD::kOverlapList));

    EXPECT_EQ(b.getContactCollector(), nullptr);
    RigidBodyListener listener;  // of no body
    r->setPointer(UD::kBodyListener, &listener);
    EXPECT_EQ(b.getContactCollector(), nullptr);
    auto* collector = new ContactPointCollector;
    listener.setProcessCollector(collector);
    collector->addPoint({});
    EXPECT_EQ(b.getContactCollector(), collector);
    b.resetContactCollector();
    EXPECT_EQ(collector->getCount(), 0u);
    r->setPointer(UD::kBodyListener, nullptr);
}

// --------------------------------------------------------------- threads --

TEST_F(RigidBodyOps, SettersFromFiveThreadsWhileASixthSteps)
{
    constexpr int kThreads = 5, kBodies = 4, kRounds = 400, kSteps = 120;
    std::vector<std::vector<RigidBody>> bodies(kThreads);
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kBodies; ++i)
            bodies[t].push_back(box({float(t) * 3.0f - 6.0f, 1.0f + float(i) * 1.2f, 0.0f}));
    bodies[0][0].setKeyframedMotion();

    std::atomic<bool> go{false};
    std::atomic<int> stepped{0};
    std::thread stepper([&] {
        while (!go.load()) std::this_thread::yield();
        for (int i = 0; i < kSteps; ++i) {
            PhysicsLock::StepHoldScope hold;
            world->step(kStep);
            stepped.fetch_add(1);
        }
    });
    std::vector<std::thread> setters;
    for (int t = 0; t < kThreads; ++t) {
        setters.emplace_back([&, t] {
            while (!go.load()) std::this_thread::yield();
            for (int round = 0; round < kRounds; ++round) {
                for (RigidBody& b : bodies[t]) {
                    switch ((round + t) % 8) {
                    case 0: b.setLinearVelocity(vec(0.1f, 0.5f, 0)); break;
                    case 1: b.applyLinearImpulse(vec(0, 0.2f, 0)); break;
                    case 2: b.setCollisionLayer(round % 2 ? 11 : 7); break;
                    case 3: RigidBodyUtil::addUserFlags(b.get(), 1u << (round % 8)); break;
                    case 4: b.setMaxLinearVelocity(50.0f); break;
                    case 5: {
                        Hw::cMatrix m;
                        b.getTransform(&m);
                        if (b.isKeyframed()) b.applyKeyframe(m);
                        Hw::cVec4 p;
                        b.getPosition(&p);
                        break;
                    }
                    case 6: b.setMotionTypeUnlessFixed(MotionType::kDynamic); break;
                    default: b.setLinearDamping(0.1f); break;
                    }
                }
            }
        });
    }
    go.store(true);
    for (std::thread& s : setters) s.join();
    stepper.join();
    EXPECT_EQ(stepped.load(), kSteps);
    for (auto& list : bodies)
        for (RigidBody& b : list) {
            Hw::cVec4 p;
            b.getPosition(&p);
            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
            EXPECT_EQ(b.getLinearDamping(), phys::truncateToHalf(0.1f));
        }
}

}  // namespace
