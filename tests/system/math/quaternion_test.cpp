#include "math_test_util.h"

using mathtest::eulerMatrix;
using mathtest::maxDiff;

namespace {

Hw::cQuat quat(const Hw::cVec3& e, int order)
{
    Hw::cQuat q;
    QuaternionFromEulerOrdered(&q, e, order);
    return q;
}

Hw::cMatrix qmat(const Hw::cQuat& q)
{
    Hw::cMatrix m;
    MatrixFromQuaternion(&m, q);
    return m;
}

float qdiff(const Hw::cQuat& a, const Hw::cQuat& b)
{
    return std::fmax(std::fmax(std::fabs(a.x - b.x), std::fabs(a.y - b.y)),
                     std::fmax(std::fabs(a.z - b.z), std::fabs(a.w - b.w)));
}

// Equal as rotations: q and -q are the same rotation.
float rotationDiff(const Hw::cQuat& a, const Hw::cQuat& b)
{
    Hw::cQuat n{{-b.x, -b.y, -b.z}, -b.w};
    return std::fmin(qdiff(a, b), qdiff(a, n));
}

}  // namespace

TEST(Quaternion, FromEulerMatchesTheMatrixOfEveryOrder)
{
    mathtest::Rng rng;
    for (int order = 0; order <= 5; ++order) {
        Hw::cQuat q = quat(Hw::cVec3{0, 0, 0}, order);
        EXPECT_EQ(q.x, 0.0f);
        EXPECT_EQ(q.w, 1.0f);
        for (int i = 0; i < 200; ++i) {
            Hw::cVec3 e = rng.vec(-3.1f, 3.1f);
            EXPECT_LT(maxDiff(qmat(quat(e, order)), eulerMatrix(e.x, e.y, e.z, order)), 3e-6f) << order;
        }
    }
    // Other order values are order 0 here (unlike MatrixFromEuler).
    Hw::cVec3 e{0.1f, 0.2f, 0.3f};
    EXPECT_EQ(qdiff(quat(e, 9), quat(e, 0)), 0.0f);
    EXPECT_EQ(qdiff(quat(e, -1), quat(e, 0)), 0.0f);
    Hw::cQuat q5;
    QuaternionFromEuler(&q5, e);
    EXPECT_EQ(qdiff(q5, quat(e, 5)), 0.0f);
}

TEST(Quaternion, EulerRoundTripsEveryOrder)
{
    mathtest::Rng rng;
    for (int order = 0; order <= 5; ++order) {
        Hw::cVec3 zero;
        EulerFromQuaternion(&zero, Hw::cQuat{{0, 0, 0}, 1}, order);
        EXPECT_EQ(zero.x, 0.0f);
        EXPECT_EQ(zero.y, 0.0f);
        EXPECT_EQ(zero.z, 0.0f);
        const int mid = mathtest::asinAxis(order);
        for (int i = 0; i < 300; ++i) {
            Hw::cVec3 e = rng.vec(-3.1f, 3.1f);
            float* a[3] = {&e.x, &e.y, &e.z};
            *a[mid] = rng.uniform(-1.5f, 1.5f);
            Hw::cQuat q = quat(e, order);
            Hw::cVec3 back;
            EulerFromQuaternion(&back, q, order);
            EXPECT_LT(mathtest::maxDiff(back, e), 5e-5f) << order;
            // The other solution describes the same rotation.
            Hw::cVec4 alt;
            EulerFromQuaternionAlt4(&alt, q, order);
            EXPECT_EQ(alt.w, 1.0f);
            EXPECT_LT(maxDiff(eulerMatrix(alt.x, alt.y, alt.z, order), qmat(q)), 1e-5f) << order;
            EXPECT_GT(mathtest::maxDiff(alt, e), 0.5f);
        }
    }
}

TEST(Quaternion, QuaternionToMatrixToQuaternionProperty)
{
    mathtest::Rng rng;
    for (int i = 0; i < 500; ++i) {
        Hw::cVec3 axis = rng.unit();
        Hw::cQuat q;
        QuaternionRotationAxis(&q, axis, rng.uniform(-6.0f, 6.0f));
        Hw::cMatrix m;
        MatrixRotationQuaternion(&m, q);
        Hw::cQuat back;
        QuaternionRotationMatrix(&back, m);
        EXPECT_LT(rotationDiff(back, q), 1e-5f);
    }
}

TEST(Quaternion, AsinArgumentOfOneGivesExactlyHalfPi)
{
    // Order 5 reads SafeAsin(-2(xz - wy)) = SafeAsin(2 * 0.5 * 1).
    Hw::cVec4 e;
    EulerFromQuaternion4(&e, Hw::cQuat{{0, 1, 0}, 0.5f}, 5);
    EXPECT_EQ(e.y, kHalfPi);
    EXPECT_EQ(e.w, 1.0f);
    EXPECT_FALSE(std::isnan(e.x) || std::isnan(e.z));
}

