#include "system/math/EulerBlend.h"

#include "system/math/Angle.h"
#include "system/math/Quaternion.h"
#include "system/math/Vector.h"

#include <cmath>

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
    QuaternionFromEulerOrdered(&q1, e1, order);
    QuaternionFromEulerOrdered(&q2, e2, order);
    if (Vec4Dot(q1, q2) > 0.999f) {
        *out = e1;
        return;
    }
    Hw::cQuat q;
    QuaternionSlerp(&q, q1, q2, t);
    Hw::cVec4 r;
    EulerFromQuaternion(&r, q, order);
    r.w = 1.0f;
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

    Hw::cVec3 alt;
    AlternateEuler(&alt, other);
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
    QuaternionFromEulerOrdered(&q1, first, 5);
    QuaternionFromEulerOrdered(&q2, second, 5);
    QuaternionSlerp(&q, q1, q2, t);
    Hw::cVec4 r;
    ClosestEulerFromQuaternion(&r, q, anchor, 5);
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
