#pragma once
// Quaternions (x, y, z, w; w the scalar part) and the conversions between
// Euler triples and quaternions for the six axis orders of Matrix.h.
//
// QuaternionMultiply(q1, q2) is the rotation q1 followed by q2 (its matrix is
// M(q1) * M(q2)); QuaternionProduct(a, b) is the Hamilton product a (x) b,
// the reverse order. Euler results of four components carry 1.0 in w.
// Unlike MatrixFromEuler, the quaternion conversions treat order values
// outside 1..5 as order 0.
#include <bit>
#include <cmath>
#include <cstdint>

#include "system/math/FastTrig.h"
#include "system/math/Types.h"

// Direct3D-semantics operations.
Hw::cQuat* QuaternionRotationAxis(Hw::cQuat* out, const Hw::cVec3& axis, float angle);
void QuaternionMultiply(Hw::cQuat* out, const Hw::cQuat& q1, const Hw::cQuat& q2);
// conj(q) / |q|^2.
void QuaternionInverse(Hw::cQuat* out, const Hw::cQuat& q);
// Spherical interpolation (t = 0 gives q1); a negative dot product turns
// q2 round, and nearly equal quaternions are blended linearly.
inline void QuaternionSlerp(Hw::cQuat* out, const Hw::cQuat& q1, const Hw::cQuat& q2, float t)
{
    float k1 = 1.0f - t;
    float k2 = t;
    float dot = q1.x * q2.x + q1.y * q2.y + q1.z * q2.z + q1.w * q2.w;
    // A negative dot negates k2 and itself (sign flips without a branch:
    // the sign of random rotations does not predict).
    const uint32_t flip = uint32_t(-int32_t(dot < 0.0f)) & 0x80000000u;
    k2 = std::bit_cast<float>(std::bit_cast<uint32_t>(k2) ^ flip);
    dot = std::bit_cast<float>(std::bit_cast<uint32_t>(dot) ^ flip);
    if (1.0f - dot > 0.001f) {
        // sin(theta) from the dot product: 1 - dot is exact above one half.
        const float theta = fasttrig::AcosUnit(dot);
        const float s = std::sqrt((1.0f - dot) * (1.0f + dot));
        __m128 sines, cosines;
        fasttrig::SinCos4(_mm_setr_ps(theta * k1, theta * k2, 0.0f, 0.0f), &sines, &cosines);
        alignas(16) float v[4];
        _mm_store_ps(v, sines);
        k1 = v[0] / s;
        k2 = v[1] / s;
    }
    const Hw::cQuat r{{k1 * q1.x + k2 * q2.x, k1 * q1.y + k2 * q2.y, k1 * q1.z + k2 * q2.z}, k1 * q1.w + k2 * q2.w};
    *out = r;
}

// The library's own operations.
void QuaternionProduct(Hw::cQuat* out, const Hw::cQuat& a, const Hw::cQuat& b);
// (-x, -y, -z, w) / |q| (the inverse for a unit q).
void QuaternionInvert(Hw::cQuat* out, const Hw::cQuat& q);
float QuaternionLength(const Hw::cQuat& q);
float QuaternionLengthSq(const Hw::cQuat& q);
// Slerp along the shorter arc: q2 is negated when q1 . q2 < 0; above a dot of
// 0.9999 the weights are linear. The result is not renormalised.
void QuaternionSlerpShortest(Hw::cQuat* out, const Hw::cQuat& q1, const Hw::cQuat& q2, float t);

void QuaternionFromEuler(Hw::cQuat* out, const Hw::cVec3& e);
void QuaternionFromEulerOrdered(Hw::cQuat* out, const Hw::cVec3& e, int order);
// The principal solution: the angle read through SafeAsin lies in
// [-pi/2, pi/2].
void EulerFromQuaternion(Hw::cVec3* out, const Hw::cQuat& q, int order);
void EulerFromQuaternion4(Hw::cVec4* out, const Hw::cQuat& q, int order);
// The other solution of the same rotation.
void EulerFromQuaternionAlt(Hw::cVec3* out, const Hw::cQuat& q, int order);
void EulerFromQuaternionAlt4(Hw::cVec4* out, const Hw::cQuat& q, int order);
// (wrap(e.x + pi), wrap(pi - e.y), wrap(e.z + pi)); a w of out is left alone.
void AlternateEuler(Hw::cVec3* out, const Hw::cVec3& e);
// Of the two solutions (the principal one and its AlternateEuler), the one
// nearer ref per wrapped component; a tie keeps the principal one.
void ClosestEulerFromQuaternion(Hw::cVec4* out, const Hw::cQuat& q, const Hw::cVec3& ref, int order);

// v turned by the unit quaternion q: q (x) v (x) conj(q).
void RotateVectorByQuaternion(Hw::cVec3* out, const Hw::cVec3& v, const Hw::cQuat& q);
// The shortest rotation taking unit a to unit b.
void QuaternionBetweenVectors(Hw::cQuat* out, const Hw::cVec3& a, const Hw::cVec3& b);
// A rotation turning from towards to by rate times the angle between them,
// at most maxAngle; upHint gives the axis for nearly opposite directions.
void RotationBetweenVectors(Hw::cMatrix* out, const Hw::cVec3& from, const Hw::cVec3& to, const Hw::cVec3& upHint,
                            float rate, float maxAngle);
