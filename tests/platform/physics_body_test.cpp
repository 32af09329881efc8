// The kit's body semantics: packed damping and velocity limits, the volume
// inertia computer, motion types that keep their dynamic motion, bodies that
// move by their velocities, activation and clones.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/physics/PhysicsKit.h"

namespace {

using phys::MotionType;
using phys::Vec3;

float length(const Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

TEST(PackedValues, HalfFloatsKeepTheUpperSixteenBits)
{
    EXPECT_EQ(phys::truncateToHalf(0.3f), 0.298828125f);
    EXPECT_EQ(phys::truncateToHalf(1.0f), 1.0f);
    EXPECT_EQ(phys::truncateToHalf(-2.5f), -2.5f);
    EXPECT_EQ(phys::truncateToHalf(0.0f), 0.0f);
    float v = 1.2345678f, t = phys::truncateToHalf(v);
    uint32_t bits;
    std::memcpy(&bits, &t, sizeof bits);
    EXPECT_EQ(bits & 0xffffu, 0u);
    EXPECT_LE(t, v);
    EXPECT_GT(t, v * 0.99f);
}

TEST(PackedValues, VelocityCodesRoundUpInAGeometricTable)
{
    EXPECT_EQ(phys::unpackVelocity(0), 0.0f);
    EXPECT_EQ(phys::unpackVelocity(1), phys::kMinPackedVelocity);
    EXPECT_EQ(phys::unpackVelocity(255), phys::kMaxPackedVelocity);
    EXPECT_GE(phys::kMaxPackedVelocity, 1000.0f);
    // Every step has the same ratio.
    const double ratio = double(phys::unpackVelocity(2)) / phys::unpackVelocity(1);
    for (int code = 2; code < 256; ++code) {
        const double r = double(phys::unpackVelocity(uint8_t(code))) / phys::unpackVelocity(uint8_t(code - 1));
        ASSERT_NEAR(r, ratio, 1e-5) << code;
    }
    struct Case {
        float value;
        float expected;  // NaN: the entry found by rounding up
    } cases[] = {
        {0.005f, 0.0f}, {0.0f, 0.0f}, {-3.0f, 0.0f}, {std::nanf(""), 0.0f},
        {phys::kMinPackedVelocity, phys::kMinPackedVelocity}, {1e9f, phys::kMaxPackedVelocity},
        {INFINITY, phys::kMaxPackedVelocity}, {phys::kMaxPackedVelocity, phys::kMaxPackedVelocity},
    };
    for (const Case& c : cases) EXPECT_EQ(phys::unpackVelocity(phys::packVelocity(c.value)), c.expected) << c.value;
    // Any value in range reads back as the smallest entry not below it.
    for (float v : {0.0100f, 0.5f, 1.0f, 5.0f, 160.0f, 200.0f, 999.0f, 2000.0f}) {
        const uint8_t code = phys::packVelocity(v);
        EXPECT_GE(phys::unpackVelocity(code), v);
        EXPECT_LT(phys::unpackVelocity(uint8_t(code - 1)), v);
    }
}

// ---------------------------------------------------------- mass props --

void expectTensor(const phys::MassProperties& p, float xx, float yy, float zz, float tolerance)
{
    EXPECT_NEAR(p.inertia[0][0], xx, std::fabs(xx) * tolerance);
    EXPECT_NEAR(p.inertia[1][1], yy, std::fabs(yy) * tolerance);
    EXPECT_NEAR(p.inertia[2][2], zz, std::fabs(zz) * tolerance);
    EXPECT_NEAR(p.inertia[0][1], 0.0f, 1e-5f);
    EXPECT_NEAR(p.inertia[0][2], 0.0f, 1e-5f);
    EXPECT_NEAR(p.inertia[1][2], 0.0f, 1e-5f);
}

std::vector<Vec3> cubePoints(float half, Vec3 offset = {})
{
    std::vector<Vec3> points;
    for (int i = 0; i < 8; ++i)
        points.push_back({offset.x + ((i & 1) ? half : -half), offset.y + ((i & 2) ? half : -half),
                          offset.z + ((i & 4) ? half : -half)});
    return points;
}

TEST(MassProperties, TheHullOfAUnitCubeHasTheBoxTensor)
{
    // Off-centre, with a point inside that adds nothing.
    std::vector<Vec3> points = cubePoints(0.5f, {2.0f, -1.0f, 0.5f});
    points.push_back({2.0f, -1.0f, 0.5f});
    phys::Shape* hull = phys::Shape::createConvexVertices(points.data(), uint32_t(points.size()));
    phys::Shape* box = phys::Shape::createBox({0.5f, 0.5f, 0.5f});
    phys::MassProperties h, b;
    ASSERT_TRUE(phys::computeShapeVolumeMassProperties(hull, 6.0f, &h));
    ASSERT_TRUE(phys::computeShapeVolumeMassProperties(box, 6.0f, &b));
    // A unit cube of mass m: m / 6 on each axis.
    expectTensor(h, 1.0f, 1.0f, 1.0f, 0.01f);
    expectTensor(b, 1.0f, 1.0f, 1.0f, 1e-6f);
    EXPECT_NEAR(h.volume, 1.0f, 1e-4f);
    EXPECT_EQ(h.mass, 6.0f);
    EXPECT_NEAR(h.centerOfMass.x, 2.0f, 1e-4f);
    EXPECT_NEAR(h.centerOfMass.y, -1.0f, 1e-4f);
    EXPECT_NEAR(h.centerOfMass.z, 0.5f, 1e-4f);
    hull->removeReference();
    box->removeReference();
}

TEST(MassProperties, SolidsOfEachKind)
{
    constexpr float kPi = 3.14159265f;
    phys::MassProperties p;
    phys::Shape* sphere = phys::Shape::createSphere(2.0f);
    ASSERT_TRUE(phys::computeShapeVolumeMassProperties(sphere, 5.0f, &p));
    expectTensor(p, 8.0f, 8.0f, 8.0f, 1e-5f);  // 2/5 m r^2
    EXPECT_NEAR(p.volume, 4.0f / 3.0f * kPi * 8.0f, 1e-3f);

    // A box of 2 x 4 x 6 turned 90 degrees about y by a transform shape.
    phys::Shape* box = phys::Shape::createBox({1.0f, 2.0f, 3.0f});
    const float s = std::sqrt(0.5f);
    phys::Shape* turned = phys::Shape::createTransform(box, {{0, 5, 0}, {0, s, 0, s}});
    ASSERT_TRUE(phys::computeShapeVolumeMassProperties(turned, 12.0f, &p));
    // m/12 (b^2 + c^2) with x and z swapped.
    expectTensor(p, 12.0f / 12 * (4 + 16), 12.0f / 12 * (4 + 36), 12.0f / 12 * (16 + 36), 1e-4f);
    EXPECT_NEAR(p.centerOfMass.y, 5.0f, 1e-5f);

    // A cylinder along x: m r^2 / 2 about the axis.
    phys::Shape* cylinder = phys::Shape::createCylinder({-1, 0, 0}, {1, 0, 0}, 0.5f);
    ASSERT_TRUE(phys::computeShapeVolumeMassProperties(cylinder, 4.0f, &p));
    expectTensor(p, 0.5f, 4.0f * (3 * 0.25f + 4.0f) / 12, 4.0f * (3 * 0.25f + 4.0f) / 12, 1e-4f);

    // A capsule of zero length is a sphere.
    phys::Shape* capsule = phys::Shape::createCapsule({0, 1, 0}, {0, 1, 0}, 1.0f);
    ASSERT_TRUE(phys::computeShapeVolumeMassProperties(capsule, 10.0f, &p));
    expectTensor(p, 4.0f, 4.0f, 4.0f, 1e-4f);
    EXPECT_NEAR(p.centerOfMass.y, 1.0f, 1e-6f);

    // Two equal spheres side by side: the parallel-axis terms.
    phys::Shape* left = phys::Shape::createTransform(sphere, {{-3, 0, 0}, {}});
    phys::Shape* right = phys::Shape::createTransform(sphere, {{3, 0, 0}, {}});
    phys::Shape* pair[] = {left, right};
    phys::Shape* list = phys::Shape::createList(pair, 2);
    ASSERT_TRUE(phys::computeShapeVolumeMassProperties(list, 10.0f, &p));
    expectTensor(p, 16.0f, 16.0f + 90.0f, 16.0f + 90.0f, 1e-4f);
    EXPECT_NEAR(p.centerOfMass.x, 0.0f, 1e-5f);

    // No volume: meshes, flat hulls, no mass.
    const Vec3 flat[] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}};
    phys::Shape* sheet = phys::Shape::createConvexVertices(flat, 4);
    EXPECT_FALSE(phys::computeShapeVolumeMassProperties(sheet, 1.0f, &p));
    EXPECT_EQ(p.mass, 0.0f);
    const uint32_t indices[] = {0, 1, 2};
    phys::MeshPart part{flat, 4, indices, 1, nullptr};
    phys::Shape* mesh = phys::Shape::createMesh(&part, 1);
    EXPECT_FALSE(phys::computeShapeVolumeMassProperties(mesh, 1.0f, &p));
    EXPECT_FALSE(phys::computeShapeVolumeMassProperties(sphere, 0.0f, &p));
    EXPECT_FALSE(phys::computeShapeVolumeMassProperties(nullptr, 1.0f, &p));

