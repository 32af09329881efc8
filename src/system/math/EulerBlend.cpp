#include "system/math/EulerBlend.h"

#include "system/math/Angle.h"
#include "system/math/Quaternion.h"
#include "system/math/Vector.h"

#include <cmath>

namespace {

// The order-5 forms of the conversions, written out for the
// interpolations (the same arithmetic as QuaternionFromEulerOrdered,
// EulerFromQuaternion, AlternateEuler and ClosestEulerFromQuaternion with
// order 5).
inline void quaternion5(Hw::cQuat* q, const Hw::cVec3& e)
{
    const float hx = e.x * 0.5f, hy = e.y * 0.5f, hz = e.z * 0.5f;
    const float sX = std::sin(hx), cX = std::cos(hx);
    const float sY = std::sin(hy), cY = std::cos(hy);
    const float sZ = std::sin(hz), cZ = std::cos(hz);
    q->x = sX * cY * cZ - cX * sY * sZ;
    q->y = cX * sY * cZ + sX * cY * sZ;
    q->z = cX * cY * sZ - sX * sY * cZ;
    q->w = cX * cY * cZ + sX * sY * sZ;
}

inline Hw::cVec3 alternate5(const Hw::cVec3& e)
{
    return Hw::cVec3{WrapAngle(e.x + kPi), WrapAngle(kPi - e.y), WrapAngle(e.z + kPi)};
}

inline float distanceSq(const Hw::cVec3& a, const Hw::cVec3& b)
{
    Hw::cVec3 d;
    SubAngles3(&d, a, b);
    return Vec3LengthSq(d);
}

inline Hw::cVec3 euler5(const Hw::cQuat& q)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const float num0 = 2.0f * (w * x + y * z), den0 = 1.0f - 2.0f * (x * x + y * y);
    const float sine = -2.0f * (x * z - w * y);
    const float num2 = 2.0f * (w * z + x * y), den2 = 1.0f - 2.0f * (y * y + z * z);
    return Hw::cVec3{std::atan2(num0, den0), SafeAsin(sine), std::atan2(num2, den2)};
}

inline void closestEuler5(Hw::cVec4* out, const Hw::cQuat& q, const Hw::cVec3& ref)
{
    const Hw::cVec3 e1 = euler5(q);
    const Hw::cVec3 e2 = alternate5(e1);
    const Hw::cVec3& e = distanceSq(e2, ref) < distanceSq(e1, ref) ? e2 : e1;
    *out = Hw::cVec4{e, 1.0f};
}

}  // namespace

void InterpolateEuler(Hw::cVec4* out, const Hw::cVec4& e1, const Hw::cVec4& e2, float t, int order)
{
    if (t <= 0.0f) {
        *out = e1;
        return;
    }
    if (t >= 1.0f) {
        *out = e2;
        return;
    }
    Hw::cQuat q1, q2;
    if (order == 5) {
        quaternion5(&q1, e1);
        quaternion5(&q2, e2);
    } else {
        QuaternionFromEulerOrdered(&q1, e1, order);
        QuaternionFromEulerOrdered(&q2, e2, order);
    }
    if (Vec4Dot(q1, q2) > 0.999f) {
        *out = e1;
        return;
    }
    Hw::cQuat q;
    QuaternionSlerp(&q, q1, q2, t);
    Hw::cVec4 r;
    if (order == 5) {
        r = Hw::cVec4{euler5(q), 1.0f};
    } else {
        EulerFromQuaternion(&r, q, order);
        r.w = 1.0f;
    }
    *out = r;
}


void InterpolateEulerStable(Hw::cVec4* out, const Hw::cVec4& e1, const Hw::cVec4& e2, float t)
{
    if (t <= 0.0f) {
        *out = e1;
        return;
    }
    if (t >= 1.0f) {
        *out = e2;
        return;
    }
    const bool firstHalf = t <= 0.5f;  // a NaN t takes the second half
    Hw::cVec3 A = e1, B = e2;
    Hw::cVec3& anchor = firstHalf ? A : B;
    const Hw::cVec3& other = firstHalf ? B : A;

    // Keep the anchor's middle angle half a degree away from the pole.
    float shift = 0.0f;
    if (std::fabs(std::fabs(anchor.y) - kHalfPi) < 0.0087266462f) {
        if (anchor.y > kHalfPi)
            shift = 1.5795230f - anchor.y;
        else if (anchor.y < -kHalfPi)
            shift = -1.5795230f - anchor.y;
        else if (anchor.y > 0.0f)
            shift = 1.5620697f - anchor.y;
        else
            shift = -1.5620697f - anchor.y;
        A.y = WrapAngle(A.y + shift);
        B.y = WrapAngle(B.y + shift);
    }

    const Hw::cVec3 alt = alternate5(other);
    Hw::cVec3 d1, d2;
    SubAngles3(&d1, A, B);
    if (firstHalf)
        SubAngles3(&d2, A, alt);
    else
        SubAngles3(&d2, alt, B);
    float l1 = Vec3LengthSq(d1), l2 = Vec3LengthSq(d2);
    if (l1 == 0.0f || l2 == 0.0f) {
        *out = firstHalf ? e1 : e2;
        return;
    }

    Hw::cVec3 first = A, second = B;
    if (l2 <= l1) {
        if (firstHalf)
            second = alt;
        else
            first = alt;
    }
    Hw::cQuat q1, q2, q;
    quaternion5(&q1, first);
    quaternion5(&q2, second);
    QuaternionSlerp(&q, q1, q2, t);
    Hw::cVec4 r;
    closestEuler5(&r, q, anchor);
    if (shift != 0.0f) r.y = WrapAngle(r.y - shift);
    r.w = 1.0f;
    *out = r;
}

namespace {

void composeWith(Hw::cVec4* out, const Hw::cVec3& a, const Hw::cVec3& b, bool inverse, bool partial, float t)
{
    Hw::cQuat qa, qb, q;
    QuaternionFromEulerOrdered(&qa, a, 5);
    QuaternionFromEulerOrdered(&qb, b, 5);
    if (inverse) QuaternionInverse(&qb, qb);
    QuaternionMultiply(&q, qa, qb);
    if (partial) QuaternionSlerp(&q, qa, q, t);
    ClosestEulerFromQuaternion(out, q, a, 5);
}

}  // namespace

void ComposeEuler(Hw::cVec4* out, const Hw::cVec3& a, const Hw::cVec3& b)
{
    composeWith(out, a, b, false, false, 1.0f);
}

void ComposeEulerPartial(Hw::cVec4* out, const Hw::cVec3& a, const Hw::cVec3& b, float t)
{
    composeWith(out, a, b, false, true, t);
}

void RelativeEuler(Hw::cVec4* out, const Hw::cVec3& a, const Hw::cVec3& b)
{
    composeWith(out, a, b, true, false, 1.0f);
}

void RelativeEulerPartial(Hw::cVec4* out, const Hw::cVec3& a, const Hw::cVec3& b, float t)
{
    composeWith(out, a, b, true, true, t);
}
