#include "math_test_util.h"

using mathtest::bitEqual;
using mathtest::eulerMatrix;
using mathtest::maxDiff;

#include <limits>

namespace {

Hw::cMatrix rot(int axis, float a)
{
    Hw::cMatrix m;
    if (axis == 0) MatrixRotationX(&m, a);
    if (axis == 1) MatrixRotationY(&m, a);
    if (axis == 2) MatrixRotationZ(&m, a);
    return m;
}

Hw::cMatrix mul(const Hw::cMatrix& a, const Hw::cMatrix& b)
{
    Hw::cMatrix r;
    MatrixMultiply(&r, a, b);
    return r;
}

}  // namespace

TEST(Matrix, ElementaryRotationsHaveDirect3DLayout)
{
    const float a = 0.5f, c = std::cos(a), s = std::sin(a);
    Hw::cMatrix x = rot(0, a), y = rot(1, a), z = rot(2, a);
    EXPECT_EQ(x.m[1][1], c);
    EXPECT_EQ(x.m[1][2], s);
    EXPECT_EQ(x.m[2][1], -s);
    EXPECT_EQ(y.m[0][2], -s);
    EXPECT_EQ(y.m[2][0], s);
    EXPECT_EQ(z.m[0][1], s);
    EXPECT_EQ(z.m[1][0], -s);
    // A point on +Z turned by a positive yaw moves towards +X.
    Hw::cVec3 p;
    Vec3TransformVector(&p, Hw::cVec3{0, 0, 1}, y);
    EXPECT_GT(p.x, 0.0f);
}

TEST(Matrix, MultiplyMatchesTheElementFormulaExactlyAndMayAlias)
{
    mathtest::Rng rng;
    for (int i = 0; i < 200; ++i) {
        Hw::cMatrix a = rng.matrix(-10, 10), b = rng.matrix(-10, 10);
        Hw::cMatrix expect = mathtest::naiveProduct(a, b);
        EXPECT_TRUE(bitEqual(mul(a, b), expect));
        Hw::cMatrix a2 = a, b2 = b;
        MatrixMultiply(&a2, a2, b);
        MatrixMultiply(&b2, a, b2);
        EXPECT_TRUE(bitEqual(a2, expect));
        EXPECT_TRUE(bitEqual(b2, expect));
    }
}

TEST(Matrix, ConstructionAndElementwiseOperations)
{
    Hw::cMatrix t, s, m;
    MatrixTranslation(&t, Hw::cVec3{1, 2, 3});
    EXPECT_EQ(t.m[3][2], 3.0f);
    EXPECT_EQ(t.m[3][3], 1.0f);
    MatrixScaling(&s, 2, 3, 4);
    MatrixScaling3(&m, Hw::cVec3{2, 3, 4});
    EXPECT_TRUE(bitEqual(s, m));
    EXPECT_EQ(s.m[2][2], 4.0f);
    // Scale then translate: p * S * T.
    Hw::cVec3 p;
    Vec3TransformPoint(&p, Hw::cVec3{1, 1, 1}, mul(s, t));
    EXPECT_EQ(p.x, 3.0f);
    EXPECT_EQ(p.z, 7.0f);

    MatrixAdd(&m, s, t);
    EXPECT_EQ(m.m[0][0], 3.0f);
    MatrixAddScalar(&m, s, 1.0f);
    EXPECT_EQ(m.m[0][1], 1.0f);
    MatrixSubScalar(&m, s, 1.0f);
    EXPECT_EQ(m.m[0][0], 1.0f);
    MatrixScale(&m, s, 0.5f);
    EXPECT_EQ(m.m[1][1], 1.5f);
    Hw::cMatrix keep = m;
    MatrixDivScalar(&m, s, 0.0f);
    EXPECT_TRUE(bitEqual(m, keep));
    MatrixDivScalar(&m, s, 2.0f);
    EXPECT_EQ(m.m[2][2], 2.0f);
    MatrixLerp(&m, s, t, 0.5f);
    EXPECT_EQ(m.m[0][0], 1.5f);
    EXPECT_EQ(m.m[3][0], 0.5f);
    MatrixTranspose(&t, t);
    EXPECT_EQ(t.m[0][3], 1.0f);
    EXPECT_EQ(t.m[3][0], 0.0f);
}

