#include "system/math/Quaternion.h"

#include "system/math/Angle.h"
#include "system/math/EulerOrder5.h"
#include "system/math/Matrix.h"
#include "system/math/Vector.h"

#include <cmath>

Hw::cQuat* QuaternionRotationAxis(Hw::cQuat* out, const Hw::cVec3& axis, float angle)
{
    Hw::cVec3 n;
    Vec3Normalize(&n, axis);
    float half = angle / 2.0f;
    float s = std::sin(half);
    out->x = s * n.x;
    out->y = s * n.y;
    out->z = s * n.z;
    out->w = std::cos(half);
    return out;
}

void QuaternionMultiply(Hw::cQuat* out, const Hw::cQuat& q1, const Hw::cQuat& q2)
{
    Hw::cQuat r;
    r.x = q2.w * q1.x + q2.x * q1.w + q2.y * q1.z - q2.z * q1.y;
    r.y = q2.w * q1.y - q2.x * q1.z + q2.y * q1.w + q2.z * q1.x;
    r.z = q2.w * q1.z + q2.x * q1.y - q2.y * q1.x + q2.z * q1.w;
    r.w = q2.w * q1.w - q2.x * q1.x - q2.y * q1.y - q2.z * q1.z;
    *out = r;
}

void QuaternionInverse(Hw::cQuat* out, const Hw::cQuat& q)
{
    float norm = QuaternionLengthSq(q);
    Hw::cQuat r;
    r.x = -q.x / norm;
    r.y = -q.y / norm;
    r.z = -q.z / norm;
    r.w = q.w / norm;
    *out = r;
}

void QuaternionProduct(Hw::cQuat* out, const Hw::cQuat& a, const Hw::cQuat& b)
{
    Hw::cQuat r;
    r.w = a.w * b.w - (a.x * b.x + a.y * b.y + a.z * b.z);
    r.x = a.w * b.x + b.w * a.x + (a.y * b.z - a.z * b.y);
    r.y = a.w * b.y + b.w * a.y + (a.z * b.x - a.x * b.z);
    r.z = a.w * b.z + b.w * a.z + (a.x * b.y - a.y * b.x);
    *out = r;
}

void QuaternionInvert(Hw::cQuat* out, const Hw::cQuat& q)
{
    float len = QuaternionLength(q);
    Hw::cQuat r;
    r.x = -q.x / len;
    r.y = -q.y / len;
    r.z = -q.z / len;
    r.w = q.w / len;
    *out = r;
}

float QuaternionLengthSq(const Hw::cQuat& q)
{
    return q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
}

float QuaternionLength(const Hw::cQuat& q)
{
    return std::sqrt(QuaternionLengthSq(q));
}

void QuaternionSlerpShortest(Hw::cQuat* out, const Hw::cQuat& q1, const Hw::cQuat& q2, float t)
{
    Hw::cQuat b = q2;
    float d = Vec4Dot(q1, q2);
    if (d < 0.0f) {
        b.x = -b.x;
        b.y = -b.y;
        b.z = -b.z;
        b.w = -b.w;
        d = -d;
    }
    float k1, k2;
    if (d <= 0.9999f) {
        float theta = std::acos(d);
        float s = std::sqrt(1.0f - d * d);
        k1 = std::sin((1.0f - t) * theta) / s;
        k2 = std::sin(t * theta) / s;
    } else {
        k1 = 1.0f - t;
        k2 = t;
    }
    Hw::cQuat r;
    r.x = k1 * q1.x + k2 * b.x;
    r.y = k1 * q1.y + k2 * b.y;
    r.z = k1 * q1.z + k2 * b.z;
    r.w = k1 * q1.w + k2 * b.w;
    *out = r;
}

void QuaternionFromEuler(Hw::cQuat* out, const Hw::cVec3& e)
{
    order5::quaternion5(out, order5::load3(e));
}

void QuaternionFromEulerOrdered(Hw::cQuat* out, const Hw::cVec3& e, int order)
{
    __m128 vs, vc;
    fasttrig::SinCos4(_mm_setr_ps(e.x * 0.5f, e.y * 0.5f, e.z * 0.5f, 0.0f), &vs, &vc);
    alignas(16) float sn[4], cs[4];
    _mm_store_ps(sn, vs);
    _mm_store_ps(cs, vc);
    const float sX = sn[0], cX = cs[0], sY = sn[1], cY = cs[1], sZ = sn[2], cZ = cs[2];
    // The four products of each component, with the sign pattern per order.
    float ax = sX * cY * cZ, bx = cX * sY * sZ;
    float ay = cX * sY * cZ, by = sX * cY * sZ;
    float az = cX * cY * sZ, bz = sX * sY * cZ;
    float aw = cX * cY * cZ, bw = sX * sY * sZ;
    Hw::cQuat q;
    switch (order) {
    case 1: q.x = ax - bx; q.y = ay - by; q.z = az + bz; q.w = aw + bw; break;
    case 2: q.x = ax + bx; q.y = ay - by; q.z = az - bz; q.w = aw + bw; break;
    case 3: q.x = ax + bx; q.y = ay + by; q.z = az - bz; q.w = aw - bw; break;
    case 4: q.x = ax - bx; q.y = ay + by; q.z = az + bz; q.w = aw - bw; break;
    case 5: q.x = ax - bx; q.y = ay + by; q.z = az - bz; q.w = aw + bw; break;
    default: q.x = ax + bx; q.y = ay - by; q.z = az + bz; q.w = aw - bw; break;
    }
    *out = q;
}

