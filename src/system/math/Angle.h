#pragma once
// Angles (radians in floats), inverse sines and cosines that never fail,
// turning towards a target, pitch and yaw between points, and rounding to a
// power of ten.
//
// An angle triple (x, y, z) holds pitch, yaw and roll. A yaw of 0 faces +Z and
// grows towards +X (yaw = atan2(dx, dz)); a pitch of 0 is horizontal and grows
// upwards. pi is the single-precision value 3.14159274; comparisons against
// +-pi and steps of two pi use that value widened to double, and every step is
// rounded back to single precision.
#include "system/math/Types.h"

inline constexpr float kPi = 3.14159274f;
inline constexpr float kHalfPi = 1.57079637f;
inline constexpr double kPiWide = 3.1415927410125732;
inline constexpr double kTwoPiWide = 6.2831854820251465;

// Reduction of angles that are far outside one turn, or not finite.
float WrapAngleFar(float a);

// The stepwise reduction of WrapAngle, one whole turn at a time.
inline float WrapAngleStepped(float a)
{
    constexpr double kStepLimit = 1024.0;  // about 163 turns
    if (a < -kPiWide) {
        if (!(a >= -kStepLimit)) return WrapAngleFar(a);
        do {
            a = static_cast<float>(a + kTwoPiWide);
        } while (a < -kPiWide);
    } else if (a > kPiWide) {
        if (!(a <= kStepLimit)) return WrapAngleFar(a);
        do {
            a = static_cast<float>(a - kTwoPiWide);
        } while (a > kPiWide);
    }
    return a;
}

// Brings a into [-pi, pi]. -pi and pi come back unchanged, so does NaN and
// any infinity. Angles a few turns away are stepped back one whole turn at a
// time (each step rounded to single precision); angles further away are
// reduced in one step. The usual case, within one turn of the range (sums and
// differences of wrapped angles), takes its step without a branch on the
// angle; the value is the stepwise one (a step of +0 keeps a zero's sign).
inline float WrapAngle(float a)
{
    const double d = a;
    const double step = kTwoPiWide * static_cast<double>(static_cast<int>(d > kPiWide) - static_cast<int>(d < -kPiWide));
    const float f = static_cast<float>(d - step);
    if (f > kPiWide || f < -kPiWide) [[unlikely]]
        return WrapAngleStepped(a);
    return f;
}

// Per component x, y, z. A cVec4 passed here keeps its w.
inline void WrapAngle3(Hw::cVec3* out, const Hw::cVec3& in)
{
    out->x = WrapAngle(in.x);
    out->y = WrapAngle(in.y);
    out->z = WrapAngle(in.z);
}
inline void AddAngles3(Hw::cVec3* out, const Hw::cVec3& a, const Hw::cVec3& b)
{
    out->x = WrapAngle(a.x + b.x);
    out->y = WrapAngle(a.y + b.y);
    out->z = WrapAngle(a.z + b.z);
}
inline Hw::cVec3* SubAngles3(Hw::cVec3* out, const Hw::cVec3& a, const Hw::cVec3& b)
{
    out->x = WrapAngle(a.x - b.x);
    out->y = WrapAngle(a.y - b.y);
    out->z = WrapAngle(a.z - b.z);
    return out;
}

float SafeAsin(float v);
float SafeAcos(float v);
// The other angle with the same sine: pi - s for s >= 0, else -pi - s.
float AsinAlternate(float v);

// wrap(current + clamp(wrap(target - current) * rate, -maxStep, maxStep)).
float ApproachAngle(float current, float target, float rate, float maxStep);

// Pitch and yaw of the direction from b towards a.
void AnglesBetweenPoints(float* outPitch, float* outYaw, const Hw::cVec3& a, const Hw::cVec3& b);
bool IsInYawRange(const Hw::cVec3& a, const Hw::cVec3& b, float yawRef, float halfAngle);
bool IsInPitchYawRange(const Hw::cVec3& a, const Hw::cVec3& b, float pitchRef, float yawRef, float halfPitch,
                       float halfYaw);
float YawDeltaToPointClamped(const Hw::cVec3& a, const Hw::cVec3& b, float yawRef, float maxDelta);
void AngleDeltasToPointClamped(float* outPitchDelta, float* outYawDelta, const Hw::cVec3& a, const Hw::cVec3& b,
                               float pitchRef, float yawRef, float maxPitch, float maxYaw);

// value rounded to a multiple of 10^n (n from -8 to 8; other n are clamped
// into that range). Values of zero and above round half up; negative values
// are rounded symmetrically (-1.5 gives -2, -1.4 gives -1). A scaled value
// beyond the 32-bit integer range saturates.
float RoundToPowerOfTen(float value, int n);
