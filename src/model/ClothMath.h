#pragma once
// The small vector helpers of the cloth code (four-float vectors, matrices
// in the row-vector layout with the position in the fourth row).
#include <cmath>

#include "system/math/Types.h"

namespace cloth {

inline Hw::cVec4 v4(float x, float y, float z, float w)
{
    Hw::cVec4 r;
    r.x = x;
    r.y = y;
    r.z = z;
    r.w = w;
    return r;
}
inline Hw::cVec4 add(const Hw::cVec4& a, const Hw::cVec4& b) { return v4(a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w); }
inline Hw::cVec4 sub(const Hw::cVec4& a, const Hw::cVec4& b) { return v4(a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w); }
inline Hw::cVec4 mul(const Hw::cVec4& a, float s) { return v4(a.x * s, a.y * s, a.z * s, a.w * s); }
inline float dot3(const Hw::cVec4& a, const Hw::cVec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float lengthSq3(const Hw::cVec4& a) { return dot3(a, a); }
inline float length3(const Hw::cVec4& a) { return std::sqrt(lengthSq3(a)); }
inline Hw::cVec4 cross3(const Hw::cVec4& a, const Hw::cVec4& b)
{
    return v4(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f);
}
// a normalised (x, y, z; w 0), or the fallback when a is zero or not a number.
inline Hw::cVec4 normalised3(const Hw::cVec4& a, const Hw::cVec4& fallback)
{
    const float l = length3(a);
    if (!(l > 0.0f) || !std::isfinite(l)) return fallback;
    return v4(a.x / l, a.y / l, a.z / l, 0.0f);
}
inline Hw::cVec4 unitY() { return v4(0.0f, 1.0f, 0.0f, 0.0f); }
// The world position of a matrix: its fourth row (four floats).
inline Hw::cVec4 row3(const Hw::cMatrix& m) { return v4(m.m[3][0], m.m[3][1], m.m[3][2], m.m[3][3]); }
// v by the upper 3x3 (rotation and scale only); w 0.
inline Hw::cVec4 transformNormal(const Hw::cVec4& v, const Hw::cMatrix& m)
{
    return v4(v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0], v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
              v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2], 0.0f);
}
// v placed by the matrix (rotated, scaled and translated); w 1.
inline Hw::cVec4 place(const Hw::cVec4& v, const Hw::cMatrix& m)
{
    Hw::cVec4 r = transformNormal(v, m);
    r.x += m.m[3][0];
    r.y += m.m[3][1];
    r.z += m.m[3][2];
    r.w = 1.0f;
    return r;
}

}  // namespace cloth
