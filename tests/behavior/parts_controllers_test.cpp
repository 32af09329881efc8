// The part look-at and aim controllers and the part chain: the damped angle
// step, defaults and set-up, tracking, freezing and limits, the custom axis,
// a rotation shared by two parts, and the chain from a part to the root.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "behavior/PartsControllers.h"
#include "behavior_physics_support.h"
#include "system/math/Angle.h"
#include "system/math/Matrix.h"

using namespace behaviortest;

namespace {

constexpr float kDeg = 0.017453292f;

TEST(AngleStep, DampedClampedSnappedAndEnlarged)
{
    struct Case {
        float current, target, fraction, minStep, maxStep;
        float out;
        bool reached;
    };
    const Case cases[] = {
        {0, 90 * kDeg, 0.1f, 0.1f * kDeg, 30 * kDeg, 9 * kDeg, false},   // a tenth of 90 degrees
        {0, 0.05f * kDeg, 0.1f, 0.1f * kDeg, 30 * kDeg, 0.05f * kDeg, true},  // within 0.1: snaps
        {0, 1 * kDeg, 0.1f, 0.5f * kDeg, 30 * kDeg, 0.5f * kDeg, false},  // 0.1 enlarged to 0.5
        {0, -1 * kDeg, 0.1f, 0.5f * kDeg, 30 * kDeg, -0.5f * kDeg, false},
        {0, 170 * kDeg, 0.5f, 0.1f * kDeg, 30 * kDeg, 30 * kDeg, false},  // limited to the step
        {170 * kDeg, -170 * kDeg, 0.25f, 0.1f * kDeg, 30 * kDeg, 175 * kDeg, false},  // the short way round
    };
    for (const Case& c : cases) {
        float out = 0.0f;
        EXPECT_EQ(cPartsLookAt::approachAngleStep(&out, c.current, c.target, c.fraction, c.minStep, c.maxStep),
                  c.reached)
            << c.current << " -> " << c.target;
        EXPECT_NEAR(out, c.out, 1e-5f) << c.current << " -> " << c.target;
    }
}

TEST(PartsLookAt, DefaultsAndSetupAfterTheAxisSettersDropsTheAxes)
{
    cPartsLookAt look;
    EXPECT_EQ(look.flags, 0u);
    EXPECT_FLOAT_EQ(look.max0, kHalfPi);
    EXPECT_FLOAT_EQ(look.min1, -kHalfPi);
    EXPECT_FLOAT_EQ(look.rate0, 0.1f);
    EXPECT_NEAR(look.maxStep1, 30 * kDeg, 1e-6f);
    EXPECT_FLOAT_EQ(look.minStep0, 0.0017453292f);
    EXPECT_EQ(look.matrix.m[0][0], 1.0f);
    look.setup(nullptr, 3, 4);
    EXPECT_EQ(look.flags, 0u) << "no entity: nothing";
    look.setAxis0Params(1, -1, 0.2f, 0.3f, 0.01f);
    look.setAxis1Params(1, -1, 0.2f, 0.3f, 0.01f);
    EXPECT_EQ(look.flags, cPartsLookAt::kAxis0 | cPartsLookAt::kAxis1);
    look.setAxis0Rates(0.5f, 0.6f, 0.07f);
    EXPECT_EQ(look.flags, cPartsLookAt::kAxis0 | cPartsLookAt::kAxis1);
    EXPECT_EQ(look.rate0, 0.5f);
    EXPECT_EQ(look.max0, 1.0f);
}

// Scenes whose objects carry a two-part model: part 0 the root, part 1 a
// tip one unit above it.
const Hw::cFilePackage* stripPackage()
{
    static const std::string bytes = [] {
        const std::vector<uint8_t> strip = qtxtools::writeWmb(qtxtools::makeSkinnedStripModel());
        return testsupport::packageString({{"dummy.wmb", std::string(strip.begin(), strip.end())}});
    }();
    static Hw::cFilePackage package;
    if (package.archive(0) == nullptr) package.setArchive(0, bytes.data(), bytes.size());
    return &package;
}

class Controllers : public EntityScene {
protected:
    void SetUp() override
    {
        EntityScene::SetUp();
        ModelHooks hooks = modelHooks();
        hooks.commonPackage = &stripPackage;
        setModelHooks(hooks);
        actor_ = system_->createEntity("actor", kPlainId, nullptr);
        ASSERT_NE(actor_, nullptr);
        owner_ = actor_->getBehavior();
        ASSERT_NE(owner_->getParts(1), nullptr);
        ASSERT_NE(owner_->getParts(0), owner_->getParts(1));
    }
    static Hw::cVec4 point(float x, float y, float z) { return behaviortest::p4(x, y, z); }
    Entity* actor_ = nullptr;
    Behavior* owner_ = nullptr;
};

TEST_F(Controllers, LookAtTracksFreezesReturnsAndStopsAtItsLimits)
{
    cPartsLookAt look;
    look.setup(actor_, 0, 0);
    look.setAxis0Params(kHalfPi, -kHalfPi, 0.1f, 30 * kDeg, 0.1f * kDeg);
    look.setAxis1Params(kHalfPi, -kHalfPi, 0.1f, 30 * kDeg, 0.1f * kDeg);
    EXPECT_EQ(look.flags, cPartsLookAt::kEnabled | cPartsLookAt::kAxis0 | cPartsLookAt::kAxis1);
    const Hw::cVec4 right = point(10, 0, 0);  // 90 degrees of heading
    look.update(&right, 1, 1, false, false, 1.0f);
    EXPECT_NEAR(look.angles.y, 9 * kDeg, 1e-4f);
    EXPECT_NEAR(look.angles.x, 0.0f, 1e-6f);
    EXPECT_NEAR(look.change.y, 9 * kDeg, 1e-4f);
    EXPECT_EQ(owner_->getParts(0)->attachedMatrix, &look.matrix);
    // Frozen: unchanged.
    look.update(&right, 1, 1, false, true, 1.0f);
    EXPECT_NEAR(look.angles.y, 9 * kDeg, 1e-4f);
    EXPECT_EQ(look.change.y, 0.0f);
    // Track word 2: back toward 0.
    look.update(&right, 1, 2, false, false, 1.0f);
    EXPECT_NEAR(look.angles.y, 8.1f * kDeg, 1e-4f);
    // Behind the part: the heading stops at the 90-degree limit.
    const Hw::cVec4 behind = point(0.1f, 0, -10);
    for (int i = 0; i < 100; ++i) look.update(&behind, 1, 1, false, false, 1.0f);
    EXPECT_FLOAT_EQ(look.angles.y, kHalfPi);
    // Upward target: pitch is negated elevation.
    cPartsLookAt up;
    up.setup(actor_, 0, 0);
    up.setAxis0Params(kHalfPi, -kHalfPi, 0.1f, 30 * kDeg, 0.1f * kDeg);
    const Hw::cVec4 above = point(0, 10, 10);
    up.update(&above, 1, 1, false, false, 1.0f);
    EXPECT_NEAR(up.angles.x, -4.5f * kDeg, 1e-4f);
    EXPECT_EQ(up.angles.y, 0.0f) << "axis 1 is off";
    // Reached within the minimum step.
    for (int i = 0; i < 200 && !up.reached0; ++i) up.update(&above, 1, 1, false, false, 1.0f);
    EXPECT_EQ(up.reached0, 1u);
    EXPECT_NEAR(up.angles.x, -45 * kDeg, 1e-4f);
}

TEST_F(Controllers, TheMatrixIsRxRyRzOrAboutTheCustomAxis)
{
    cPartsLookAt look;
    look.setup(actor_, 0, 0);
    Hw::cVec4 a{};
    a.x = 0.3f, a.y = 0.4f;
    look.setAngles(&a);  // custom axis (1, 0, 0) then Ry: Rx * Ry
    const float cx = std::cos(0.3f), sx = std::sin(0.3f), cy = std::cos(0.4f), sy = std::sin(0.4f);
    EXPECT_NEAR(look.matrix.m[0][0], cy, 1e-5f);
    EXPECT_NEAR(look.matrix.m[1][0], sx * sy, 1e-5f);
    EXPECT_NEAR(look.matrix.m[1][1], cx, 1e-5f);
    // Without the custom axis: Rx * Ry * Rz of the three angles.
    cPartsLookAt plain;
    plain.setup(actor_, 0, 0);
    plain.setAxis0Params(kHalfPi, -kHalfPi, 0.5f, 1.0f, 0.001f);
    plain.setAxis1Params(kHalfPi, -kHalfPi, 0.5f, 1.0f, 0.001f);
    plain.angles.z = 0.2f;
    const Hw::cVec4 high = point(5, 5, 5);
    plain.update(&high, 1, 1, false, false, 1.0f);
    Hw::cMatrix expected;
    MatrixFromEuler(&expected, Hw::cVec3{plain.angles.x, plain.angles.y, plain.angles.z}, 5);
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) EXPECT_NEAR(plain.matrix.m[r][k], expected.m[r][k], 1e-6f) << r << k;
    // Unbound: update changes nothing.
    look.reset();
    const Hw::cVec4 t = point(1, 0, 0);
    look.update(&t, 1, 1, false, false, 1.0f);
    EXPECT_EQ(look.angles.x, 0.0f);
    EXPECT_EQ(look.matrix.m[0][0], 1.0f);
}