TEST(Matrix, EulerOrdersAreTheTableProducts)
{
    const float x = 0.4f, y = -1.1f, z = 2.3f;
    Hw::cMatrix X = rot(0, x), Y = rot(1, y), Z = rot(2, z);
    // Each new rotation goes onto the left of the product so far.
    const Hw::cMatrix expect[6] = {mul(Z, mul(Y, X)), mul(Y, mul(Z, X)), mul(Z, mul(X, Y)),
                                   mul(X, mul(Z, Y)), mul(Y, mul(X, Z)), mul(X, mul(Y, Z))};
    for (int order = 0; order < 6; ++order)
        EXPECT_TRUE(bitEqual(eulerMatrix(x, y, z, order), expect[order])) << order;
    for (int order : {-1, 6, 7, 100}) EXPECT_TRUE(bitEqual(eulerMatrix(x, y, z, order), expect[5])) << order;
    // Order 5 turns a point about X first.
    Hw::cMatrix m = eulerMatrix(kHalfPi, kHalfPi, 0, 5);
    Hw::cVec3 p;
    Vec3TransformVector(&p, Hw::cVec3{0, 1, 0}, m);  // X: up -> +Z; Y: +Z -> +X
    EXPECT_NEAR(p.x, 1.0f, 1e-6f);
}

