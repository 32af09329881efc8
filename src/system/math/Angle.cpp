#include "system/math/Angle.h"

#include <cmath>
#include <cstdint>

float WrapAngleFar(float a)
{
    if (!std::isfinite(a)) return a;
    // The exact remainder lies in [-pi, pi] of the widened pi, and rounding
    // it to single precision cannot leave that range (pi is a float value).
    double r = std::remainder(static_cast<double>(a), kTwoPiWide);
    float f = static_cast<float>(r);
    if (f < -kPiWide) f = static_cast<float>(f + kTwoPiWide);
    if (f > kPiWide) f = static_cast<float>(f - kTwoPiWide);
    return f;
}

float SafeAsin(float v)
{
    if (v <= -1.0f) return -kHalfPi;
    if (v >= 1.0f) return kHalfPi;
    return static_cast<float>(std::asin(static_cast<double>(v)));
}

float SafeAcos(float v)
{
    if (v <= -1.0f) return kPi;
    if (v >= 1.0f) return 0.0f;
    return static_cast<float>(std::acos(static_cast<double>(v)));
}

float AsinAlternate(float v)
{
    float s = SafeAsin(v);
    return s >= 0.0f ? kPi - s : -kPi - s;
}

float ApproachAngle(float current, float target, float rate, float maxStep)
{
    float d = WrapAngle(target - current) * rate;
    if (d < -maxStep)
        d = -maxStep;
    else if (d > maxStep)
        d = maxStep;
    return WrapAngle(current + d);
}

namespace {

float pitchOf(const Hw::cVec3& d)
{
    return std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z));
}

bool within(float d, float half)
{
    return -half <= d && d <= half;
}

float clampTo(float d, float limit)
{
    if (d < -limit) return -limit;
    if (d > limit) return limit;
    return d;
}

}  // namespace

void AnglesBetweenPoints(float* outPitch, float* outYaw, const Hw::cVec3& a, const Hw::cVec3& b)
{
    Hw::cVec3 d{a.x - b.x, a.y - b.y, a.z - b.z};
    *outPitch = pitchOf(d);
    *outYaw = std::atan2(d.x, d.z);
}

bool IsInYawRange(const Hw::cVec3& a, const Hw::cVec3& b, float yawRef, float halfAngle)
{
    float d = WrapAngle(std::atan2(a.x - b.x, a.z - b.z) - yawRef);
    return within(d, halfAngle);
}

bool IsInPitchYawRange(const Hw::cVec3& a, const Hw::cVec3& b, float pitchRef, float yawRef, float halfPitch,
                       float halfYaw)
{
    float pitch, yaw;
    AnglesBetweenPoints(&pitch, &yaw, a, b);
    if (!within(WrapAngle(pitch - pitchRef), halfPitch)) return false;
    return within(WrapAngle(yaw - yawRef), halfYaw);
}

float YawDeltaToPointClamped(const Hw::cVec3& a, const Hw::cVec3& b, float yawRef, float maxDelta)
{
    float dx = a.x - b.x;
    float dz = a.z - b.z;
    if (dx == 0.0f && dz == 0.0f) return 0.0f;
    return clampTo(WrapAngle(std::atan2(dx, dz) - yawRef), maxDelta);
}

void AngleDeltasToPointClamped(float* outPitchDelta, float* outYawDelta, const Hw::cVec3& a, const Hw::cVec3& b,
                               float pitchRef, float yawRef, float maxPitch, float maxYaw)
{
    float pitch, yaw;
    AnglesBetweenPoints(&pitch, &yaw, a, b);
    float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    if (dx == 0.0f && dy == 0.0f && dz == 0.0f)
        *outPitchDelta = 0.0f;
    else
        *outPitchDelta = clampTo(WrapAngle(pitch - pitchRef), maxPitch);
    if (dx == 0.0f && dz == 0.0f)
        *outYawDelta = 0.0f;
    else
        *outYawDelta = clampTo(WrapAngle(yaw - yawRef), maxYaw);
}

namespace {

// Unit table P[n] = 10^n and scale table S[n] = 10^(1 - n), n = -8 .. 8.
constexpr float kUnit[17] = {1e-08f, 1e-07f, 1e-06f, 1e-05f, 1e-04f, 1e-03f, 1e-02f, 1e-01f, 1e+00f,
                             1e+01f, 1e+02f, 1e+03f, 1e+04f, 1e+05f, 1e+06f, 1e+07f, 1e+08f};
constexpr float kScale[17] = {1e+09f, 1e+08f, 1e+07f, 1e+06f, 1e+05f, 1e+04f, 1e+03f, 1e+02f, 1e+01f,
                              1e+00f, 1e-01f, 1e-02f, 1e-03f, 1e-04f, 1e-05f, 1e-06f, 1e-07f};

}  // namespace

float RoundToPowerOfTen(float value, int n)
{
    if (n < -8) n = -8;
    if (n > 8) n = 8;
    bool negative = value < 0.0f;
    float scaled = (negative ? -value : value) * kScale[n + 8];
    // Truncate toward zero into 32 bits, saturating where the float is out
    // of range (NaN counts as 0).
    int64_t t;
    if (!(scaled == scaled))
        t = 0;
    else if (scaled >= 2147483648.0f)
        t = INT32_MAX;
    else
        t = static_cast<int64_t>(scaled);
    t = (t + 5) / 10;
    float r = static_cast<float>(t * kUnit[n + 8]);
    return negative ? -r : r;
}
