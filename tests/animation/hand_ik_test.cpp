// The hand work on a three-part arm: reaching, stretching, weighting and
// restoring.
#include <gtest/gtest.h>

#include <cmath>

#include "animation/HandIk.h"
#include "pose_support.h"
#include "system/math/Matrix.h"
#include "system/math/Quaternion.h"
#include "system/math/Vector.h"

namespace {

using Animation::HandIk;
using Animation::HandIkParam;

Hw::cQuat axisAngle(Hw::cVec3 axis, float angle)
{
    Hw::cQuat q;
    Vec3Normalize(&axis, axis);
    QuaternionRotationAxis(&q, axis, angle);
    return q;
}

// Parts 0 upper arm, 1 forearm, 2 hand (a chain under the model) and 3 the
// target (under the model); the arm is 0.3 + 0.25 long and posed bent.
struct Arm {
    std::vector<int16_t> numbers{0, 1, 2, 3};
    std::vector<Hw::cVec4> local{{{0.0f, 1.5f, 0.0f}, 1}, {{0.3f, 0.0f, 0.0f}, 1}, {{0.25f, 0.0f, 0.0f}, 1},
                                 {{0.0f, 0.0f, 0.0f}, 1}};
    std::vector<Hw::cVec4> rest{{{0.0f, 1.5f, 0.0f}, 1}, {{0.3f, 1.5f, 0.0f}, 1}, {{0.55f, 1.5f, 0.0f}, 1},
                                {{0.0f, 0.0f, 0.0f}, 1}};
    animtest::TestModelData data;
    cObj model;
    AnimationUnitContext context;
    HandIk ik;

    Arm()
    {
        data.set(numbers, local, rest);
        model.partsBlock.create(4, 1);
        model.modelData = &data.data;
        cParts* r = model.partsBlock.records;
        for (int i = 0; i < 4; ++i) {
            r[i].partNumber = numbers[i];
            r[i].position = local[i];
        }
        r[0].parent = &model;
        r[1].parent = &r[0];
        r[2].parent = &r[1];
        r[3].parent = &model;
        r[0].rotation = axisAngle({0.2f, 0.3f, 1.0f}, -0.6f);
        r[1].rotation = axisAngle({0.1f, 1.0f, 0.2f}, 1.1f);
        r[2].rotation = axisAngle({1.0f, 0.0f, 0.3f}, 0.4f);
        context.model = &model;
        const HandIkParam param{0, 1, 2};
        EXPECT_TRUE(ik.attach(&context, &param));
    }
    cParts& part(int i) { return model.partsBlock.records[i]; }
    void pose()
    {
        model.updateMatrix();
        for (int i = 0; i < 4; ++i) part(i).updateMatrix();
    }
    void target(Hw::cVec3 at, const Hw::cQuat& q)
    {
        part(3).position = {at, 1.0f};
        part(3).rotation = q;
        ik.setTarget(&part(3));
        pose();
    }
    // Recomputes the world matrices from the written local rotations.
    void repose()
    {
        for (int i = 0; i < 3; ++i) part(i).updateMatrix();
    }
};

Hw::cVec3 at(const cParts& p) { return {p.worldMatrix.m[3][0], p.worldMatrix.m[3][1], p.worldMatrix.m[3][2]}; }

void expectOrientation(const cParts& a, const cParts& b, float tolerance)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(a.worldMatrix.m[r][c], b.worldMatrix.m[r][c], tolerance) << r << c;
}

TEST(HandIk, AttachFindsTheChainAndItsRestLengths)
{
    Arm arm;
    EXPECT_EQ(arm.ik.enabled, 1u);
    EXPECT_FLOAT_EQ(arm.ik.upperLength, 0.3f);
    EXPECT_FLOAT_EQ(arm.ik.foreLength, 0.25f);
    EXPECT_FLOAT_EQ(arm.ik.handRestOffset.x, 0.25f);
    HandIk other;
    for (const HandIkParam bad : {HandIkParam{0, 1, 9}, HandIkParam{-1, 1, 2}, HandIkParam{0, 77, 2}}) {
        EXPECT_FALSE(other.attach(&arm.context, &bad));
        Animation::PostControl::WorkChain chain;
        EXPECT_FALSE(chain.add(other, &arm.context, &bad));
        EXPECT_EQ(chain.head(), nullptr);
    }
}