    for (phys::Shape* shape : {sphere, box, turned, cylinder, capsule, left, right, list, sheet, mesh})
        shape->removeReference();
}

// --------------------------------------------------------------- bodies --

struct Scene {
    phys::World* world = phys::World::create({{0, -10, 0}});
    phys::Shape* box = phys::Shape::createBox({0.5f, 0.5f, 0.5f});
    std::vector<phys::RigidBody*> bodies;
    ~Scene()
    {
        phys::World::destroy(world);
        for (phys::RigidBody* b : bodies) b->removeReference();
        box->removeReference();
    }
    phys::RigidBody* add(float mass, Vec3 position, MotionType type = MotionType::kDynamic)
    {
        phys::RigidBodyInfo info;
        info.shape = box;
        info.mass = mass;
        info.position = position;
        info.motionType = type;
        phys::RigidBody* body = phys::RigidBody::create(info);
        bodies.push_back(body);
        world->addEntity(body);
        return body;
    }
    void run(int steps, float dt = 1.0f / 60.0f)
    {
        for (int i = 0; i < steps; ++i) world->step(dt);
    }
};

TEST(KitBody, MotionTypesKeepTheDynamicMotionForTheWayBack)
{
    Scene scene;
    phys::RigidBody* body = scene.add(3.0f, {0, 10, 0});
    body->setLocalInertia({1.0f, 2.0f, 3.0f});
    for (MotionType type : {MotionType::kFixed, MotionType::kKeyframed, MotionType::kSphereInertia}) {
        body->setMotionType(type);
        EXPECT_EQ(body->getMotionType(), type);
        EXPECT_EQ(body->getMass(), 3.0f);
        EXPECT_EQ(body->getLocalInertia().z, 3.0f);
    }
    EXPECT_NEAR(body->getInverseMass(), 1.0f / 3.0f, 1e-7f);
    body->setMotionType(MotionType::kFixed);
    EXPECT_EQ(body->getInverseMass(), 0.0f);
    scene.run(10);
    EXPECT_EQ(body->getPosition().y, 10.0f);
    body->setMotionType(MotionType::kDynamic);
    EXPECT_EQ(body->getMass(), 3.0f);
    EXPECT_EQ(body->getLocalInertia().y, 2.0f);
    scene.run(10);
    EXPECT_LT(body->getPosition().y, 10.0f);  // back in the simulation

    // A body created without mass is fixed; made dynamic it moves by its
    // velocity alone, unmoved by gravity and impulses.
    phys::RigidBody* massless = scene.add(0.0f, {5, 10, 0});
    EXPECT_EQ(massless->getMotionType(), MotionType::kFixed);
    massless->setMotionType(MotionType::kDynamic);
    EXPECT_EQ(massless->getMotionType(), MotionType::kDynamic);
    massless->setLinearVelocity({0, 0, 1});
    massless->applyLinearImpulse({0, 100, 0});
    scene.run(60);
    EXPECT_NEAR(massless->getPosition().y, 10.0f, 1e-4f);
    EXPECT_NEAR(massless->getPosition().z, 1.0f, 1e-3f);
    // Given a mass it falls.
    massless->setMass(1.0f);
    scene.run(10);
    EXPECT_LT(massless->getPosition().y, 9.9f);
}

