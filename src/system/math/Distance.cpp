#include "system/math/Distance.h"

#include "system/math/Angle.h"
#include "system/math/Vector.h"

#include <cmath>

namespace {

float clamp01(float v)
{
    if (v < 0.0f) return 0.0f;
    if (v > 1.0f) return 1.0f;
    return v;
}

// |(p0 + s u) - (q0 + t v)|
float gap(const Hw::cVec3& p0, const Hw::cVec3& u, float s, const Hw::cVec3& q0, const Hw::cVec3& v, float t)
{
    Hw::cVec3 a{p0.x + s * u.x, p0.y + s * u.y, p0.z + s * u.z};
    Hw::cVec3 b{q0.x + t * v.x, q0.y + t * v.y, q0.z + t * v.z};
    Hw::cVec3 d;
    Vec3Sub(&d, a, b);
    return Vec3Length(d);
}

}  // namespace

float PointLineDistanceSq(const Hw::cVec3& p, const Hw::cVec3& a, const Hw::cVec3& b)
{
    Hw::cVec3 ab, d, w;
    Vec3Sub(&ab, b, a);
    SafeNormalize(&d, ab);
    Vec3Sub(&w, p, a);
    float wd = Vec3Dot(w, d);
    float r = Vec3LengthSq(w) - wd * wd;
    return r > 0.0f ? r : 0.0f;
}

float PointLineDistance(const Hw::cVec3& p, const Hw::cVec3& a, const Hw::cVec3& b)
{
    return std::sqrt(PointLineDistanceSq(p, a, b));
}

float PointSegmentDistance(const Hw::cVec3& p, const Hw::cVec3& a, const Hw::cVec3& b, Hw::cVec3* outClosest)
{
    Hw::cVec3 d;
    if (a.x == b.x && a.y == b.y && a.z == b.z) {
        if (outClosest) *outClosest = a;
        Vec3Sub(&d, p, a);
        return Vec3Length(d);
    }
    Hw::cVec3 ab, ap;
    Vec3Sub(&ab, b, a);
    Vec3Sub(&ap, p, a);
    float t = clamp01(Vec3Dot(ab, ap) / Vec3LengthSq(ab));
    Hw::cVec3 c{a.x + t * ab.x, a.y + t * ab.y, a.z + t * ab.z};
    if (outClosest) *outClosest = c;
    Vec3Sub(&d, p, c);
    return Vec3Length(d);
}

float SegmentSegmentDistance(const Hw::cVec3& p0, const Hw::cVec3& p1, const Hw::cVec3& q0, const Hw::cVec3& q1)
{
    // Closest points of two segments: minimise |(p0 + s u) - (q0 + t v)| over
    // s, t in [0, 1], clamping each parameter and recomputing the other from
    // it, so that the answer is the true distance in every case.
    Hw::cVec3 u, v, r;
    Vec3Sub(&u, p1, p0);
    Vec3Sub(&v, q1, q0);
    Vec3Sub(&r, p0, q0);
    const float a = Vec3Dot(u, u);
    const float e = Vec3Dot(v, v);
    const float f = Vec3Dot(v, r);
    float s, t;
    if (a == 0.0f && e == 0.0f) return gap(p0, u, 0.0f, q0, v, 0.0f);
    if (a == 0.0f) {
        s = 0.0f;
        t = clamp01(f / e);
    } else {
        const float c = Vec3Dot(u, r);
        if (e == 0.0f) {
            t = 0.0f;
            s = clamp01(-c / a);
        } else {
            const float b = Vec3Dot(u, v);
            const float den = a * e - b * b;
            // Parallel (or so nearly parallel that the lines' closest points
            // are meaningless): start from s = 0 and let the clamps settle.
            s = den > 1e-6f * a * e ? clamp01((b * f - c * e) / den) : 0.0f;
            t = (b * s + f) / e;
            if (t < 0.0f) {
                t = 0.0f;
                s = clamp01(-c / a);
            } else if (t > 1.0f) {
                t = 1.0f;
                s = clamp01((b - c) / a);
            }
        }
    }
    return gap(p0, u, s, q0, v, t);
}

void ReflectVector(Hw::cVec3* out, const Hw::cVec3& v, const Hw::cVec3& n)
{
    float d2 = 2.0f * Vec3Dot(v, n);
    Hw::cVec3 r{v.x - d2 * n.x, v.y - d2 * n.y, v.z - d2 * n.z};
    out->x = r.x;
    out->y = r.y;
    out->z = r.z;
}

void HalfVector(Hw::cVec3* out, const Hw::cVec3& l, const Hw::cVec3& v)
{
    Hw::cVec3 nl, nv;
    SafeNormalize(&nl, Hw::cVec3{-l.x, -l.y, -l.z});
    SafeNormalize(&nv, Hw::cVec3{-v.x, -v.y, -v.z});
    Hw::cVec3 sum;
    Vec3Add(&sum, nl, nv);
    SafeNormalize(out, sum);
}

float AngleBetween2D(const Hw::cVec3& a, const Hw::cVec3& b)
{
    float la = std::sqrt(a.x * a.x + a.y * a.y);
    float lb = std::sqrt(b.x * b.x + b.y * b.y);
    return SafeAcos((a.x * b.x + a.y * b.y) / (la * lb));
}