namespace {

// The arguments of the three angles for one order: two atan2 pairs and one
// asin argument, each rounded to single precision as it is stored.
struct EulerTerms {
    float num[3], den[3];  // atan2(num, den) for the two non-asin axes
    float sine;            // SafeAsin argument for the asin axis
    int asinAxis;
};

EulerTerms eulerTerms(const Hw::cQuat& q, int order)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    EulerTerms t{};
    switch (order) {
    case 1:
        t.num[0] = 2.0f * (w * x + y * z), t.den[0] = 1.0f - 2.0f * (x * x + z * z);
        t.num[1] = 2.0f * (w * y + x * z), t.den[1] = 1.0f - 2.0f * (y * y + z * z);
        t.sine = -2.0f * (x * y - w * z), t.asinAxis = 2;
        break;
    case 2:
        t.sine = -2.0f * (y * z - w * x), t.asinAxis = 0;
        t.num[1] = 2.0f * (x * z + w * y), t.den[1] = 1.0f - 2.0f * (x * x + y * y);
        t.num[2] = 2.0f * (w * z + x * y), t.den[2] = 1.0f - 2.0f * (x * x + z * z);
        break;
    case 3:
        t.num[0] = -2.0f * (y * z - w * x), t.den[0] = 1.0f - 2.0f * (x * x + z * z);
        t.num[1] = -2.0f * (x * z - w * y), t.den[1] = 1.0f - 2.0f * (y * y + z * z);
        t.sine = 2.0f * (w * z + x * y), t.asinAxis = 2;
        break;
    case 4:
        t.sine = 2.0f * (y * z + w * x), t.asinAxis = 0;
        t.num[1] = -2.0f * (x * z - w * y), t.den[1] = 1.0f - 2.0f * (x * x + y * y);
        t.num[2] = -2.0f * (x * y - w * z), t.den[2] = 1.0f - 2.0f * (x * x + z * z);
        break;
    case 5:
        t.num[0] = 2.0f * (w * x + y * z), t.den[0] = 1.0f - 2.0f * (x * x + y * y);
        t.sine = -2.0f * (x * z - w * y), t.asinAxis = 1;
        t.num[2] = 2.0f * (w * z + x * y), t.den[2] = 1.0f - 2.0f * (y * y + z * z);
        break;
    default:
        t.num[0] = -2.0f * (y * z - w * x), t.den[0] = 1.0f - 2.0f * (x * x + y * y);
        t.sine = 2.0f * (w * y + x * z), t.asinAxis = 1;
        t.num[2] = -2.0f * (x * y - w * z), t.den[2] = 1.0f - 2.0f * (y * y + z * z);
        break;
    }
    return t;
}

// The three angles through one call of the four-lane atan2: the asin axis
// as atan2(v, sqrt((1 - v)(1 + v))) with v clamped into [-1, 1].
void eulerFromTerms(Hw::cVec3* out, const EulerTerms& t, bool alternate)
{
    float ys[3], xs[3];
    for (int i = 0; i < 3; ++i) {
        if (i == t.asinAxis) {
            const float c = t.sine <= -1.0f ? -1.0f : (t.sine >= 1.0f ? 1.0f : t.sine);  // a NaN stays NaN
            ys[i] = c;
            xs[i] = std::sqrt((1.0f - c) * (1.0f + c));
        } else {
            ys[i] = alternate ? -t.num[i] : t.num[i];
            xs[i] = alternate ? -t.den[i] : t.den[i];
        }
    }
    alignas(16) float a[4];
    _mm_store_ps(a, fasttrig::Atan2_4(_mm_setr_ps(ys[0], ys[1], ys[2], 0.0f), _mm_setr_ps(xs[0], xs[1], xs[2], 1.0f)));
    if (alternate) {
        const float s = a[t.asinAxis];
        a[t.asinAxis] = s >= 0.0f ? kPi - s : -kPi - s;
    }
    out->x = a[0];
    out->y = a[1];
    out->z = a[2];
}

}  // namespace

