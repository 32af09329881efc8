#pragma once
// Vector operations. Outputs come first; an output written component by
// component may share storage with an input, and results that need all of
// their inputs (cross product, transforms) are built before they are stored.
#include "system/math/Types.h"

#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

inline void Vec3Add(Hw::cVec3* out, const Hw::cVec3& a, const Hw::cVec3& b)
{
    out->x = a.x + b.x;
    out->y = a.y + b.y;
    out->z = a.z + b.z;
}

inline void Vec3Sub(Hw::cVec3* out, const Hw::cVec3& a, const Hw::cVec3& b)
{
    out->x = a.x - b.x;
    out->y = a.y - b.y;
    out->z = a.z - b.z;
}

inline void Vec3Scale(Hw::cVec3* out, const Hw::cVec3& v, float s)
{
    out->x = v.x * s;
    out->y = v.y * s;
    out->z = v.z * s;
}

inline void Vec3Div(Hw::cVec3* out, const Hw::cVec3& v, float s)
{
    out->x = v.x / s;
    out->y = v.y / s;
    out->z = v.z / s;
}

inline float Vec3Dot(const Hw::cVec3& a, const Hw::cVec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline void Vec3Cross(Hw::cVec3* out, const Hw::cVec3& a, const Hw::cVec3& b)
{
    Hw::cVec3 r{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    out->x = r.x;
    out->y = r.y;
    out->z = r.z;
}

// Value forms of the above, for expressions.
inline Hw::cVec3 Vec3Add(const Hw::cVec3& a, const Hw::cVec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Hw::cVec3 Vec3Sub(const Hw::cVec3& a, const Hw::cVec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Hw::cVec3 Vec3Cross(const Hw::cVec3& a, const Hw::cVec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline void Vec3Lerp(Hw::cVec3* out, const Hw::cVec3& a, const Hw::cVec3& b, float t)
{
    float u = 1.0f - t;
    out->x = a.x * u + b.x * t;
    out->y = a.y * u + b.y * t;
    out->z = a.z * u + b.z * t;
}

inline float Vec3LengthSq(const Hw::cVec3& v)
{
    return v.x * v.x + v.y * v.y + v.z * v.z;
}

inline float Vec3Length(const Hw::cVec3& v)
{
    return std::sqrt(Vec3LengthSq(v));
}

// A zero sum of squares leaves v as it is (the zero vector stays zero);
// otherwise each component is divided by the length.
inline void Vec3Normalize(Hw::cVec3* out, const Hw::cVec3& v)
{
#if defined(__SSE2__)
    // The same operations in the same order, in vector registers: the
    // squares, their sum x² + y² then + z², the root (without the errno
    // path, which a sum of squares never needs) and the three divisions as
    // one packed division, each lane rounding as the scalar one does.
    const __m128 xy = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(&v.x));
    const __m128 xyz = _mm_movelh_ps(xy, _mm_load_ss(&v.z));
    const __m128 sq = _mm_mul_ps(xyz, xyz);
    const __m128 s = _mm_add_ss(_mm_add_ss(sq, _mm_shuffle_ps(sq, sq, 0x55)), _mm_movehl_ps(sq, sq));
    __m128 q = xyz;  // a zero sum leaves v as it is
    if (_mm_cvtss_f32(s) != 0.0f) {
        const __m128 len = _mm_sqrt_ss(s);
        q = _mm_div_ps(xyz, _mm_shuffle_ps(len, len, 0));
    }
    // Stored as floats, so the compiler knows the stores touch no pointer.
    out->x = _mm_cvtss_f32(q);
    out->y = _mm_cvtss_f32(_mm_shuffle_ps(q, q, 0x55));
    out->z = _mm_cvtss_f32(_mm_movehl_ps(q, q));
#else
    float s = Vec3LengthSq(v);
    if (s == 0.0f) {
        out->x = v.x;
        out->y = v.y;
        out->z = v.z;
        return;
    }
    float len = std::sqrt(s);
    out->x = v.x / len;
    out->y = v.y / len;
    out->z = v.z / len;
#endif
}

// The unit vector of v, or (0, 1, 0) when v has no usable direction (zero
// length, or a component that is not finite).
void SafeNormalize(Hw::cVec3* out, const Hw::cVec3& v);

inline Hw::cVec3* Vec3DivAssign(Hw::cVec3* v, float s)
{
    float r = 1.0f / s;
    v->x = v->x * r;
    v->y = v->y * r;
    v->z = v->z * r;
    return v;
}

// v * M with the translation row added; no division by w.
inline void Vec3TransformPoint(Hw::cVec3* out, const Hw::cVec3& v, const Hw::cMatrix& M)
{
    const auto& m = M.m;
    Hw::cVec3 r{v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0] + m[3][0],
                v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1] + m[3][1],
                v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2] + m[3][2]};
    out->x = r.x;
    out->y = r.y;
    out->z = r.z;
}

// v * the upper 3x3 of M.
inline void Vec3TransformVector(Hw::cVec3* out, const Hw::cVec3& v, const Hw::cMatrix& M)
{
    const auto& m = M.m;
    Hw::cVec3 r{v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0], v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1],
                v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2]};
    out->x = r.x;
    out->y = r.y;
    out->z = r.z;
}

inline void Vec4Scale(Hw::cVec4* out, const Hw::cVec4& v, float s)
{
    out->x = v.x * s;
    out->y = v.y * s;
    out->z = v.z * s;
    out->w = v.w * s;
}

inline float Vec4Dot(const Hw::cVec4& a, const Hw::cVec4& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

inline float Vec4Length(const Hw::cVec4& v)
{
    return std::sqrt(Vec4Dot(v, v));
}

// v * (1 / s); nothing is written when s is 0.
inline void Vec4DivScalar(Hw::cVec4* out, const Hw::cVec4& v, float s)
{
    if (s == 0.0f) return;
    Vec4Scale(out, v, 1.0f / s);
}