TEST_F(Controllers, BindingMarksThePartExternallyRotated)
{
    cPartsLookAt look;
    look.setup(actor_, 1, 0);
    cParts* p = owner_->getParts(1);
    Hw::cMatrix other{};
    p->attachedMatrix = &other;
    EXPECT_EQ(look.bindPartsWork(), p);
    EXPECT_NE(p->partFlags & cParts::kFlagExtraFirst, 0);
    EXPECT_EQ(p->attachedMatrix, nullptr);
    look.flags |= cPartsLookAt::kNotExternal;
    look.bindPartsWork();
    EXPECT_EQ(p->partFlags & cParts::kFlagExtraFirst, 0);
}

TEST_F(Controllers, ASecondAimPartHalvesTheRotationAndSharesTheMatrix)
{
    const Hw::cVec4 right = point(10, 1, 0);
    const Hw::cVec4 zero{};
    cPartsAim single;
    single.setup(actor_, 1, -1);
    single.setRange(&zero, kHalfPi, kHalfPi);
    single.update(&right, true);
    EXPECT_NEAR(single.yaw, 9 * kDeg, 1e-3f);
    const float singleCos = single.outMatrix.m[0][0];

    cPartsAim shared;
    shared.setup(actor_, 1, 0);
    shared.setRange(&zero, kHalfPi, kHalfPi);
    shared.update(&right, true);
    EXPECT_NEAR(shared.yaw, 9 * kDeg, 1e-3f) << "the angle itself is not halved";
    EXPECT_NEAR(singleCos, std::cos(9 * kDeg), 1e-3f);
    EXPECT_NEAR(shared.outMatrix.m[0][0], std::cos(4.5f * kDeg), 1e-3f);
    EXPECT_EQ(owner_->getParts(1)->attachedMatrix, &shared.outMatrix);
    EXPECT_EQ(owner_->getParts(0)->attachedMatrix, &shared.outMatrix);

    // Limits clamp the goal; not aiming returns toward 0.
    cPartsAim limited;
    limited.setup(actor_, 1, -1);
    limited.setLimits(&zero, 5 * kDeg, kHalfPi, -5 * kDeg, -kHalfPi);
    for (int i = 0; i < 100; ++i) limited.update(&right, true);
    EXPECT_NEAR(limited.yaw, 5 * kDeg, 1e-3f);
    limited.update(&right, false);
    EXPECT_NEAR(limited.yaw, 4.5f * kDeg, 1e-3f);
    limited.release();
    EXPECT_EQ(limited.yaw, 0.0f);
    EXPECT_EQ(owner_->getParts(1)->attachedMatrix, nullptr);
    EXPECT_EQ(limited.getPartsWork(), nullptr) << "unbound";
}

TEST_F(Controllers, AChainRunsFromTheRootToThePart)
{
    PartsChain chain;
    auto allocate = [](std::size_t size) { return std::malloc(size); };
    auto release = [](void* p) { std::free(p); };
    ASSERT_TRUE(chain.build(allocate, release, owner_, 1));
    ASSERT_EQ(chain.count, 2u);
    EXPECT_EQ(chain.parts[0], owner_->getParts(0));
    EXPECT_EQ(chain.parts[1], owner_->getParts(1));
    EXPECT_EQ(chain.rootMatrix, &owner_->worldMatrix);
    owner_->worldMatrix.m[3][0] = 5.0f;
    chain.update();
    EXPECT_NEAR(chain.parts[0]->worldMatrix.m[3][0], 5.0f, 1e-5f);
    EXPECT_NEAR(chain.parts[1]->worldMatrix.m[3][0], 5.0f, 1e-5f);
    chain.release(release);
    EXPECT_EQ(chain.parts, nullptr);
    EXPECT_EQ(chain.count, 0u);
    EXPECT_EQ(chain.rootMatrix, nullptr);
    EXPECT_FALSE(chain.build(allocate, release, owner_, 9));
}

}  // namespace