TEST(HandIk, FullWeightPutsTheHandOnAReachableTarget)
{
    for (const Hw::cVec3 p : {Hw::cVec3{0.2f, 1.2f, 0.25f}, Hw::cVec3{-0.1f, 1.7f, 0.3f}, Hw::cVec3{0.35f, 1.5f, -0.2f}}) {
        Arm arm;
        arm.target(p, axisAngle({0.3f, -1.0f, 0.5f}, 0.9f));
        ASSERT_TRUE(arm.ik.apply());
        EXPECT_NEAR(at(arm.part(2)).x, p.x, 1e-4f);
        EXPECT_NEAR(at(arm.part(2)).y, p.y, 1e-4f);
        EXPECT_NEAR(at(arm.part(2)).z, p.z, 1e-4f);
        expectOrientation(arm.part(2), arm.part(3), 1e-4f);
        EXPECT_TRUE(arm.part(0).partFlags & cParts::kFlagChanged);
        // The written local rotations rebuild the same chain.
        arm.repose();
        EXPECT_NEAR(at(arm.part(2)).x, p.x, 1e-4f);
        EXPECT_NEAR(at(arm.part(2)).y, p.y, 1e-4f);
        EXPECT_NEAR(at(arm.part(2)).z, p.z, 1e-4f);
        expectOrientation(arm.part(2), arm.part(3), 1e-4f);
    }
}

TEST(HandIk, AnUnreachableTargetStretchesTheArmTowardIt)
{
    Arm arm;
    const Hw::cVec3 p{1.5f, 2.0f, 0.4f};
    arm.target(p, {{0, 0, 0}, 1});
    ASSERT_TRUE(arm.ik.apply());
    const Hw::cVec3 s = at(arm.part(0)), e = at(arm.part(1)), h = at(arm.part(2));
    Hw::cVec3 toP{p.x - s.x, p.y - s.y, p.z - s.z}, toE{e.x - s.x, e.y - s.y, e.z - s.z},
        toH{h.x - s.x, h.y - s.y, h.z - s.z};
    Vec3Normalize(&toP, toP);
    EXPECT_NEAR(Vec3Dot(toP, toE), 0.3f, 1e-4f);
    EXPECT_NEAR(Vec3Dot(toP, toH), 0.55f, 1e-4f);
}

TEST(HandIk, ZeroWeightChangesNothingAndRestoreBringsBackTheRotations)
{
    Arm arm;
    arm.target({0.2f, 1.2f, 0.25f}, {{0, 0, 0}, 1});
    arm.ik.fadeOut(0.0f);
    arm.ik.update(0.016f);
    ASSERT_EQ(arm.ik.fader.weight, 0.0f);
    const Hw::cMatrix before = arm.part(2).worldMatrix;
    EXPECT_FALSE(arm.ik.apply());
    EXPECT_EQ(std::memcmp(&before, &arm.part(2).worldMatrix, sizeof before), 0);
    EXPECT_EQ(arm.ik.modified, 0u);

    Arm moved;
    for (int i = 0; i < 3; ++i) moved.part(i).angles = {{0.1f * i, -0.2f, 0.3f}, 1.0f};
    moved.target({0.2f, 1.2f, 0.25f}, {{0, 0, 0}, 1});
    Hw::cVec4 saved[3];
    for (int i = 0; i < 3; ++i) saved[i] = moved.part(i).angles;
    ASSERT_TRUE(moved.ik.apply());
    EXPECT_NE(moved.part(1).angles.x, saved[1].x);
    moved.ik.restoreParts();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(std::memcmp(&saved[i], &moved.part(i).angles, sizeof saved[i]), 0) << i;
    EXPECT_EQ(moved.ik.modified, 0u);

    Arm none;  // no target: nothing
    EXPECT_FALSE(none.ik.apply());
}

TEST(HandIk, HalfWeightTurnsHalfWay)
{
    Arm full, half;
    const Hw::cQuat q = axisAngle({0.0f, 0.0f, 1.0f}, 0.8f);
    full.target({0.2f, 1.2f, 0.25f}, q);
    half.target({0.2f, 1.2f, 0.25f}, q);
    half.ik.fader.weight = 0.5f;
    const Hw::cMatrix start = half.part(0).worldMatrix;
    ASSERT_TRUE(full.ik.apply());
    ASSERT_TRUE(half.ik.apply());
    // The upper arm's turn at half weight is half the angle of the full one.
    auto angleBetween = [](const Hw::cMatrix& a, const Hw::cMatrix& b) {
        Hw::cMatrix inv, d;
        MatrixInverse(&inv, a);
        MatrixMultiply(&d, inv, b);
        d.m[3][0] = d.m[3][1] = d.m[3][2] = 0.0f;
        Hw::cQuat q;
        QuaternionRotationMatrix(&q, d);
        return 2.0f * std::acos(std::fmin(1.0f, std::fabs(q.w)));
    };
    EXPECT_NEAR(angleBetween(start, half.part(0).worldMatrix), 0.5f * angleBetween(start, full.part(0).worldMatrix),
                1e-4f);
}

}  // namespace

namespace {

TEST(HandIk, ATargetOnTheShoulderIsSkippedForTheFrame)
{
    Arm arm;
    arm.pose();
    const Hw::cVec3 s = at(arm.part(0));
    arm.target(s, {{0, 0, 0}, 1});
    const Hw::cMatrix before = arm.part(1).worldMatrix;
    EXPECT_FALSE(arm.ik.apply());
    EXPECT_EQ(std::memcmp(&before, &arm.part(1).worldMatrix, sizeof before), 0);
    EXPECT_EQ(arm.ik.modified, 0u);
}

}  // namespace