// Bodies leave the world's moving set from any place in it, also after
// motion changes have moved them in and out: whatever is in the world and
// dynamic keeps falling, whatever left stays where it was.
TEST(KitBody, BodiesLeaveAndRejoinTheSimulationInAnyOrder)
{
    Scene scene;
    std::vector<phys::RigidBody*> bodies;
    for (int i = 0; i < 12; ++i) bodies.push_back(scene.add(i % 4 == 3 ? 0.0f : 1.0f, {3.0f * float(i), 50.0f, 0.0f}));
    std::vector<bool> inWorld(bodies.size(), true);
    auto check = [&](const char* stage) {
        std::vector<float> before;
        for (phys::RigidBody* b : bodies) before.push_back(b->getPosition().y);
        scene.run(3);
        for (size_t i = 0; i < bodies.size(); ++i) {
            const bool moves = inWorld[i] && bodies[i]->getMotionType() != MotionType::kFixed;
            if (moves) {
                EXPECT_LT(bodies[i]->getPosition().y, before[i]) << stage << " body " << i;
            } else {
                EXPECT_EQ(bodies[i]->getPosition().y, before[i]) << stage << " body " << i;
            }
        }
    };
    check("start");
    // A motion change takes a body out of the native world and back in.
    bodies[1]->setMotionType(MotionType::kFixed);
    bodies[1]->setMotionType(MotionType::kDynamic);
    bodies[3]->setMotionType(MotionType::kDynamic);
    bodies[3]->setMass(1.0f);
    check("motion changes");
    for (int i : {0, 11, 5, 1, 3, 8}) {
        ASSERT_TRUE(scene.world->removeEntity(bodies[i]));
        inWorld[i] = false;
        check("removal");
    }
    for (int i : {5, 0}) {
        ASSERT_TRUE(scene.world->addEntity(bodies[i]));
        inWorld[i] = true;
    }
    check("back in");
    for (size_t i = 0; i < bodies.size(); ++i)
        if (inWorld[i]) {
            ASSERT_TRUE(scene.world->removeEntity(bodies[i]));
        }
    EXPECT_EQ(scene.world->getEntityCount(), 0u);
}

