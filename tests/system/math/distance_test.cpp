#include "math_test_util.h"

namespace {

// Dense search over the first segment, the exact point-segment distance for
// the second: a close upper bound of the true distance.
float bruteSegmentDistance(const Hw::cVec3& p0, const Hw::cVec3& p1, const Hw::cVec3& q0, const Hw::cVec3& q1)
{
    double best = 1e30;
    for (int i = 0; i <= 4000; ++i) {
        float s = i / 4000.0f;
        Hw::cVec3 p{p0.x + s * (p1.x - p0.x), p0.y + s * (p1.y - p0.y), p0.z + s * (p1.z - p0.z)};
        best = std::min<double>(best, PointSegmentDistance(p, q0, q1, nullptr));
    }
    return static_cast<float>(best);
}

}  // namespace

TEST(Distance, PointLine)
{
    EXPECT_FLOAT_EQ(PointLineDistance(Hw::cVec3{0, 5, 3}, Hw::cVec3{0, 0, 0}, Hw::cVec3{0, 1, 0}), 3.0f);
    // a = b measures from the vertical line through a.
    EXPECT_FLOAT_EQ(PointLineDistanceSq(Hw::cVec3{3, 9, 4}, Hw::cVec3{0, 1, 0}, Hw::cVec3{0, 1, 0}), 25.0f);
    // Four-component line points use x, y, z only.
    EXPECT_FLOAT_EQ(PointLineDistanceSq(Hw::cVec3{0, 2, 0}, Hw::cVec4{{0, 0, 0}, 9}, Hw::cVec4{{1, 0, 0}, 9}), 4.0f);
    // Points on the line never give a negative square (or a NaN root).
    mathtest::Rng rng;
    for (int i = 0; i < 2000; ++i) {
        Hw::cVec3 a = rng.vec(-100, 100), b = rng.vec(-100, 100);
        float t = rng.uniform(-3, 3);
        Hw::cVec3 p{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)};
        float d2 = PointLineDistanceSq(p, a, b);
        ASSERT_GE(d2, 0.0f);
        EXPECT_FALSE(std::isnan(PointLineDistance(p, a, b)));
    }
}

TEST(Distance, PointSegment)
{
    Hw::cVec3 closest{9, 9, 9};
    EXPECT_FLOAT_EQ(PointSegmentDistance(Hw::cVec3{3, 4, 0}, Hw::cVec3{0, 0, 0}, Hw::cVec3{0, 0, 0}, &closest), 5.0f);
    EXPECT_EQ(closest.x, 0.0f);
    EXPECT_FLOAT_EQ(PointSegmentDistance(Hw::cVec3{5, 1, 0}, Hw::cVec3{0, 0, 0}, Hw::cVec3{2, 0, 0}, &closest),
                    std::sqrt(10.0f));
    EXPECT_EQ(closest.x, 2.0f);
    EXPECT_FLOAT_EQ(PointSegmentDistance(Hw::cVec3{1, 3, 0}, Hw::cVec3{0, 0, 0}, Hw::cVec3{2, 0, 0}, &closest), 3.0f);
    EXPECT_EQ(closest.x, 1.0f);
    EXPECT_FLOAT_EQ(PointSegmentDistance(Hw::cVec3{-1, 0, 0}, Hw::cVec3{0, 0, 0}, Hw::cVec3{2, 0, 0}, nullptr), 1.0f);
}

TEST(Distance, SegmentSegmentCases)
{
    struct Case {
        Hw::cVec3 p0, p1, q0, q1;
        float expect;
    } cases[] = {
        {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, 0.0f},                       // crossing
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, 1.0f},                         // parallel, overlapping
        {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 1, 0}, std::sqrt(2.0f)},              // parallel, apart
        {{0, 0, 0}, {2, 0, 0}, {3, 0, 0}, {1, 0, 0}, 0.0f},                         // collinear, overlapping
        {{0, 0, 0}, {1, 0, 0}, {4, 0, 0}, {9, 0, 0}, 3.0f},                         // collinear, apart
        {{1, 1, 1}, {1, 1, 1}, {4, 5, 1}, {4, 5, 1}, 5.0f},                         // two points
        {{0, 3, 0}, {0, 3, 0}, {-1, 0, 0}, {1, 0, 0}, 3.0f},                        // point and segment
        {{-1, 0, 0}, {1, 0, 0}, {0, 2, 0}, {0, 2, 0}, 2.0f},                        // segment and point
        {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 5, 0}, std::sqrt(2.0f)},              // both lines' points outside
        {{0, 0, 0}, {0, 0, 4}, {-1, 2, 1}, {1, 2, 1}, 2.0f},                        // skew
        // The lines meet far outside both segments (s = 1005, t = 10):
        // clamping s and t each on its own would measure from (1, 0, 0) to
        // (105, 0.9, 0), about 104, where the segments are sqrt(17) apart.
        {{0, 0, 0}, {1, 0, 0}, {5, 1, 0}, {105, 0.9f, 0}, std::sqrt(17.0f)},
    };
    for (const Case& c : cases) {
        float d = SegmentSegmentDistance(c.p0, c.p1, c.q0, c.q1);
        EXPECT_NEAR(d, c.expect, 1e-6f) << c.p0.x << "," << c.q0.x;
        EXPECT_NEAR(SegmentSegmentDistance(c.q1, c.q0, c.p1, c.p0), c.expect, 1e-6f);
    }
}

TEST(Distance, SegmentSegmentAgreesWithADenseSearch)
{
    mathtest::Rng rng;
    for (int i = 0; i < 150; ++i) {
        Hw::cVec3 p0 = rng.vec(-5, 5), p1 = rng.vec(-5, 5), q0 = rng.vec(-5, 5), q1 = rng.vec(-5, 5);
        if (i % 3 == 0) {  // nearly parallel pairs
            Hw::cVec3 off = rng.vec(-2, 2);
            Vec3Add(&q0, p0, off);
            Vec3Add(&q1, p1, off);
            q1.x += 1e-4f;
        }
        float d = SegmentSegmentDistance(p0, p1, q0, q1);
        float brute = bruteSegmentDistance(p0, p1, q0, q1);
        EXPECT_LE(d, brute + 1e-4f) << i;
        EXPECT_NEAR(d, brute, 5e-3f) << i;
    }
}

TEST(Distance, DirectionOperations)
{
    Hw::cVec3 out;
    ReflectVector(&out, Hw::cVec3{1, -1, 0}, Hw::cVec3{0, 1, 0});
    EXPECT_EQ(out.x, 1.0f);
    EXPECT_EQ(out.y, 1.0f);
    EXPECT_EQ(out.z, 0.0f);
    HalfVector(&out, Hw::cVec3{2, 0, 0}, Hw::cVec3{0, 3, 0});
    EXPECT_FLOAT_EQ(out.x, -std::sqrt(0.5f));
    EXPECT_FLOAT_EQ(out.y, -std::sqrt(0.5f));
    HalfVector(&out, Hw::cVec3{1, 0, 0}, Hw::cVec3{-1, 0, 0});  // opposite: no direction
    EXPECT_EQ(out.y, 1.0f);
    EXPECT_FLOAT_EQ(AngleBetween2D(Hw::cVec3{1, 0, 5}, Hw::cVec3{0, 2, -5}), kHalfPi);
    EXPECT_EQ(AngleBetween2D(Hw::cVec3{1, 1, 0}, Hw::cVec3{2, 2, 0}), 0.0f);
    EXPECT_EQ(AngleBetween2D(Hw::cVec3{1, 1, 0}, Hw::cVec3{-2, -2, 0}), kPi);
}