void EulerFromQuaternion(Hw::cVec3* out, const Hw::cQuat& q, int order)
{
    if (order == 5)
        *out = order5::store3(order5::euler5(q));
    else
        eulerFromTerms(out, eulerTerms(q, order), false);
}

void EulerFromQuaternion4(Hw::cVec4* out, const Hw::cQuat& q, int order)
{
    EulerFromQuaternion(out, q, order);
    out->w = 1.0f;
}

void EulerFromQuaternionAlt(Hw::cVec3* out, const Hw::cQuat& q, int order)
{
    eulerFromTerms(out, eulerTerms(q, order), true);
}

void EulerFromQuaternionAlt4(Hw::cVec4* out, const Hw::cQuat& q, int order)
{
    eulerFromTerms(out, eulerTerms(q, order), true);
    out->w = 1.0f;
}

void AlternateEuler(Hw::cVec3* out, const Hw::cVec3& e)
{
    Hw::cVec3 r{WrapAngle(e.x + kPi), WrapAngle(kPi - e.y), WrapAngle(e.z + kPi)};
    out->x = r.x;
    out->y = r.y;
    out->z = r.z;
}

void ClosestEulerFromQuaternion(Hw::cVec4* out, const Hw::cQuat& q, const Hw::cVec3& ref, int order)
{
    if (order == 5) {
        *out = order5::withW(order5::closestEuler5(q, order5::load3(ref)));
        return;
    }
    Hw::cVec4 e1;
    EulerFromQuaternion4(&e1, q, order);
    Hw::cVec4 e2;
    AlternateEuler(&e2, e1);
    e2.w = 1.0f;
    Hw::cVec3 d1, d2;
    SubAngles3(&d1, e1, ref);
    SubAngles3(&d2, e2, ref);
    *out = Vec3LengthSq(d2) < Vec3LengthSq(d1) ? e2 : e1;
}

void RotateVectorByQuaternion(Hw::cVec3* out, const Hw::cVec3& v, const Hw::cQuat& q)
{
    const Hw::cVec3 u{q.x, q.y, q.z};
    Hw::cVec3 t;
    Vec3Cross(&t, u, v);
    t = {2.0f * t.x, 2.0f * t.y, 2.0f * t.z};
    Hw::cVec3 c;
    Vec3Cross(&c, u, t);
    *out = {v.x + q.w * t.x + c.x, v.y + q.w * t.y + c.y, v.z + q.w * t.z + c.z};
}

void QuaternionBetweenVectors(Hw::cQuat* out, const Hw::cVec3& a, const Hw::cVec3& b)
{
    float d = Vec3Dot(a, b);
    if (d > 0.99999f) {
        *out = Hw::cQuat{{0.0f, 0.0f, 0.0f}, 1.0f};
        return;
    }
    if (d >= -0.99999f) {
        Hw::cVec3 c, n;
        Vec3Cross(&c, a, b);
        SafeNormalize(&n, c);
        float s = std::sqrt((1.0f - d) / 2.0f);
        float w = std::sqrt((1.0f + d) / 2.0f);
        *out = Hw::cQuat{{n.x * s, n.y * s, n.z * s}, w};
        return;
    }
    // Opposite directions: half a turn about an axis perpendicular to a.
    Hw::cVec3 c{0.0f, a.z, -a.y};
    if (Vec3Length(c) < 0.00001f) c = Hw::cVec3{-a.z, 0.0f, a.x};
    Hw::cVec3 n;
    SafeNormalize(&n, c);
    *out = Hw::cQuat{n, 0.0f};
}

void RotationBetweenVectors(Hw::cMatrix* out, const Hw::cVec3& from, const Hw::cVec3& to, const Hw::cVec3& upHint,
                            float rate, float maxAngle)
{
    Hw::cVec3 A, B;
    SafeNormalize(&A, from);
    SafeNormalize(&B, to);
    float d = Vec3Dot(A, B);
    if (d >= 0.99999988f) {
        MatrixIdentity(out);
        return;
    }
    float theta = std::acos(d);
    if (d < -0.9999999f) theta = kPi;
    float step = theta * rate;
    if (step > maxAngle) step = maxAngle;
    if (step < 0.0009f) {
        MatrixIdentity(out);
        return;
    }
    Hw::cVec3 axis;
    if (theta <= 3.1315928f) {
        Vec3Cross(&axis, A, B);
    } else {
        Hw::cVec3 U;
        SafeNormalize(&U, upHint);
        Vec3Cross(&axis, U, B);
    }
    if (std::fabs(axis.x) + std::fabs(axis.y) + std::fabs(axis.z) == 0.0f) {
        MatrixIdentity(out);
        return;
    }
    Hw::cQuat q;
    QuaternionRotationAxis(&q, axis, step);
    MatrixRotationQuaternion(out, q);
}