TEST(Matrix, EulerMatchesFullProductsBitForBit)
{
    // Each rotation multiplied onto the left as a full 4x4 product, zero
    // angles skipped: the definition, signs of zero elements included.
    auto reference = [](const Hw::cVec3& e, const int (&seq)[3], float sign) {
        Hw::cMatrix m = mathtest::identity();
        const float a[3] = {e.x, e.y, e.z};
        for (int axis : seq)
            if (a[axis] != 0.0f) m = mul(rot(axis, sign * a[axis]), m);
        return m;
    };
    const int forward[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    mathtest::Rng rng;
    for (int i = 0; i < 400; ++i) {
        Hw::cVec3 e = rng.vec(-7.0f, 7.0f);
        if (i % 4 == 1) e.x = 0.0f;
        if (i % 4 == 2) e.y = 0.0f, e.z = -e.z;
        if (i % 8 == 3) e.z = kHalfPi;
        for (int order = 0; order <= 5; ++order) {
            EXPECT_TRUE(mathtest::sameBits(eulerMatrix(e.x, e.y, e.z, order), reference(e, forward[order], 1.0f)))
                << order;
            const int* f = forward[order == 0 ? 0 : order];
            const int rev[3] = {f[2], f[1], f[0]};
            Hw::cMatrix inv;
            MatrixFromEulerInverse(&inv, e, order);
            EXPECT_TRUE(mathtest::sameBits(inv, reference(e, rev, -1.0f))) << order;
        }
    }
    // A NaN angle counts as nonzero and spreads as the full products do.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Hw::cMatrix m = eulerMatrix(nan, 0.5f, 0.0f, 5);
    EXPECT_TRUE(std::isnan(m.m[1][1]));
}

TEST(Matrix, EulerZeroAnglesAreSkipped)
{
    for (int order = -1; order <= 7; ++order) {
        EXPECT_TRUE(bitEqual(eulerMatrix(0, 0, 0, order), mathtest::identity()));
        Hw::cMatrix inv;
        MatrixFromEulerInverse(&inv, Hw::cVec3{0, 0, 0}, order);
        EXPECT_TRUE(bitEqual(inv, mathtest::identity()));
    }
    // Yaw only: exactly the elementary rotation.
    EXPECT_TRUE(bitEqual(eulerMatrix(0, 0.7f, 0, 5), rot(1, 0.7f)));
}

TEST(Matrix, EulerInverseUndoesEveryOrder)
{
    mathtest::Rng rng;
    for (int order = 0; order <= 5; ++order) {
        for (int i = 0; i < 50; ++i) {
            Hw::cVec3 e = rng.vec(-3.1f, 3.1f);
            Hw::cMatrix f, inv;
            MatrixFromEuler(&f, e, order);
            MatrixFromEulerInverse(&inv, e, order);
            EXPECT_LT(maxDiff(mul(f, inv), mathtest::identity()), 2e-6f) << order;
        }
    }
    // Out-of-range values: the inverse is that of order 0.
    Hw::cVec3 e{0.3f, 0.2f, 0.1f};
    Hw::cMatrix inv;
    MatrixFromEulerInverse(&inv, e, 9);
    EXPECT_LT(maxDiff(mul(eulerMatrix(e.x, e.y, e.z, 0), inv), mathtest::identity()), 2e-6f);
    MatrixFromEulerInverse(&inv, e, 1);
    EXPECT_TRUE(bitEqual(inv, mul(mul(rot(0, -e.x), rot(2, -e.z)), rot(1, -e.y))));
}

TEST(Matrix, EulerExtractionRoundTripsEveryOrder)
{
    mathtest::Rng rng;
    for (int order = 0; order <= 5; ++order) {
        const int mid = mathtest::asinAxis(order);
        for (int i = 0; i < 300; ++i) {
            Hw::cVec3 e = rng.vec(-3.1f, 3.1f);
            float* a[3] = {&e.x, &e.y, &e.z};
            *a[mid] = rng.uniform(-1.5f, 1.5f);
            Hw::cVec3 back;
            EulerFromMatrixOrdered(&back, eulerMatrix(e.x, e.y, e.z, order), order);
            EXPECT_LT(mathtest::maxDiff(back, e), 5e-5f) << order << " " << e.x << " " << e.y << " " << e.z;
        }
    }
}

TEST(Matrix, MatrixToEulerToMatrixHoldsForAnyRotation)
{
    mathtest::Rng rng;
    for (int order = 0; order <= 5; ++order) {
        for (int i = 0; i < 300; ++i) {
            Hw::cVec3 e = rng.vec(-10.0f, 10.0f);
            Hw::cMatrix m = eulerMatrix(e.x, e.y, e.z, order);
            Hw::cVec3 back;
            EulerFromMatrixOrdered(&back, m, order);
            float* a[3] = {&back.x, &back.y, &back.z};
            if (std::fabs(*a[mathtest::asinAxis(order)]) > 1.45f) continue;  // near the pole
            EXPECT_LT(maxDiff(eulerMatrix(back.x, back.y, back.z, order), m), 2e-5f) << order;
        }
    }
}

TEST(Matrix, Inverses)
{
    mathtest::Rng rng;
    for (int i = 0; i < 100; ++i) {
        Hw::cMatrix m = rng.matrix(-2, 2);
        for (int d = 0; d < 4; ++d) m.m[d][d] += 5.0f;  // well conditioned
        Hw::cMatrix inv;
        MatrixInverse(&inv, m);
        EXPECT_LT(maxDiff(mul(m, inv), mathtest::identity()), 1e-5f);
        Hw::cMatrix self = m;
        MatrixInverse(&self, self);
        EXPECT_TRUE(bitEqual(self, inv));

        Hw::cVec3 e = rng.vec(-3, 3);
        Hw::cMatrix affine = eulerMatrix(e.x, e.y, e.z, 5);
        Hw::cMatrix scale;
        MatrixScaling(&scale, 2.0f, 0.5f, 3.0f);
        affine = mul(scale, affine);
        affine.m[3][0] = 4;
        affine.m[3][1] = -5;
        affine.m[3][2] = 6;
        MatrixInverseAffine(&inv, affine);
        EXPECT_LT(maxDiff(mul(affine, inv), mathtest::identity()), 1e-5f);
        MatrixInverse(&self, affine);
        EXPECT_LT(maxDiff(self, inv), 1e-5f);
    }
    Hw::cMatrix singular = mathtest::identity(), out;
    singular.m[0][0] = singular.m[0][1] = singular.m[0][2] = 0.0f;  // first row zero
    MatrixInverseAffine(&out, singular);
    EXPECT_TRUE(bitEqual(out, mathtest::identity()));
    singular.m[0][3] = 0.0f;
    MatrixInverse(&out, singular);
    EXPECT_TRUE(bitEqual(out, mathtest::identity()));
}

TEST(Matrix, AxisAngleAndRotationAboutPoint)
{
    Hw::cMatrix m;
    MatrixFromAxisAngle(&m, Hw::cVec3{0, 2, 0}, 0.8f);
    EXPECT_LT(maxDiff(m, rot(1, 0.8f)), 1e-6f);
    MatrixFromAxisAngle(&m, Hw::cVec3{1, 0, 0}, -1.2f);
    EXPECT_LT(maxDiff(m, rot(0, -1.2f)), 1e-6f);

    const Hw::cVec3 p{3, -2, 5};
    MatrixRotationAboutPoint(&m, Hw::cVec3{1, 1, 0}, p, 1.0f);
    Hw::cVec3 q;
    Vec3TransformPoint(&q, p, m);
    EXPECT_LT(mathtest::maxDiff(q, p), 1e-5f);
    // A point one unit along the axis from p also stays.
    Vec3TransformPoint(&q, Hw::cVec3{p.x + 1, p.y + 1, p.z}, m);
    EXPECT_LT(mathtest::maxDiff(q, Hw::cVec3{p.x + 1, p.y + 1, p.z}), 1e-5f);
}

TEST(Matrix, Reflect)
{
    Hw::cMatrix m;
    MatrixReflect(&m, Hw::cVec3{0, 2, 0}, Hw::cVec3{0, 1, 0});
    Hw::cVec3 q;
    Vec3TransformPoint(&q, Hw::cVec3{1, 5, 1}, m);
    EXPECT_EQ(q.x, 1.0f);
    EXPECT_EQ(q.y, -1.0f);
    EXPECT_EQ(q.z, 1.0f);
    EXPECT_EQ(m.m[3][3], 1.0f);
}

TEST(Matrix, RebuildRotationRemovesUniformScale)
{
    Hw::cMatrix r = eulerMatrix(0.3f, -0.6f, 1.2f, 5), s, m;
    MatrixScaling(&s, 2, 2, 2);
    m = mul(s, r);
    m.m[3][0] = 7;
    m.m[3][1] = 8;
    m.m[3][2] = 9;
    Hw::cMatrix out;
    RebuildRotationMatrix(&out, m);
    r.m[3][0] = 7;
    r.m[3][1] = 8;
    r.m[3][2] = 9;
    EXPECT_LT(maxDiff(out, r), 2e-6f);
}

TEST(Matrix, AnglesFromViewMatrix)
{
    const float pitch = 0.4f, yaw = -2.1f;
    Hw::cMatrix view = mul(rot(1, -yaw), rot(0, -pitch));
    Hw::cVec3 a;
    AnglesFromMatrix(&a, view);
    EXPECT_NEAR(a.x, pitch, 1e-6f);
    EXPECT_NEAR(a.y, yaw, 1e-6f);
    EXPECT_EQ(a.z, 0.0f);
}

namespace {

TEST(Matrix, TheFastXyzEulerMatrixMatchesOrderFive)
{
    mathtest::Rng rng;
    for (int i = 0; i < 200; ++i) {
        const Hw::cVec3 e = rng.vec(-3.1f, 3.1f);
        Hw::cMatrix fast, exact;
        MatrixFromEulerXYZFast(&fast, e);
        MatrixFromEuler(&exact, e, 5);
        EXPECT_LT(maxDiff(fast, exact), 2e-6f) << e.x << " " << e.y << " " << e.z;
    }
    Hw::cMatrix m;
    MatrixFromEulerXYZFast(&m, Hw::cVec3{0, 0, 0});
    EXPECT_TRUE(bitEqual(m, mathtest::identity()));
}

}  // namespace
