#include "math_test_util.h"

#include <bit>
#include <cstring>
#include <limits>

namespace {

// The one-turn-at-a-time reduction, the reference for angles near the range.
float steppedWrap(float a)
{
    if (a < -kPiWide)
        while (a < -kPiWide) a = static_cast<float>(a + kTwoPiWide);
    else if (a > kPiWide)
        while (a > kPiWide) a = static_cast<float>(a - kTwoPiWide);
    return a;
}

}  // namespace

TEST(WrapAngle, Cases)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float threePi = 3.0f * kPi;
    struct Case {
        float in, out;
    } cases[] = {
        {kPi, kPi},
        {-kPi, -kPi},
        {0.0f, 0.0f},
        {1.0f, 1.0f},
        {threePi, static_cast<float>(threePi - kTwoPiWide)},
        {-threePi, static_cast<float>(-threePi + kTwoPiWide)},
        {inf, inf},
        {-inf, -inf},
    };
    for (const Case& c : cases) EXPECT_EQ(WrapAngle(c.in), c.out) << c.in;
    float w = WrapAngle(threePi);
    EXPECT_LT(w, kPi);
    EXPECT_GT(w, 3.14f);
    EXPECT_TRUE(std::isnan(WrapAngle(std::numeric_limits<float>::quiet_NaN())));
}

TEST(WrapAngle, MatchesStepwiseReductionForAnglesAFewTurnsAway)
{
    mathtest::Rng rng;
    for (int i = 0; i < 20000; ++i) {
        float a = rng.uniform(-200.0f, 200.0f);
        EXPECT_EQ(WrapAngle(a), steppedWrap(a)) << a;
    }
}

// The one-step fast path gives the bits of the stepwise reduction for every
// kind of float: a strided sweep of all bit patterns (zeros of both signs,
// subnormals, the turns around the range, huge values, infinities, NaNs).
TEST(WrapAngle, FastPathGivesTheStepwiseBitsOverASweepOfAllFloats)
{
    auto check = [](uint32_t bits) {
        float a;
        std::memcpy(&a, &bits, sizeof a);
        const float fast = WrapAngle(a), stepped = WrapAngleStepped(a);
        if (std::isnan(stepped)) return std::isnan(fast);
        return std::memcmp(&fast, &stepped, sizeof fast) == 0;
    };
    uint64_t bad = 0;
    for (uint64_t u = 0; u <= 0xFFFFFFFFull; u += 251) bad += !check(static_cast<uint32_t>(u));
    for (float a : {0.0f, -0.0f, kPi, -kPi, 3 * kPi, -3 * kPi, 1024.0f, -1024.0f, 1024.5f})
        bad += !check(std::bit_cast<uint32_t>(a));
    EXPECT_EQ(bad, 0u);
}

TEST(WrapAngle, HugeAnglesReduceInOneStep)
{
    // Beyond about 1.3e8 a step of two pi no longer changes a float.
    for (float a : {1.3e8f, -1.3e8f, 1e20f, -3.0e38f, 5000.0f, -77777.0f}) {
        float w = WrapAngle(a);
        EXPECT_GE(w, -kPi) << a;
        EXPECT_LE(w, kPi) << a;
        double expect = std::remainder(static_cast<double>(a), kTwoPiWide);
        EXPECT_NEAR(w, expect, 1e-6) << a;
    }
}

TEST(Angles, TripleOperationsWrapEachComponentAndKeepW)
{
    Hw::cVec4 v{{4.0f, -4.0f, 1.0f}, 9.0f};
    WrapAngle3(&v, v);
    EXPECT_FLOAT_EQ(v.x, WrapAngle(4.0f));
    EXPECT_FLOAT_EQ(v.y, WrapAngle(-4.0f));
    EXPECT_EQ(v.z, 1.0f);
    EXPECT_EQ(v.w, 9.0f);

    Hw::cVec3 a{3.0f, -3.0f, 0.5f}, b{1.0f, -1.0f, 0.25f}, out;
    AddAngles3(&out, a, b);
    EXPECT_EQ(out.x, WrapAngle(4.0f));
    EXPECT_EQ(out.y, WrapAngle(-4.0f));
    EXPECT_EQ(out.z, 0.75f);
    EXPECT_EQ(SubAngles3(&out, a, b), &out);
    EXPECT_EQ(out.x, 2.0f);
    EXPECT_EQ(out.y, -2.0f);
}

TEST(Angles, SafeInverseFunctions)
{
    EXPECT_EQ(SafeAsin(1.0f), kHalfPi);
    EXPECT_EQ(SafeAsin(2.0f), kHalfPi);
    EXPECT_EQ(SafeAsin(-1.0f), -kHalfPi);
    EXPECT_FLOAT_EQ(SafeAsin(0.5f), 0.52359878f);
    EXPECT_EQ(SafeAcos(-2.0f), kPi);
    EXPECT_EQ(SafeAcos(1.0f), 0.0f);
    EXPECT_FLOAT_EQ(SafeAcos(0.0f), kHalfPi);
    EXPECT_TRUE(std::isnan(SafeAsin(std::numeric_limits<float>::quiet_NaN())));
    EXPECT_FLOAT_EQ(AsinAlternate(0.5f), kPi - SafeAsin(0.5f));
    EXPECT_FLOAT_EQ(AsinAlternate(-0.5f), -kPi - SafeAsin(-0.5f));
    EXPECT_EQ(AsinAlternate(1.0f), kPi - kHalfPi);
}

