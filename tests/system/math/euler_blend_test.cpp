#include "math_test_util.h"

using mathtest::eulerMatrix;
using mathtest::maxDiff;

namespace {

Hw::cMatrix rotationOf(const Hw::cVec3& e)
{
    return eulerMatrix(e.x, e.y, e.z, 5);
}

}  // namespace

TEST(EulerBlend, InterpolateEndsAndNearlyEqualInputsCopyAllFourComponents)
{
    Hw::cVec4 e1{{0.1f, 0.2f, 0.3f}, 7.0f}, e2{{1.0f, -0.5f, 0.2f}, 8.0f}, out;
    InterpolateEuler(&out, e1, e2, 0.0f, 5);
    EXPECT_EQ(out.w, 7.0f);
    InterpolateEuler(&out, e1, e2, 1.5f, 5);
    EXPECT_EQ(out.w, 8.0f);
    Hw::cVec4 near{{0.1f, 0.2f, 0.31f}, 9.0f};
    InterpolateEuler(&out, e1, near, 0.5f, 5);
    EXPECT_EQ(out.x, e1.x);
    EXPECT_EQ(out.z, e1.z);
    EXPECT_EQ(out.w, 7.0f);
    InterpolateEuler(&out, Hw::cVec4{{0, 0, 0}, 0}, Hw::cVec4{{0, 1, 0}, 0}, 0.5f, 5);
    EXPECT_NEAR(out.y, 0.5f, 1e-6f);
    EXPECT_EQ(out.w, 1.0f);
}

TEST(EulerBlend, InterpolateFollowsTheSlerpForEveryOrder)
{
    mathtest::Rng rng;
    for (int order = 0; order <= 5; ++order) {
        for (int i = 0; i < 100; ++i) {
            Hw::cVec4 e1{rng.vec(-1.2f, 1.2f), 1}, e2{rng.vec(-1.2f, 1.2f), 1}, out;
            float t = rng.uniform(0.05f, 0.95f);
            InterpolateEuler(&out, e1, e2, t, order);
            Hw::cQuat q1, q2, q;
            QuaternionFromEulerOrdered(&q1, e1, order);
            QuaternionFromEulerOrdered(&q2, e2, order);
            if (Vec4Dot(q1, q2) > 0.999f) continue;
            QuaternionSlerp(&q, q1, q2, t);
            Hw::cMatrix expect;
            MatrixFromQuaternion(&expect, q);
            EXPECT_LT(maxDiff(eulerMatrix(out.x, out.y, out.z, order), expect), 2e-5f) << order;
        }
    }
}

TEST(EulerBlend, StableInterpolationOfEqualTriplesReturnsTheAnchorInput)
{
    Hw::cVec4 e1{{0.3f, 0.4f, 0.5f}, 3.0f}, e2{{0.3f, 0.4f, 0.5f}, 4.0f}, out;
    InterpolateEulerStable(&out, e1, e2, 0.3f);
    EXPECT_EQ(out.w, 3.0f);
    InterpolateEulerStable(&out, e1, e2, 0.7f);
    EXPECT_EQ(out.w, 4.0f);
}

TEST(EulerBlend, StableInterpolationNearThePoleHasNoHalfTurnJump)
{
    Hw::cVec4 e1{{0, 1.5707964f, 0}, 1}, e2{{0, 1.0f, 0}, 1}, out;
    InterpolateEulerStable(&out, e1, e2, 0.25f);
    EXPECT_NEAR(out.y, 1.5707964f - 0.25f * (1.5707964f - 1.0f), 2e-4f);
    EXPECT_NEAR(out.x, 0.0f, 1e-3f);
    EXPECT_NEAR(out.z, 0.0f, 1e-3f);
    EXPECT_EQ(out.w, 1.0f);

    // Walking through t gives a continuous path.
    Hw::cVec4 prev = e1;
    for (int k = 1; k <= 100; ++k) {
        InterpolateEulerStable(&out, e1, e2, k / 100.0f);
        Hw::cVec3 d;
        SubAngles3(&d, out, prev);
        EXPECT_LT(Vec3Length(d), 0.05f) << k;
        prev = out;
    }
}

TEST(EulerBlend, StableInterpolationFollowsTheRotationAwayFromThePole)
{
    mathtest::Rng rng;
    for (int i = 0; i < 300; ++i) {
        Hw::cVec4 e1{rng.vec(-3.0f, 3.0f), 1}, e2{rng.vec(-3.0f, 3.0f), 1}, out;
        e1.y = rng.uniform(-1.4f, 1.4f);
        e2.y = rng.uniform(-1.4f, 1.4f);
        float t = rng.uniform(0.05f, 0.95f);
        InterpolateEulerStable(&out, e1, e2, t);
        Hw::cQuat q1, q2, q;
        QuaternionFromEulerOrdered(&q1, e1, 5);
        QuaternionFromEulerOrdered(&q2, e2, 5);
        QuaternionSlerp(&q, q1, q2, t);
        Hw::cMatrix expect;
        MatrixFromQuaternion(&expect, q);
        EXPECT_LT(maxDiff(rotationOf(out), expect), 5e-5f);
        // The result is the solution nearer the anchor.
        const Hw::cVec3& anchor = t <= 0.5f ? static_cast<const Hw::cVec3&>(e1) : e2;
        Hw::cVec3 alt, d1, d2;
        AlternateEuler(&alt, out);
        SubAngles3(&d1, out, anchor);
        SubAngles3(&d2, alt, anchor);
        EXPECT_LE(Vec3LengthSq(d1), Vec3LengthSq(d2) + 1e-5f);
    }
}

TEST(EulerBlend, ComposeAndRelative)
{
    mathtest::Rng rng;
    for (int i = 0; i < 200; ++i) {
        Hw::cVec3 a = rng.vec(-1.4f, 1.4f), b = rng.vec(-1.4f, 1.4f);
        Hw::cVec4 out;
        ComposeEuler(&out, a, Hw::cVec3{0, 0, 0});
        EXPECT_LT(mathtest::maxDiff(out, a), 1e-5f);
        EXPECT_EQ(out.w, 1.0f);

        ComposeEuler(&out, a, b);
        Hw::cMatrix ab;
        MatrixMultiply(&ab, rotationOf(a), rotationOf(b));
        EXPECT_LT(maxDiff(rotationOf(out), ab), 2e-5f);

        Hw::cVec4 back;
        RelativeEuler(&back, out, b);
        EXPECT_LT(maxDiff(rotationOf(back), rotationOf(a)), 2e-5f);
        RelativeEuler(&back, a, a);
        EXPECT_LT(maxDiff(rotationOf(back), mathtest::identity()), 2e-5f);

        Hw::cVec4 part;
        ComposeEulerPartial(&part, a, b, 1.0f);
        EXPECT_LT(maxDiff(rotationOf(part), ab), 2e-5f);
        ComposeEulerPartial(&part, a, b, 0.0f);
        EXPECT_LT(mathtest::maxDiff(part, a), 1e-5f);
        RelativeEulerPartial(&part, a, b, 1.0f);
        RelativeEuler(&back, a, b);
        EXPECT_LT(maxDiff(rotationOf(part), rotationOf(back)), 2e-5f);
    }
}
