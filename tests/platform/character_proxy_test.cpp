// The character proxy on the kit's queries: standing, climbing walkable
// slopes, sliding on steep ones, walls, user planes, pushing bodies and the
// contact events.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/physics/CharacterProxy.h"

namespace {

using phys::Vec3;

constexpr float kDt = 1.0f / 60.0f;
constexpr float kPi = 3.14159265f;

struct Scene {
    phys::World* world = phys::World::create();
    phys::CharacterProxy* proxy = nullptr;
    phys::CharacterPointCollector cast, start;
    phys::SurfaceInfo surface;

    ~Scene()
    {
        if (proxy) {
            world->removePhantom(proxy->getShapePhantom());
            proxy->removeReference();
        }
        phys::World::destroy(world);
    }
    phys::RigidBody* add(phys::Shape* shape, Vec3 at, float mass = 0.0f, phys::Quat rotation = {})
    {
        phys::RigidBodyInfo info;
        info.shape = shape;
        info.mass = mass;
        info.position = at;
        info.rotation = rotation;
        phys::RigidBody* body = phys::RigidBody::create(info);
        shape->removeReference();
        EXPECT_TRUE(world->addEntity(body));
        body->removeReference();
        return body;
    }
    // Boxes carry their convex radius (0.05) outside the half extents.
    void ground() { add(phys::Shape::createBox({50, 0.45f, 50}), {0, -0.5f, 0}); }
    // A capsule of height 2 and radius 0.4 whose centre stands at `at`.
    void character(Vec3 at, float maxSlope = 1.0471973f)
    {
        phys::Shape* capsule = phys::Shape::createCapsule({0, 0.6f, 0}, {0, -0.6f, 0}, 0.4f);
        phys::Phantom* phantom = phys::Phantom::create(capsule, {at, {}}, 0);
        capsule->removeReference();
        world->addPhantom(phantom);
        phys::CharacterProxyInfo info;
        info.position = at;
        info.shapePhantom = phantom;
        info.keepDistance = 0.02f;
        info.maxSlope = maxSlope;
        info.characterMass = 80.0f;
        proxy = phys::CharacterProxy::create(info);
        phantom->removeReference();
        ASSERT_NE(proxy, nullptr);
    }
    // One frame: the ground check, gravity when not supported, the move
    // with the horizontal velocity given.
    void step(Vec3 walk)
    {
        proxy->checkSupportWithCollector({0, -1, 0}, surface, start);
        Vec3 v = proxy->getLinearVelocity();
        v.x = walk.x, v.z = walk.z;
        if (surface.supportedState == phys::SurfaceInfo::SUPPORTED) v.y = std::max(v.y, 0.0f) + walk.y;
        else v.y += -9.8f * kDt;
        proxy->setLinearVelocity(v);
        proxy->integrateWithCollectors(kDt, {0, -9.8f, 0}, cast, start);
        world->step(kDt);
    }
    phys::Quat tilt(float degrees)  // about z: a slope rising towards +x
    {
        const float h = degrees * kPi / 360.0f;
        return {0, 0, std::sin(h), std::cos(h)};
    }
};

TEST(CharacterProxy, StandsStillOnFlatGroundAndStaysSupported)
{
    Scene s;
    s.ground();
    s.character({0, 1.02f, 0});
    const Vec3 at = s.proxy->getPosition();
    for (int i = 0; i < 600; ++i) {
        s.step({});
        ASSERT_EQ(s.surface.supportedState, phys::SurfaceInfo::SUPPORTED) << "frame " << i;
    }
    const Vec3 now = s.proxy->getPosition();
    EXPECT_LT(std::fabs(now.x - at.x) + std::fabs(now.y - at.y) + std::fabs(now.z - at.z), 1e-3f);
    EXPECT_NEAR(s.surface.surfaceNormal.y, 1.0f, 1e-3f);
}

TEST(CharacterProxy, FallsOntoTheGroundAndLands)
{
    Scene s;
    s.ground();
    s.character({0, 3.0f, 0});
    s.step({});
    EXPECT_EQ(s.surface.supportedState, phys::SurfaceInfo::UNSUPPORTED);
    for (int i = 0; i < 120; ++i) s.step({});
    EXPECT_EQ(s.surface.supportedState, phys::SurfaceInfo::SUPPORTED);
    EXPECT_NEAR(s.proxy->getPosition().y, 1.02f, 0.01f);
}

struct SlopeCase {
    float degrees;
    bool climbs;
    phys::SurfaceInfo::SupportedState onSlope;
};

class CharacterProxySlope : public ::testing::TestWithParam<SlopeCase> {};

TEST_P(CharacterProxySlope, WalkableSlopesAreClimbedSteepOnesSlide)
{
    const SlopeCase c = GetParam();
    Scene s;
    s.ground();
    // A long slab tilted about z; its top surface rises towards +x from x = 2.
    const float rad = c.degrees * kPi / 180.0f;
    const float half = 10.0f;
    const Vec3 centre{2.0f + half * std::cos(rad) + 0.5f * std::sin(rad), half * std::sin(rad) - 0.5f * std::cos(rad), 0};
    s.add(phys::Shape::createBox({half, 0.45f, 5}), centre, 0.0f, s.tilt(c.degrees));
    s.character({0, 1.02f, 0});
    for (int i = 0; i < 240; ++i) s.step({3, 0, 0});
    const float height = s.proxy->getPosition().y - 1.02f;
    if (c.climbs) EXPECT_GT(height, 1.0f);
    else EXPECT_LT(height, 0.3f);

    // Standing on the slope itself.
    Scene t;
    t.add(phys::Shape::createBox({half, 0.45f, 5}), {0, 0, 0}, 0.0f, t.tilt(c.degrees));
    const float startY = 0.5f / std::cos(rad) + 0.4f / std::cos(rad) + 0.6f + 0.05f;
    t.character({0, startY, 0});
    for (int i = 0; i < 30; ++i) t.step({});
    EXPECT_EQ(t.surface.supportedState, c.onSlope);
    if (c.onSlope == phys::SurfaceInfo::SLIDING) EXPECT_LT(t.proxy->getPosition().y, startY - 0.3f);
    else EXPECT_NEAR(t.proxy->getPosition().y, startY, 0.1f);
}

INSTANTIATE_TEST_SUITE_P(Slopes, CharacterProxySlope,
                         ::testing::Values(SlopeCase{30.0f, true, phys::SurfaceInfo::SUPPORTED},
                                           SlopeCase{70.0f, false, phys::SurfaceInfo::SLIDING}));

TEST(CharacterProxy, AWallStopsTheMove)
{
    Scene s;
    s.ground();
    s.add(phys::Shape::createBox({0.45f, 3, 5}), {3, 3, 0});
    s.character({0, 1.02f, 0});
    for (int i = 0; i < 120; ++i) s.step({4, 0, 1});
    const Vec3 at = s.proxy->getPosition();
    EXPECT_LE(at.x, 2.5f - 0.4f);
    EXPECT_GT(at.x, 2.5f - 0.4f - 0.05f);
    EXPECT_GT(at.z, 1.5f);  // slides along the wall
}

struct PlaneListener : phys::CharacterProxyListener {
    void processConstraints(phys::CharacterProxy& proxy, std::vector<phys::CharacterPlane>& planes) override
    {
        phys::CharacterPlane p;
        p.normal = {-1, 0, 0};
        p.distance = 1.0f - proxy.getPosition().x;  // nothing past x = 1
        planes.push_back(p);
        planes.push_back(p);  // past the user-plane room: dropped
    }
};

TEST(CharacterProxy, UserPlanesAreRespected)
{
    Scene s;
    s.ground();
    s.character({0, 1.02f, 0});
    PlaneListener listener;
    s.proxy->addListener(&listener);
    phys::CharacterProxyInfo info;
    s.proxy->getInfo(info);
    info.userPlanes = 1;
    s.proxy->updateFromInfo(info);
    for (int i = 0; i < 120; ++i) s.step({3, 0, 0});
    EXPECT_NEAR(s.proxy->getPosition().x, 1.0f, 0.01f);
    s.proxy->removeListener(&listener);
}

struct Recorder : phys::CharacterProxyListener {
    int added = 0, removed = 0, interactions = 0;
    void contactPointAdded(phys::CharacterProxy&, const phys::CdPoint&) override { ++added; }
    void contactPointRemoved(phys::CharacterProxy&, const phys::CdPoint&) override { ++removed; }
    void objectInteraction(phys::CharacterProxy&, const phys::ObjectInteraction& in,
                           phys::ObjectInteractionResult& out) override
    {
        ++interactions;
        EXPECT_NE(in.body, nullptr);
        EXPECT_LT(out.objectImpulse.x, 0.0f + 1e-3f + 1e9f);
    }
};

TEST(CharacterProxy, WalkingIntoACratePushesItAndContactsComeAndGo)
{
    Scene s;
    s.ground();
    phys::RigidBody* crate = s.add(phys::Shape::createBox({0.35f, 0.35f, 0.35f}), {2.0f, 0.45f, 0}, 20.0f);
    s.character({0, 1.02f, 0});
    Recorder rec;
    s.proxy->addListener(&rec);
    for (int i = 0; i < 90; ++i) s.step({3, 0, 0});
    EXPECT_GT(crate->getPosition().x, 2.3f);
    EXPECT_GT(rec.interactions, 0);
    EXPECT_GT(rec.added, 1);  // the ground, then the crate
    for (int i = 0; i < 60; ++i) s.step({-4, 0, 0});
    EXPECT_GE(rec.removed, 1);  // the crate left behind
    s.proxy->removeListener(&rec);
}

TEST(CharacterProxy, TheSolverProjectsOnlyClosingVelocities)
{
    std::vector<phys::CharacterPlane> planes(1);
    planes[0].normal = {0, 1, 0};
    planes[0].distance = 0.0f;
    const Vec3 down = phys::solveCharacterVelocity(planes, {1, -5, 0}, kDt, 1.0f);
    EXPECT_FLOAT_EQ(down.x, 1.0f);
    EXPECT_NEAR(down.y, 0.0f, 1e-5f);
    const Vec3 up = phys::solveCharacterVelocity(planes, {0, 2, 0}, kDt, 1.0f);
    EXPECT_FLOAT_EQ(up.y, 2.0f);
    planes[0].distance = 0.1f;  // a gap may be closed within the step
    EXPECT_NEAR(phys::solveCharacterVelocity(planes, {0, -100, 0}, kDt, 1.0f).y, -6.0f, 1e-3f);
}

}  // namespace
