#include "math_test_util.h"

#include <bit>
#include <limits>

#include "system/math/FastTrig.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

float lane0(__m128 v) { return _mm_cvtss_f32(v); }

void sinCos(const float in[4], float s[4], float c[4])
{
    __m128 vs, vc;
    fasttrig::SinCos4(_mm_loadu_ps(in), &vs, &vc);
    _mm_storeu_ps(s, vs);
    _mm_storeu_ps(c, vc);
}

}  // namespace

TEST(FastTrig, SinCosStayWithinTwoTenthsOfAMillionthOfTheExactValues)
{
    double worstSin = 0.0, worstCos = 0.0;
    for (float x = -40.0f; x < 40.0f; x += 0.000731f) {
        float s[4], c[4];
        const float in[4] = {x, -x, 0.5f * x, x + 0.25f};
        sinCos(in, s, c);
        for (int i = 0; i < 4; ++i) {
            worstSin = std::fmax(worstSin, std::fabs(s[i] - std::sin(double(in[i]))));
            worstCos = std::fmax(worstCos, std::fabs(c[i] - std::cos(double(in[i]))));
        }
    }
    EXPECT_LT(worstSin, 2e-7);
    EXPECT_LT(worstCos, 2e-7);
}

TEST(FastTrig, SinCosOfFarAndNonFiniteAnglesAreLibms)
{
    float s[4], c[4];
    const float in[4] = {1.0e6f, -kInf, kNaN, 0.5f};
    sinCos(in, s, c);
    EXPECT_EQ(s[0], std::sin(in[0]));
    EXPECT_EQ(c[0], std::cos(in[0]));
    EXPECT_TRUE(std::isnan(s[1]) && std::isnan(c[1]));
    EXPECT_TRUE(std::isnan(s[2]) && std::isnan(c[2]));
    EXPECT_NEAR(s[3], std::sin(0.5), 1e-7);
    // Signed zero in, signed zero out.
    const float zeros[4] = {-0.0f, 0.0f, 0.0f, 0.0f};
    sinCos(zeros, s, c);
    EXPECT_TRUE(std::signbit(s[0]));
    EXPECT_EQ(c[0], 1.0f);
}

TEST(FastTrig, Atan2FollowsLibmAroundTheCircleAndAtItsEdges)
{
    double worst = 0.0;
    for (float a = -3.2f; a < 3.2f; a += 0.0000917f)
        for (float r : {1.0f, 1e-3f, 250.0f}) {
            const float y = r * std::sin(a), x = r * std::cos(a);
            worst = std::fmax(worst, std::fabs(fasttrig::Atan2(y, x) - std::atan2(double(y), double(x))));
        }
    EXPECT_LT(worst, 3e-7);  // about one unit in the last place of pi
    // Quadrants, signed zeros, infinities and NaN: libm's answers.
    const float cases[][2] = {{0.0f, 1.0f},  {-0.0f, 1.0f},  {0.0f, -1.0f}, {-0.0f, -1.0f}, {0.0f, 0.0f},
                              {-0.0f, 0.0f}, {0.0f, -0.0f},  {-0.0f, -0.0f}, {1.0f, 0.0f},  {-1.0f, -0.0f},
                              {kInf, 1.0f},  {1.0f, -kInf},  {kInf, kInf},   {kNaN, 1.0f},  {1.0f, kNaN}};
    for (const auto& c : cases) {
        const float got = fasttrig::Atan2(c[0], c[1]), want = std::atan2(c[0], c[1]);
        if (std::isnan(want)) {
            EXPECT_TRUE(std::isnan(got)) << c[0] << " " << c[1];
            continue;
        }
        EXPECT_NEAR(got, want, 3e-7f) << c[0] << " " << c[1];
        EXPECT_EQ(std::signbit(got), std::signbit(want)) << c[0] << " " << c[1];
        EXPECT_LE(std::fabs(got), kPi);
    }
}

TEST(FastTrig, ClampedArcSineAndArcCosine)
{
    double worstAsin = 0.0, worstAcos = 0.0;
    for (float v = -1.0f; v <= 1.0f; v += 0.0000713f)
        worstAsin = std::fmax(worstAsin, std::fabs(lane0(fasttrig::SafeAsin4(_mm_set_ss(v))) - std::asin(double(v))));
    for (float v = 0.0f; v <= 1.0f; v += 0.0000713f)
        worstAcos = std::fmax(worstAcos, std::fabs(fasttrig::AcosUnit(v) - std::acos(double(v))));
    EXPECT_LT(worstAsin, 3e-7);
    EXPECT_LT(worstAcos, 3e-7);
    EXPECT_EQ(lane0(fasttrig::SafeAsin4(_mm_set_ss(1.5f))), kHalfPi);
    EXPECT_EQ(lane0(fasttrig::SafeAsin4(_mm_set_ss(-1.0f))), -kHalfPi);
    EXPECT_TRUE(std::isnan(lane0(fasttrig::SafeAsin4(_mm_set_ss(kNaN)))));
    double worstSafeAcos = 0.0;
    for (float v = -1.0f; v <= 1.0f; v += 0.0000713f)
        worstSafeAcos = std::fmax(worstSafeAcos, std::fabs(fasttrig::SafeAcos(v) - std::acos(double(v))));
    EXPECT_LT(worstSafeAcos, 3e-7);
    EXPECT_EQ(fasttrig::SafeAcos(-1.5f), kPi);
    EXPECT_EQ(fasttrig::SafeAcos(1.0f), 0.0f);
    EXPECT_TRUE(std::isnan(fasttrig::SafeAcos(kNaN)));
}

TEST(FastTrig, WrapAngle4GivesWrapAnglesBits)
{
    auto far = [](float x) { return WrapAngle(x); };
    std::vector<float> values = {kPi, -kPi, 0.0f, -0.0f, 3.1415929f, -3.1415929f, 1e5f, -3e9f, kInf, -kInf, kNaN};
    for (float a = -20.0f; a < 20.0f; a += 0.00373f) values.push_back(a);
    for (size_t i = 0; i < values.size(); i += 4) {
        float in[4] = {0, 0, 0, 0}, out[4];
        for (size_t k = 0; k < 4 && i + k < values.size(); ++k) in[k] = values[i + k];
        _mm_storeu_ps(out, fasttrig::WrapAngle4(_mm_loadu_ps(in), far));
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(std::bit_cast<uint32_t>(out[k]), std::bit_cast<uint32_t>(WrapAngle(in[k]))) << in[k];
    }
}