TEST(Quaternion, ClosestEulerPicksTheSolutionNearTheReference)
{
    Hw::cVec3 e{0.5f, 0.3f, -0.7f};
    Hw::cQuat q = quat(e, 5);
    Hw::cVec3 alt;
    AlternateEuler(&alt, e);
    Hw::cVec4 out;
    ClosestEulerFromQuaternion(&out, q, alt, 5);
    EXPECT_LT(mathtest::maxDiff(out, alt), 1e-5f);
    EXPECT_EQ(out.w, 1.0f);
    ClosestEulerFromQuaternion(&out, q, e, 5);
    EXPECT_LT(mathtest::maxDiff(out, e), 1e-5f);

    Hw::cVec4 a{{1, 2, 3}, 5};
    AlternateEuler(&a, Hw::cVec3{0.5f, 0.3f, -0.7f});
    EXPECT_EQ(a.w, 5.0f);
    EXPECT_FLOAT_EQ(a.y, kPi - 0.3f);
}

TEST(Quaternion, MultiplyComposesInRowVectorOrder)
{
    mathtest::Rng rng;
    for (int i = 0; i < 100; ++i) {
        Hw::cQuat a = quat(rng.vec(-3, 3), 5), b = quat(rng.vec(-3, 3), 5), ab, ba;
        QuaternionMultiply(&ab, a, b);
        Hw::cMatrix m;
        MatrixMultiply(&m, qmat(a), qmat(b));
        EXPECT_LT(maxDiff(qmat(ab), m), 3e-6f);
        QuaternionProduct(&ba, b, a);  // the Hamilton product in the other order
        EXPECT_LT(qdiff(ab, ba), 1e-6f);

        Hw::cQuat inv, inv2, id;
        QuaternionInverse(&inv, a);
        QuaternionInvert(&inv2, a);
        EXPECT_LT(qdiff(inv, inv2), 1e-6f);
        QuaternionMultiply(&id, a, inv);
        EXPECT_LT(rotationDiff(id, Hw::cQuat{{0, 0, 0}, 1}), 1e-6f);
    }
    Hw::cQuat q{{2, 0, 0}, 0}, inv;
    EXPECT_EQ(QuaternionLengthSq(q), 4.0f);
    EXPECT_EQ(QuaternionLength(q), 2.0f);
    QuaternionInverse(&inv, q);  // conjugate / |q|^2
    EXPECT_EQ(inv.x, -0.5f);
    QuaternionInvert(&inv, q);  // conjugate / |q|
    EXPECT_EQ(inv.x, -1.0f);
}

TEST(Quaternion, SlerpShortestFlipsSignAndBlendsNearlyEqualLinearly)
{
    Hw::cQuat a, b, out;
    QuaternionRotationAxis(&a, Hw::cVec3{0, 1, 0}, 0.0f);
    QuaternionRotationAxis(&b, Hw::cVec3{0, 1, 0}, 1.0f);
    QuaternionSlerpShortest(&out, a, b, 0.5f);
    Hw::cQuat half;
    QuaternionRotationAxis(&half, Hw::cVec3{0, 1, 0}, 0.5f);
    EXPECT_LT(qdiff(out, half), 1e-6f);

    // The negated target is the same rotation: same result.
    Hw::cQuat nb{{-b.x, -b.y, -b.z}, -b.w}, out2;
    QuaternionSlerpShortest(&out2, a, nb, 0.5f);
    EXPECT_LT(qdiff(out2, half), 1e-6f);
    QuaternionSlerpShortest(&out2, a, nb, 1.0f);
    EXPECT_LT(qdiff(out2, b), 1e-6f);

    // Above a dot of 0.9999 the weights are exactly 1 - t and t.
    Hw::cQuat c;
    QuaternionRotationAxis(&c, Hw::cVec3{0, 1, 0}, 0.01f);
    ASSERT_GT(Vec4Dot(a, c), 0.9999f);
    QuaternionSlerpShortest(&out, a, c, 0.25f);
    EXPECT_EQ(out.y, 0.75f * a.y + 0.25f * c.y);
    EXPECT_EQ(out.w, 0.75f * a.w + 0.25f * c.w);
}

TEST(Quaternion, Direct3DSlerp)
{
    Hw::cQuat a, b, out, expect;
    QuaternionRotationAxis(&a, Hw::cVec3{1, 0, 0}, 0.2f);
    QuaternionRotationAxis(&b, Hw::cVec3{1, 0, 0}, 2.2f);
    QuaternionSlerp(&out, a, b, 0.25f);
    QuaternionRotationAxis(&expect, Hw::cVec3{1, 0, 0}, 0.7f);
    EXPECT_LT(qdiff(out, expect), 1e-6f);
    Hw::cQuat nb{{-b.x, -b.y, -b.z}, -b.w};
    QuaternionSlerp(&out, a, nb, 0.25f);
    EXPECT_LT(qdiff(out, expect), 1e-6f);
    QuaternionSlerp(&out, a, a, 0.5f);
    EXPECT_LT(qdiff(out, a), 1e-7f);
}