TEST(KitBody, KeyframedBodiesFollowTheirVelocitiesExactlyAndKeepThem)
{
    Scene scene;
    phys::RigidBody* body = scene.add(1.0f, {0, 0, 0}, MotionType::kKeyframed);
    // Half a turn about y per step, far beyond what the native integrator
    // takes in one step.
    body->setAngularVelocity({0, 3.14159265f * 60.0f, 0});
    body->setLinearVelocity({6, 0, 0});
    scene.run(1);
    const phys::Quat q = body->getRotation();
    EXPECT_NEAR(std::fabs(q.y), 1.0f, 1e-4f);
    EXPECT_NEAR(body->getPosition().x, 0.1f, 1e-5f);
    EXPECT_EQ(body->getLinearVelocity().x, 6.0f);
    EXPECT_EQ(body->getAngularVelocity().y, 3.14159265f * 60.0f);

    // The hard keyframe reaches a target in one step.
    const float s = std::sqrt(0.5f);
    body->applyHardKeyframe({1, 2, 3}, {s, 0, 0, s}, 60.0f);
    scene.run(1);
    EXPECT_NEAR(body->getPosition().x, 1.0f, 1e-4f);
    EXPECT_NEAR(body->getPosition().y, 2.0f, 1e-4f);
    EXPECT_NEAR(body->getPosition().z, 3.0f, 1e-4f);
    const phys::Quat r = body->getRotation();
    EXPECT_NEAR(std::fabs(r.x * s + r.w * s), 1.0f, 1e-4f);
    // With output places it only computes.
    Vec3 linear, angular;
    body->applyHardKeyframe({1, 2, 4}, {s, 0, 0, s}, 60.0f, &linear, &angular);
    EXPECT_NEAR(linear.z, 60.0f, 1e-3f);
    EXPECT_NEAR(length(angular), 0.0f, 1e-3f);
    EXPECT_NEAR(body->getLinearVelocity().z, 180.0f, 1e-2f);  // the last keyframe's
}

TEST(KitBody, DampingDecaysExponentiallyAndVelocitiesAreClamped)
{
    Scene scene;
    phys::RigidBody* damped = scene.add(1.0f, {0, 0, 0});
    damped->setGravityFactor(0.0f);
    damped->setLinearDamping(2.0f);
    damped->setLinearVelocity({10, 0, 0});
    scene.run(30);  // half a second
    EXPECT_NEAR(damped->getLinearVelocity().x, 10.0f * std::exp(-1.0f), 0.05f);

    phys::RigidBody* spinner = scene.add(1.0f, {20, 0, 0});
    spinner->setGravityFactor(0.0f);
    spinner->setAngularDamping(0.0f);
    spinner->setMaxAngularVelocity(3.0f);
    spinner->setAngularVelocity({0, 0, 50});
    scene.run(1);
    EXPECT_LE(length(spinner->getAngularVelocity()), spinner->getMaxAngularVelocity() + 1e-4f);
    EXPECT_GE(spinner->getMaxAngularVelocity(), 3.0f);
}

