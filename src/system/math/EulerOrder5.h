#pragma once
// The order-5 forms of the Euler conversions (x, then y, then z), written
// out for the hot paths: the same arithmetic as QuaternionFromEulerOrdered,
// EulerFromQuaternion, AlternateEuler and ClosestEulerFromQuaternion with
// order 5, on triples held as (x, y, z, 0) in SSE registers. Internal to
// the math library.
#include <cmath>

#include "system/math/Angle.h"
#include "system/math/FastTrig.h"
#include "system/math/Types.h"
#include "system/math/Vector.h"

namespace order5 {

using V = __m128;

inline V load3(const Hw::cVec3& e) { return _mm_setr_ps(e.x, e.y, e.z, 0.0f); }

inline Hw::cVec3 store3(V v)
{
    alignas(16) float a[4];
    _mm_store_ps(a, v);
    return Hw::cVec3{a[0], a[1], a[2]};
}

inline V wrap3(V a)
{
    return fasttrig::WrapAngle4(a, [](float x) { return WrapAngle(x); });
}

// Vec3LengthSq of the wrapped difference a - b: (x x + y y) + z z.
inline float distanceSq(V a, V b)
{
    const V d = wrap3(_mm_sub_ps(a, b));
    const V sq = _mm_mul_ps(d, d);
    const V xy = _mm_add_ss(sq, _mm_shuffle_ps(sq, sq, _MM_SHUFFLE(1, 1, 1, 1)));
    return _mm_cvtss_f32(_mm_add_ss(xy, _mm_shuffle_ps(sq, sq, _MM_SHUFFLE(2, 2, 2, 2))));
}

inline void fromSinCos(Hw::cQuat* q, const float* sn, const float* cs)
{
    const float sX = sn[0], cX = cs[0], sY = sn[1], cY = cs[1], sZ = sn[2], cZ = cs[2];
    q->x = sX * cY * cZ - cX * sY * sZ;
    q->y = cX * sY * cZ + sX * cY * sZ;
    q->z = cX * cY * sZ - sX * sY * cZ;
    q->w = cX * cY * cZ + sX * sY * sZ;
}

// The quaternion of one triple.
inline void quaternion5(Hw::cQuat* q, V e)
{
    V sv, cv;
    fasttrig::SinCos4(_mm_mul_ps(e, _mm_set1_ps(0.5f)), &sv, &cv);
    alignas(16) float sn[4], cs[4];
    _mm_store_ps(sn, sv);
    _mm_store_ps(cs, cv);
    fromSinCos(q, sn, cs);
}

// The quaternions of two triples.
inline void quaternionPair5(Hw::cQuat* q1, Hw::cQuat* q2, V e1, V e2)
{
    const V half = _mm_set1_ps(0.5f);
    V s1, c1, s2, c2;
    fasttrig::SinCos4(_mm_mul_ps(e1, half), &s1, &c1);
    fasttrig::SinCos4(_mm_mul_ps(e2, half), &s2, &c2);
    alignas(16) float sn[8], cs[8];
    _mm_store_ps(sn, s1);
    _mm_store_ps(sn + 4, s2);
    _mm_store_ps(cs, c1);
    _mm_store_ps(cs + 4, c2);
    fromSinCos(q1, sn, cs);
    fromSinCos(q2, sn + 4, cs + 4);
}

// (wrap(x + pi), wrap(pi - y), wrap(z + pi)).
inline V alternate5(V e)
{
    const V flipY = _mm_setr_ps(0.0f, -0.0f, 0.0f, 0.0f);
    const V pi = _mm_setr_ps(kPi, kPi, kPi, 0.0f);
    return wrap3(_mm_add_ps(_mm_xor_ps(e, flipY), pi));
}

// atan2 for x and z, the clamped arc sine for y: one call for the three.
inline V euler5(const Hw::cQuat& q)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const float num0 = 2.0f * (w * x + y * z), den0 = 1.0f - 2.0f * (x * x + y * y);
    const float sine = -2.0f * (x * z - w * y);
    const float num2 = 2.0f * (w * z + x * y), den2 = 1.0f - 2.0f * (y * y + z * z);
    const float c = sine <= -1.0f ? -1.0f : (sine >= 1.0f ? 1.0f : sine);  // a NaN stays NaN
    return fasttrig::Atan2_4(_mm_setr_ps(num0, c, num2, 0.0f),
                             _mm_setr_ps(den0, std::sqrt((1.0f - c) * (1.0f + c)), den2, 1.0f));
}

inline V closestEuler5(const Hw::cQuat& q, V ref)
{
    const V e1 = euler5(q);
    const V e2 = alternate5(e1);
    return distanceSq(e2, ref) < distanceSq(e1, ref) ? e2 : e1;
}

inline Hw::cVec4 withW(V e)
{
    return Hw::cVec4{store3(e), 1.0f};
}

}  // namespace order5
