#include "system/math/EulerBlend.h"

#include "system/math/Angle.h"
#include "system/math/EulerOrder5.h"
#include "system/math/Quaternion.h"
#include "system/math/Vector.h"

#include <cmath>

using namespace order5;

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
        quaternionPair5(&q1, &q2, load3(e1), load3(e2));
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
        r = withW(euler5(q));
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

    const V a = load3(A), b = load3(B);
    const V alt = alternate5(load3(other));
    const float l1 = distanceSq(a, b), l2 = firstHalf ? distanceSq(a, alt) : distanceSq(alt, b);
    if (l1 == 0.0f || l2 == 0.0f) {
        *out = firstHalf ? e1 : e2;
        return;
    }

    V first = a, second = b;
    if (l2 <= l1) {
        if (firstHalf)
            second = alt;
        else
            first = alt;
    }
    Hw::cQuat q1, q2, q;
    quaternionPair5(&q1, &q2, first, second);
    QuaternionSlerp(&q, q1, q2, t);
    Hw::cVec4 r = withW(closestEuler5(q, load3(anchor)));
    if (shift != 0.0f) r.y = WrapAngle(r.y - shift);
    *out = r;
}

namespace {

void composeWith(Hw::cVec4* out, const Hw::cVec3& a, const Hw::cVec3& b, bool inverse, bool partial, float t)
{
    Hw::cQuat qa, qb, q;
    const V ea = load3(a);
    quaternionPair5(&qa, &qb, ea, load3(b));
    if (inverse) QuaternionInverse(&qb, qb);
    QuaternionMultiply(&q, qa, qb);
    if (partial) QuaternionSlerp(&q, qa, q, t);
    *out = withW(closestEuler5(q, ea));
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