TEST(Quaternion, BetweenVectors)
{
    Hw::cQuat q;
    QuaternionBetweenVectors(&q, Hw::cVec3{0, 0, 1}, Hw::cVec3{0, 0, 1});
    EXPECT_EQ(qdiff(q, Hw::cQuat{{0, 0, 0}, 1}), 0.0f);
    QuaternionBetweenVectors(&q, Hw::cVec3{0, 0, 1}, Hw::cVec3{0, 0, -1});
    EXPECT_EQ(qdiff(q, Hw::cQuat{{0, 1, 0}, 0}), 0.0f);
    QuaternionBetweenVectors(&q, Hw::cVec3{1, 0, 0}, Hw::cVec3{-1, 0, 0});
    EXPECT_EQ(qdiff(q, Hw::cQuat{{0, 0, 1}, 0}), 0.0f);

    mathtest::Rng rng;
    for (int i = 0; i < 300; ++i) {
        Hw::cVec3 a = rng.unit(), b = rng.unit(), mapped;
        QuaternionBetweenVectors(&q, a, b);
        Vec3TransformVector(&mapped, a, qmat(q));
        EXPECT_LT(mathtest::maxDiff(mapped, b), 2e-3f);
        QuaternionBetweenVectors(&q, a, Hw::cVec3{-a.x, -a.y, -a.z});
        Vec3TransformVector(&mapped, a, qmat(q));
        EXPECT_LT(mathtest::maxDiff(mapped, Hw::cVec3{-a.x, -a.y, -a.z}), 1e-5f);
    }
}

TEST(Quaternion, RotationBetweenVectors)
{
    Hw::cMatrix m;
    const Hw::cVec3 up{0, 1, 0};
    RotationBetweenVectors(&m, Hw::cVec3{1, 2, 3}, Hw::cVec3{1, 2, 3}, up, 1.0f, 10.0f);
    EXPECT_TRUE(mathtest::bitEqual(m, mathtest::identity()));
    RotationBetweenVectors(&m, Hw::cVec3{1, 0, 0}, Hw::cVec3{0, 0, 1}, up, 0.0f, 10.0f);
    EXPECT_TRUE(mathtest::bitEqual(m, mathtest::identity()));

    mathtest::Rng rng;
    for (int i = 0; i < 200; ++i) {
        Hw::cVec3 from = rng.unit(), to = rng.unit(), turned;
        float d = Vec3Dot(from, to);
        if (d > 0.999f || d < -0.99f) continue;
        RotationBetweenVectors(&m, Hw::cVec3{from.x * 3, from.y * 3, from.z * 3}, to, up, 1.0f, 10.0f);
        Vec3TransformVector(&turned, from, m);
        EXPECT_LT(mathtest::maxDiff(turned, to), 1e-4f);
        // Capped: the turn is exactly maxAngle, towards to.
        RotationBetweenVectors(&m, from, to, up, 1.0f, 0.1f);
        Vec3TransformVector(&turned, from, m);
        EXPECT_NEAR(std::acos(std::fmin(1.0f, Vec3Dot(turned, from))), std::fmin(std::acos(d), 0.1f), 2e-3f);
        EXPECT_GT(Vec3Dot(turned, to), d);
    }
    // Opposite directions turn about upHint x to.
    RotationBetweenVectors(&m, Hw::cVec3{1, 0, 0}, Hw::cVec3{-1, 0, 0}, up, 1.0f, 10.0f);
    Hw::cVec3 turned, axisImage;
    Vec3TransformVector(&turned, Hw::cVec3{1, 0, 0}, m);
    EXPECT_LT(mathtest::maxDiff(turned, Hw::cVec3{-1, 0, 0}), 1e-6f);
    Vec3TransformVector(&axisImage, Hw::cVec3{0, 0, 1}, m);  // up x to = (0, 0, 1) stays
    EXPECT_LT(mathtest::maxDiff(axisImage, Hw::cVec3{0, 0, 1}), 1e-6f);
    // A zero-length from counts as (0, 1, 0).
    RotationBetweenVectors(&m, Hw::cVec3{0, 0, 0}, Hw::cVec3{1, 0, 0}, up, 1.0f, 10.0f);
    Vec3TransformVector(&turned, Hw::cVec3{0, 1, 0}, m);
    EXPECT_LT(mathtest::maxDiff(turned, Hw::cVec3{1, 0, 0}), 1e-6f);
}