TEST(Angles, ApproachAngle)
{
    struct Case {
        float current, target, rate, maxStep, expect;
    } cases[] = {
        {3.0f, -3.0f, 1.0f, 10.0f, -3.0f},  // crosses the seam the short way
        {0.0f, 1.0f, 0.5f, 10.0f, 0.5f},
        {0.0f, 1.0f, 1.0f, 0.25f, 0.25f},
        {0.0f, -1.0f, 1.0f, 0.25f, -0.25f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ApproachAngle(c.current, c.target, c.rate, c.maxStep), c.expect, 1e-6f) << c.current;
}

TEST(Angles, PitchAndYawBetweenPoints)
{
    float pitch = 1, yaw = 1;
    AnglesBetweenPoints(&pitch, &yaw, Hw::cVec3{1, 2, 3}, Hw::cVec3{1, 2, 3});
    EXPECT_EQ(pitch, 0.0f);
    EXPECT_EQ(yaw, 0.0f);
    AnglesBetweenPoints(&pitch, &yaw, Hw::cVec3{1, 0, 1}, Hw::cVec3{0, 0, 0});
    EXPECT_FLOAT_EQ(pitch, 0.0f);
    EXPECT_FLOAT_EQ(yaw, kPi / 4);
    AnglesBetweenPoints(&pitch, &yaw, Hw::cVec3{0, 5, 0}, Hw::cVec3{0, 0, 0});
    EXPECT_FLOAT_EQ(pitch, kHalfPi);
    AnglesBetweenPoints(&pitch, &yaw, Hw::cVec3{0, 0, -1}, Hw::cVec3{0, 0, 0});
    EXPECT_FLOAT_EQ(std::fabs(yaw), kPi);
}

TEST(Angles, RangeTests)
{
    const Hw::cVec3 origin{0, 0, 0};
    EXPECT_TRUE(IsInYawRange(Hw::cVec3{0, 0, 1}, origin, 0.0f, 0.1f));
    EXPECT_TRUE(IsInYawRange(Hw::cVec3{1, 0, 1}, origin, 0.0f, kPi / 4 + 1e-6f));  // bound inclusive
    EXPECT_FALSE(IsInYawRange(Hw::cVec3{1, 0, 1}, origin, 0.0f, 0.7f));
    // The seam: a reference yaw of pi and a target just across it.
    EXPECT_TRUE(IsInYawRange(Hw::cVec3{-0.01f, 0, -1}, origin, kPi, 0.1f));
    EXPECT_FALSE(IsInYawRange(origin, origin, std::numeric_limits<float>::quiet_NaN(), 1.0f));

    EXPECT_TRUE(IsInPitchYawRange(Hw::cVec3{0, 1, 1}, origin, kPi / 4, 0.0f, 0.01f, 0.01f));
    EXPECT_FALSE(IsInPitchYawRange(Hw::cVec3{0, 1, 1}, origin, 0.0f, 0.0f, 0.5f, 0.5f));
    EXPECT_FALSE(IsInPitchYawRange(Hw::cVec3{1, 0, 0}, origin, 0.0f, 0.0f, 0.5f, 0.5f));
}

TEST(Angles, ClampedDeltas)
{
    const Hw::cVec3 origin{0, 0, 0};
    EXPECT_EQ(YawDeltaToPointClamped(Hw::cVec3{0, 3, 0}, origin, 1.0f, 0.5f), 0.0f);
    EXPECT_FLOAT_EQ(YawDeltaToPointClamped(Hw::cVec3{1, 0, 0}, origin, 0.0f, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ(YawDeltaToPointClamped(Hw::cVec3{-1, 0, 0}, origin, 0.0f, 0.5f), -0.5f);
    EXPECT_FLOAT_EQ(YawDeltaToPointClamped(Hw::cVec3{1, 0, 1}, origin, 0.5f, 2.0f), kPi / 4 - 0.5f);

    float dp = 9, dy = 9;
    AngleDeltasToPointClamped(&dp, &dy, origin, origin, 1.0f, 1.0f, 0.1f, 0.1f);
    EXPECT_EQ(dp, 0.0f);
    EXPECT_EQ(dy, 0.0f);
    AngleDeltasToPointClamped(&dp, &dy, Hw::cVec3{0, 2, 0}, origin, 0.0f, 1.0f, 0.3f, 0.1f);
    EXPECT_FLOAT_EQ(dp, 0.3f);  // straight up: pitch clamped, yaw 0
    EXPECT_EQ(dy, 0.0f);
    AngleDeltasToPointClamped(&dp, &dy, Hw::cVec3{1, 0, 1}, origin, 0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_FLOAT_EQ(dp, 0.0f);
    EXPECT_FLOAT_EQ(dy, kPi / 4);
}

TEST(Angles, RoundToPowerOfTen)
{
    struct Case {
        float value;
        int n;
        float expect;
    } cases[] = {
        {2.45f, 0, 2.0f},      {2.5f, 0, 3.0f},      {1.234f, -2, 1.23f},   {0.0f, 0, 0.0f},
        {1234.0f, 2, 1200.0f}, {1250.0f, 2, 1300.0f}, {0.049f, -1, 0.0f},    {-1.5f, 0, -2.0f},
        {-1.4f, 0, -1.0f},     {-2.0f, 0, -2.0f},    {7.0f, 12, 0.0f},       {1e30f, 0, 214748368.0f},
    };
    for (const Case& c : cases) EXPECT_EQ(RoundToPowerOfTen(c.value, c.n), c.expect) << c.value << " " << c.n;
    EXPECT_EQ(RoundToPowerOfTen(std::numeric_limits<float>::quiet_NaN(), 0), 0.0f);
}