TEST(KitBody, ActivationAndDeactivation)
{
    Scene scene;
    phys::RigidBody* body = scene.add(1.0f, {0, 10, 0});
    EXPECT_TRUE(body->isActive());
    body->setLinearVelocity({1, 0, 0});
    body->requestDeactivation();
    EXPECT_FALSE(body->isActive());
    EXPECT_EQ(length(body->getLinearVelocity()), 0.0f);
    scene.run(10);
    EXPECT_EQ(body->getPosition().y, 10.0f);  // asleep in the air
    body->applyLinearImpulse({0, 1, 0});
    EXPECT_TRUE(body->isActive());

    // Without deactivation a resting body stays awake.
    phys::Shape* slab = phys::Shape::createBox({20, 0.5f, 20});
    phys::RigidBodyInfo info;
    info.shape = slab;
    info.mass = 0.0f;
    info.position = {0, -0.55f, 0};
    phys::RigidBody* ground = phys::RigidBody::create(info);
    scene.world->addEntity(ground);
    ground->removeReference();
    slab->removeReference();
    EXPECT_FALSE(ground->isActive());
    phys::RigidBody* sleeper = scene.add(1.0f, {3, 0.6f, 0});
    phys::RigidBody* waker = scene.add(1.0f, {-3, 0.6f, 0});
    waker->enableDeactivation(false);
    scene.run(300);
    EXPECT_FALSE(sleeper->isActive());
    EXPECT_TRUE(waker->isActive());
}

TEST(KitBody, ACloneCopiesTheBodyButNotItsPlace)
{
    Scene scene;
    phys::RigidBody* body = scene.add(2.0f, {1, 2, 3});
    body->setName("crate._01a");
    body->setLocalInertia({0.5f, 0.6f, 0.7f});
    body->setLinearDamping(0.3f);
    body->setGravityFactor(0.5f);
    body->setMaxLinearVelocity(12.0f);
    body->setFilterInfo(0x00050007);
    body->setUserData(0x1234);
    body->setLinearVelocity({1, 0, 0});
    body->setMotionType(MotionType::kKeyframed);

    phys::RigidBody* copy = body->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getWorld(), nullptr);
    EXPECT_EQ(copy->getUserData(), 0u);
    EXPECT_STREQ(copy->getName(), "crate._01a");
    EXPECT_NE(copy->getName(), body->getName());
    EXPECT_EQ(copy->getShape(), body->getShape());
    EXPECT_EQ(copy->getMotionType(), MotionType::kKeyframed);
    EXPECT_EQ(copy->getMass(), 2.0f);
    EXPECT_EQ(copy->getLocalInertia().y, 0.6f);
    EXPECT_EQ(copy->getLinearDamping(), 0.298828125f);
    EXPECT_EQ(copy->getGravityFactor(), 0.5f);
    EXPECT_EQ(copy->getMaxLinearVelocity(), body->getMaxLinearVelocity());
    EXPECT_EQ(copy->getFilterInfo(), 0x00050007u);
    EXPECT_EQ(copy->getPosition().z, 3.0f);
    EXPECT_EQ(copy->getLinearVelocity().x, 1.0f);
    copy->setMotionType(MotionType::kDynamic);
    EXPECT_EQ(copy->getLocalInertia().z, 0.7f);
    copy->removeReference();
}

TEST(KitBody, GravityFactorsFollowTheWorldsGravity)
{
    Scene scene;
    phys::RigidBody* body = scene.add(1.0f, {0, 100, 0});
    body->setGravityFactor(-1.0f);  // falls upwards
    scene.run(30);
    EXPECT_GT(body->getLinearVelocity().y, 4.9f);
    scene.world->setGravity({0, 0, 0});
    const float v = body->getLinearVelocity().y;
    scene.run(10);
    EXPECT_NEAR(body->getLinearVelocity().y, v, 1e-4f);
}

}  // namespace
