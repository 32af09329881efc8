#include "math_test_util.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

TEST(Vector, NormalizeCases)
{
    Hw::cVec3 out{9, 9, 9};
    Vec3Normalize(&out, Hw::cVec3{0, 0, 0});
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.y, 0.0f);
    EXPECT_EQ(out.z, 0.0f);
    Vec3Normalize(&out, Hw::cVec3{3, 0, 4});
    EXPECT_FLOAT_EQ(out.x, 0.6f);
    EXPECT_EQ(out.y, 0.0f);
    EXPECT_FLOAT_EQ(out.z, 0.8f);
    // A vector whose squares vanish stays as it is.
    Vec3Normalize(&out, Hw::cVec3{1e-30f, 0, 0});
    EXPECT_EQ(out.x, 1e-30f);
}

// The vector form gives the bits of the scalar definition (sum of squares
// x² + y² + z², its root, three divisions) for every input, in place too.
TEST(Vector, NormalizeMatchesTheScalarDefinitionBitForBit)
{
    std::mt19937 rng(11);
    std::uniform_int_distribution<uint32_t> bits;
    std::uniform_real_distribution<float> unit(-1000.0f, 1000.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<Hw::cVec3> inputs = {{-0.0f, 0, 0}, {nan, 1, 2}, {inf, 1, 0}, {3e19f, 3e19f, 0}, {1e-20f, 0, 0}};
    for (int i = 0; i < 20000; ++i) {
        if (i % 2) {
            inputs.push_back({unit(rng), unit(rng), unit(rng)});
        } else {
            // Any bit patterns: tiny, huge, subnormal and non-finite values.
            float f[3];
            for (float& c : f) {
                const uint32_t b = bits(rng);
                std::memcpy(&c, &b, 4);
            }
            inputs.push_back({f[0], f[1], f[2]});
        }
    }
    auto same = [](float a, float b) { return std::memcmp(&a, &b, 4) == 0 || (std::isnan(a) && std::isnan(b)); };
    for (const Hw::cVec3& v : inputs) {
        const float s = v.x * v.x + v.y * v.y + v.z * v.z;
        Hw::cVec3 expected = v;
        if (s != 0.0f) {
            const float len = std::sqrt(s);
            expected = {v.x / len, v.y / len, v.z / len};
        }
        Hw::cVec3 out;
        Vec3Normalize(&out, v);
        Hw::cVec3 inPlace = v;
        Vec3Normalize(&inPlace, inPlace);
        for (const Hw::cVec3* r : {&out, &inPlace}) {
            ASSERT_TRUE(same(r->x, expected.x) && same(r->y, expected.y) && same(r->z, expected.z))
                << v.x << " " << v.y << " " << v.z;
        }
    }
}

TEST(Vector, SafeNormalizeFallsBackToUp)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Hw::cVec3 bad[] = {{0, 0, 0}, {nan, 1, 0}, {inf, 0, 0}, {0, -inf, 0}, {1e-30f, 0, 0}};
    for (const Hw::cVec3& v : bad) {
        Hw::cVec3 out;
        SafeNormalize(&out, v);
        EXPECT_EQ(out.x, 0.0f);
        EXPECT_EQ(out.y, 1.0f);
        EXPECT_EQ(out.z, 0.0f);
    }
    Hw::cVec3 out;
    SafeNormalize(&out, Hw::cVec3{3e30f, 0, -4e30f});  // squares overflow, direction is fine
    EXPECT_FLOAT_EQ(out.x, 0.6f);
    EXPECT_FLOAT_EQ(out.z, -0.8f);
}

TEST(Vector, OperationsMayAliasTheirInputs)
{
    Hw::cVec3 a{1, 2, 3}, b{4, 5, 6};
    Vec3Cross(&a, a, b);  // (2*6-3*5, 3*4-1*6, 1*5-2*4)
    EXPECT_EQ(a.x, -3.0f);
    EXPECT_EQ(a.y, 6.0f);
    EXPECT_EQ(a.z, -3.0f);

    Hw::cMatrix m = mathtest::eulerMatrix(0.3f, -0.2f, 0.9f, 5);
    m.m[3][0] = 1;
    m.m[3][1] = 2;
    m.m[3][2] = 3;
    Hw::cVec3 p{1, -1, 2}, expect;
    Vec3TransformPoint(&expect, p, m);
    Vec3TransformPoint(&p, p, m);
    EXPECT_EQ(mathtest::maxDiff(p, expect), 0.0f);
    Hw::cVec3 v{1, -1, 2};
    Vec3TransformVector(&v, v, m);
    EXPECT_NEAR(v.x, expect.x - 1, 1e-6f);
    EXPECT_NEAR(v.y, expect.y - 2, 1e-6f);
    EXPECT_NEAR(v.z, expect.z - 3, 1e-6f);
}

TEST(Vector, FourVectorsKeepTheirWThroughThreeVectorOperations)
{
    Hw::cVec4 v{{3, 0, 4}, 7};
    Vec3Normalize(&v, v);
    EXPECT_EQ(v.w, 7.0f);
    Vec3Add(&v, v, Hw::cVec3{1, 1, 1});
    EXPECT_EQ(v.w, 7.0f);
    EXPECT_FLOAT_EQ(Vec3Length(Hw::cVec4{{0, 3, 4}, 100}), 5.0f);
}

TEST(Vector, ScalarOperations)
{
    Hw::cVec3 out;
    Vec3Sub(&out, Hw::cVec3{5, 5, 5}, Hw::cVec3{1, 2, 3});
    EXPECT_EQ(out.z, 2.0f);
    Vec3Scale(&out, Hw::cVec3{1, 2, 3}, 2.0f);
    EXPECT_EQ(out.z, 6.0f);
    Vec3Div(&out, Hw::cVec3{1, 2, 3}, 4.0f);
    EXPECT_EQ(out.z, 0.75f);
    EXPECT_EQ(Vec3Dot(Hw::cVec3{1, 2, 3}, Hw::cVec3{4, 5, 6}), 32.0f);
    Vec3Lerp(&out, Hw::cVec3{0, 0, 0}, Hw::cVec3{2, 4, 8}, 0.25f);
    EXPECT_EQ(out.z, 2.0f);
    Hw::cVec3 d{2, 4, 8};
    EXPECT_EQ(Vec3DivAssign(&d, 2.0f), &d);
    EXPECT_EQ(d.z, 4.0f);
    EXPECT_EQ(Vec3LengthSq(Hw::cVec3{1, 2, 2}), 9.0f);

    Hw::cVec4 q{{1, 2, 3}, 4};
    EXPECT_EQ(Vec4Dot(q, q), 30.0f);
    EXPECT_FLOAT_EQ(Vec4Length(q), std::sqrt(30.0f));
    Hw::cVec4 o{{9, 9, 9}, 9};
    Vec4DivScalar(&o, q, 0.0f);
    EXPECT_EQ(o.x, 9.0f);
    EXPECT_EQ(o.w, 9.0f);
    Vec4DivScalar(&o, q, 2.0f);
    EXPECT_EQ(o.w, 2.0f);
    Vec4Scale(&o, q, 3.0f);
    EXPECT_EQ(o.w, 12.0f);
}
