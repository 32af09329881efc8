#include "system/math/Matrix.h"

#include "system/math/Angle.h"
#include "system/math/FastTrig.h"
#include "system/math/Quaternion.h"
#include "system/math/Vector.h"

#include <cmath>

namespace {

constexpr Hw::cMatrix kIdentity{{{1.0f, 0.0f, 0.0f, 0.0f},
                                 {0.0f, 1.0f, 0.0f, 0.0f},
                                 {0.0f, 0.0f, 1.0f, 0.0f},
                                 {0.0f, 0.0f, 0.0f, 1.0f}}};

// The elementary rotation about axis 0 (X), 1 (Y) or 2 (Z).
void elementaryRotation(Hw::cMatrix* out, int axis, float angle)
{
    switch (axis) {
    case 0: MatrixRotationX(out, angle); break;
    case 1: MatrixRotationY(out, angle); break;
    default: MatrixRotationZ(out, angle); break;
    }
}

#if defined(__SSE__)
// Rotation about Axis (cosine c, sine s) applied from the left to the rows
// r0, r1, r2 of an upper 3x3 (fourth lanes zero): only two rows mix, in the
// order of the matrix columns. Rx rows (0, c, s), (0, -s, c); Ry rows
// (c, 0, -s), (s, 0, c); Rz rows (c, s, 0), (-s, c, 0).
template <int Axis>
inline void rotateRows(__m128& r0, __m128& r1, __m128& r2, float c, float s)
{
    const __m128 vc = _mm_set1_ps(c), vs = _mm_set1_ps(s), vns = _mm_set1_ps(-s);
    __m128& p = Axis == 0 ? r1 : r0;
    __m128& q = Axis == 2 ? r1 : r2;
    __m128 np, nq;
    if constexpr (Axis == 1) {
        np = _mm_add_ps(_mm_mul_ps(vc, p), _mm_mul_ps(vns, q));
        nq = _mm_add_ps(_mm_mul_ps(vs, p), _mm_mul_ps(vc, q));
    } else {
        np = _mm_add_ps(_mm_mul_ps(vc, p), _mm_mul_ps(vs, q));
        nq = _mm_add_ps(_mm_mul_ps(vns, p), _mm_mul_ps(vc, q));
    }
    p = np;
    q = nq;
}

// The rows of the elementary rotation itself (what the row operations give
// when they start from the identity, zeros aside).
template <int Axis>
inline void startRows(__m128& r0, __m128& r1, __m128& r2, float c, float s)
{
    if constexpr (Axis == 0) {
        r0 = _mm_setr_ps(1, 0, 0, 0);
        r1 = _mm_setr_ps(0, c, s, 0);
        r2 = _mm_setr_ps(0, -s, c, 0);
    } else if constexpr (Axis == 1) {
        r0 = _mm_setr_ps(c, 0, -s, 0);
        r1 = _mm_setr_ps(0, 1, 0, 0);
        r2 = _mm_setr_ps(s, 0, c, 0);
    } else {
        r0 = _mm_setr_ps(c, s, 0, 0);
        r1 = _mm_setr_ps(-s, c, 0, 0);
        r2 = _mm_setr_ps(0, 0, 1, 0);
    }
}

template <int A0, int A1, int A2>
void fastSequence(Hw::cMatrix* out, float a0, float a1, float a2)
{
    // All sines and cosines first, so that the rows stay in registers; one
    // argument reduction gives both of a pair.
    float c0, s0, c1, s1, c2, s2;
    ::sincosf(a0, &s0, &c0);
    ::sincosf(a1, &s1, &c1);
    ::sincosf(a2, &s2, &c2);
    __m128 r0, r1, r2;
    if (a0 != 0.0f) {
        startRows<A0>(r0, r1, r2, c0, s0);
        if (a1 != 0.0f) rotateRows<A1>(r0, r1, r2, c1, s1);
        if (a2 != 0.0f) rotateRows<A2>(r0, r1, r2, c2, s2);
    } else if (a1 != 0.0f) {
        startRows<A1>(r0, r1, r2, c1, s1);
        if (a2 != 0.0f) rotateRows<A2>(r0, r1, r2, c2, s2);
    } else if (a2 != 0.0f) {
        startRows<A2>(r0, r1, r2, c2, s2);
    } else {
        *out = kIdentity;
        return;
    }
    const __m128 zero = _mm_setzero_ps();  // turns -0 into +0, as the full products do
    _mm_storeu_ps(out->m[0], _mm_add_ps(r0, zero));
    _mm_storeu_ps(out->m[1], _mm_add_ps(r1, zero));
    _mm_storeu_ps(out->m[2], _mm_add_ps(r2, zero));
    _mm_storeu_ps(out->m[3], _mm_setr_ps(0, 0, 0, 1));
}
#endif

// out = R_axis(angle) * out for each nonzero angle of the sequence, out
// starting as the identity, each product taken as a full 4x4 multiply.
//
// For finite angles the same result is built with row operations on the
// upper 3x3: an elementary rotation only mixes two rows, and the terms that
// a full multiply adds on top are exact zeros, which change nothing but the
// sign of a zero element. The full product always ends each upper element
// with a +0 term (0 * the fourth row's 0), so its zeros are +0; adding +0.0f
// at the end gives the same. Non-finite angles take the full multiplies.
void fullSequence(Hw::cMatrix* out, const int (&axes)[3], const float (&a)[3])
{
    bool started = false;
    Hw::cMatrix r;
    for (int k = 0; k < 3; ++k) {
        if (a[k] == 0.0f) continue;  // a NaN counts as nonzero
        if (!started) {
            elementaryRotation(out, axes[k], a[k]);  // R * I is R, element for element
            started = true;
        } else {
            elementaryRotation(&r, axes[k], a[k]);
            MatrixMultiply(out, r, *out);
        }
    }
    if (!started) *out = kIdentity;
}

// Axis A0 with angle a0 first, then A1, then A2.
template <int A0, int A1, int A2>
void buildSequence(Hw::cMatrix* out, float a0, float a1, float a2)
{
#if defined(__SSE__)
    if (std::isfinite(a0) && std::isfinite(a1) && std::isfinite(a2)) {
        fastSequence<A0, A1, A2>(out, a0, a1, a2);
        return;
    }
#endif
    fullSequence(out, {A0, A1, A2}, {a0, a1, a2});
}

float rowLength(const Hw::cMatrix& m, int row)
{
    return std::sqrt(m.m[row][0] * m.m[row][0] + m.m[row][1] * m.m[row][1] + m.m[row][2] * m.m[row][2]);
}

}  // namespace

void MatrixIdentity(Hw::cMatrix* out)
{
    *out = kIdentity;
}

void MatrixTranslation(Hw::cMatrix* out, const Hw::cVec3& t)
{
    MatrixTranslation(out, t.x, t.y, t.z);
}

void MatrixTranslation(Hw::cMatrix* out, float x, float y, float z)
{
    *out = kIdentity;
    out->m[3][0] = x;
    out->m[3][1] = y;
    out->m[3][2] = z;
}

void MatrixScaling3(Hw::cMatrix* out, const Hw::cVec3& s)
{
    MatrixScaling(out, s.x, s.y, s.z);
}

void MatrixScaling(Hw::cMatrix* out, float x, float y, float z)
{
    *out = kIdentity;
    out->m[0][0] = x;
    out->m[1][1] = y;
    out->m[2][2] = z;
}

void MatrixRotationX(Hw::cMatrix* out, float angle)
{
    float c = std::cos(angle), s = std::sin(angle);
    *out = kIdentity;
    out->m[1][1] = c;
    out->m[1][2] = s;
    out->m[2][1] = -s;
    out->m[2][2] = c;
}

void MatrixRotationY(Hw::cMatrix* out, float angle)
{
    float c = std::cos(angle), s = std::sin(angle);
    *out = kIdentity;
    out->m[0][0] = c;
    out->m[0][2] = -s;
    out->m[2][0] = s;
    out->m[2][2] = c;
}

void MatrixRotationZ(Hw::cMatrix* out, float angle)
{
    float c = std::cos(angle), s = std::sin(angle);
    *out = kIdentity;
    out->m[0][0] = c;
    out->m[0][1] = s;
    out->m[1][0] = -s;
    out->m[1][1] = c;
}

void MatrixFromQuaternion(Hw::cMatrix* out, const Hw::cQuat& q)
{
    *out = kIdentity;
    out->m[0][0] = 1.0f - 2.0f * (q.y * q.y + q.z * q.z);
    out->m[0][1] = 2.0f * (q.x * q.y + q.z * q.w);
    out->m[0][2] = 2.0f * (q.x * q.z - q.y * q.w);
    out->m[1][0] = 2.0f * (q.x * q.y - q.z * q.w);
    out->m[1][1] = 1.0f - 2.0f * (q.x * q.x + q.z * q.z);
    out->m[1][2] = 2.0f * (q.y * q.z + q.x * q.w);
    out->m[2][0] = 2.0f * (q.x * q.z + q.y * q.w);
    out->m[2][1] = 2.0f * (q.y * q.z - q.x * q.w);
    out->m[2][2] = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
}

void MatrixRotationQuaternion(Hw::cMatrix* out, const Hw::cQuat& q)
{
    MatrixFromQuaternion(out, q);
}

void QuaternionRotationMatrix(Hw::cQuat* out, const Hw::cMatrix& M)
{
    const auto& m = M.m;
    Hw::cQuat q;
    float trace = m[0][0] + m[1][1] + m[2][2] + 1.0f;
    if (trace > 1.0f) {
        float s = 2.0f * std::sqrt(trace);
        q.x = (m[1][2] - m[2][1]) / s;
        q.y = (m[2][0] - m[0][2]) / s;
        q.z = (m[0][1] - m[1][0]) / s;
        q.w = 0.25f * s;
    } else {
        int maxi = 0;
        for (int i = 1; i < 3; ++i)
            if (m[i][i] > m[maxi][maxi]) maxi = i;
        float s;
        switch (maxi) {
        case 0:
            s = 2.0f * std::sqrt(1.0f + m[0][0] - m[1][1] - m[2][2]);
            q.x = 0.25f * s;
            q.y = (m[0][1] + m[1][0]) / s;
            q.z = (m[0][2] + m[2][0]) / s;
            q.w = (m[1][2] - m[2][1]) / s;
            break;
        case 1:
            s = 2.0f * std::sqrt(1.0f + m[1][1] - m[0][0] - m[2][2]);
            q.x = (m[0][1] + m[1][0]) / s;
            q.y = 0.25f * s;
            q.z = (m[1][2] + m[2][1]) / s;
            q.w = (m[2][0] - m[0][2]) / s;
            break;
        default:
            s = 2.0f * std::sqrt(1.0f + m[2][2] - m[0][0] - m[1][1]);
            q.x = (m[0][2] + m[2][0]) / s;
            q.y = (m[1][2] + m[2][1]) / s;
            q.z = 0.25f * s;
            q.w = (m[0][1] - m[1][0]) / s;
            break;
        }
    }
    *out = q;
}

void MatrixAdd(Hw::cMatrix* out, const Hw::cMatrix& a, const Hw::cMatrix& b)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out->m[i][j] = a.m[i][j] + b.m[i][j];
}

void MatrixAddScalar(Hw::cMatrix* out, const Hw::cMatrix& m, float s)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out->m[i][j] = m.m[i][j] + s;
}

void MatrixSubScalar(Hw::cMatrix* out, const Hw::cMatrix& m, float s)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out->m[i][j] = m.m[i][j] - s;
}

void MatrixScale(Hw::cMatrix* out, const Hw::cMatrix& m, float s)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out->m[i][j] = m.m[i][j] * s;
}

void MatrixDivScalar(Hw::cMatrix* out, const Hw::cMatrix& m, float s)
{
    if (s == 0.0f) return;
    MatrixScale(out, m, 1.0f / s);
}

void MatrixLerp(Hw::cMatrix* out, const Hw::cMatrix& a, const Hw::cMatrix& b, float t)
{
    float u = 1.0f - t;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out->m[i][j] = a.m[i][j] * u + b.m[i][j] * t;
}

void MatrixTranspose(Hw::cMatrix* out, const Hw::cMatrix& m)
{
    Hw::cMatrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = m.m[j][i];
    *out = r;
}

void MatrixInverseAffine(Hw::cMatrix* out, const Hw::cMatrix& M)
{
    const auto& a = M.m;
    float adj[3][3];
    adj[0][0] = a[1][1] * a[2][2] - a[1][2] * a[2][1];
    adj[0][1] = a[0][2] * a[2][1] - a[0][1] * a[2][2];
    adj[0][2] = a[0][1] * a[1][2] - a[0][2] * a[1][1];
    adj[1][0] = a[1][2] * a[2][0] - a[1][0] * a[2][2];
    adj[1][1] = a[0][0] * a[2][2] - a[0][2] * a[2][0];
    adj[1][2] = a[0][2] * a[1][0] - a[0][0] * a[1][2];
    adj[2][0] = a[1][0] * a[2][1] - a[1][1] * a[2][0];
    adj[2][1] = a[0][1] * a[2][0] - a[0][0] * a[2][1];
    adj[2][2] = a[0][0] * a[1][1] - a[0][1] * a[1][0];
    float det = a[0][0] * adj[0][0] + a[0][1] * adj[1][0] + a[0][2] * adj[2][0];
    if (det == 0.0f) {
        *out = kIdentity;
        return;
    }
    float t[3] = {a[3][0], a[3][1], a[3][2]};
    float r = 1.0f / det;
    Hw::cMatrix o;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) o.m[i][j] = adj[i][j] * r;
        o.m[i][3] = 0.0f;
    }
    for (int j = 0; j < 3; ++j) o.m[3][j] = -(t[0] * adj[0][j] + t[1] * adj[1][j] + t[2] * adj[2][j]) * r;
    o.m[3][3] = det * r;
    *out = o;
}

void MatrixInverse(Hw::cMatrix* out, const Hw::cMatrix& M)
{
    const auto& a = M.m;
    // 2x2 determinants of the top two rows (s) and of the bottom two (c).
    float s0 = a[0][0] * a[1][1] - a[1][0] * a[0][1];
    float s1 = a[0][0] * a[1][2] - a[1][0] * a[0][2];
    float s2 = a[0][0] * a[1][3] - a[1][0] * a[0][3];
    float s3 = a[0][1] * a[1][2] - a[1][1] * a[0][2];
    float s4 = a[0][1] * a[1][3] - a[1][1] * a[0][3];
    float s5 = a[0][2] * a[1][3] - a[1][2] * a[0][3];
    float c5 = a[2][2] * a[3][3] - a[3][2] * a[2][3];
    float c4 = a[2][1] * a[3][3] - a[3][1] * a[2][3];
    float c3 = a[2][1] * a[3][2] - a[3][1] * a[2][2];
    float c2 = a[2][0] * a[3][3] - a[3][0] * a[2][3];
    float c1 = a[2][0] * a[3][2] - a[3][0] * a[2][2];
    float c0 = a[2][0] * a[3][1] - a[3][0] * a[2][1];
    float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    if (det == 0.0f) {
        *out = kIdentity;
        return;
    }
    float r = 1.0f / det;
    Hw::cMatrix o;
    o.m[0][0] = (a[1][1] * c5 - a[1][2] * c4 + a[1][3] * c3) * r;
    o.m[0][1] = (-a[0][1] * c5 + a[0][2] * c4 - a[0][3] * c3) * r;
    o.m[0][2] = (a[3][1] * s5 - a[3][2] * s4 + a[3][3] * s3) * r;
    o.m[0][3] = (-a[2][1] * s5 + a[2][2] * s4 - a[2][3] * s3) * r;
    o.m[1][0] = (-a[1][0] * c5 + a[1][2] * c2 - a[1][3] * c1) * r;
    o.m[1][1] = (a[0][0] * c5 - a[0][2] * c2 + a[0][3] * c1) * r;
    o.m[1][2] = (-a[3][0] * s5 + a[3][2] * s2 - a[3][3] * s1) * r;
    o.m[1][3] = (a[2][0] * s5 - a[2][2] * s2 + a[2][3] * s1) * r;
    o.m[2][0] = (a[1][0] * c4 - a[1][1] * c2 + a[1][3] * c0) * r;
    o.m[2][1] = (-a[0][0] * c4 + a[0][1] * c2 - a[0][3] * c0) * r;
    o.m[2][2] = (a[3][0] * s4 - a[3][1] * s2 + a[3][3] * s0) * r;
    o.m[2][3] = (-a[2][0] * s4 + a[2][1] * s2 - a[2][3] * s0) * r;
    o.m[3][0] = (-a[1][0] * c3 + a[1][1] * c1 - a[1][2] * c0) * r;
    o.m[3][1] = (a[0][0] * c3 - a[0][1] * c1 + a[0][2] * c0) * r;
    o.m[3][2] = (-a[3][0] * s3 + a[3][1] * s1 - a[3][2] * s0) * r;
    o.m[3][3] = (a[2][0] * s3 - a[2][1] * s1 + a[2][2] * s0) * r;
    *out = o;
}

void MatrixReflect(Hw::cMatrix* out, const Hw::cVec3& p, const Hw::cVec3& n)
{
    const float nv[3] = {n.x, n.y, n.z};
    float d2 = 2.0f * Vec3Dot(p, n);
    Hw::cMatrix o = kIdentity;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) o.m[i][j] = (i == j ? 1.0f : 0.0f) - 2.0f * nv[i] * nv[j];
        o.m[3][i] = d2 * nv[i];
    }
    *out = o;
}

// Axes processed per order (each new rotation goes onto the left):
// 0: X, Y, Z  1: X, Z, Y  2: Y, X, Z  3: Y, Z, X  4: Z, X, Y  5: Z, Y, X.
void MatrixFromEuler(Hw::cMatrix* out, const Hw::cVec3& e, int order)
{
    switch (order) {
    case 0: buildSequence<0, 1, 2>(out, e.x, e.y, e.z); break;
    case 1: buildSequence<0, 2, 1>(out, e.x, e.z, e.y); break;
    case 2: buildSequence<1, 0, 2>(out, e.y, e.x, e.z); break;
    case 3: buildSequence<1, 2, 0>(out, e.y, e.z, e.x); break;
    case 4: buildSequence<2, 0, 1>(out, e.z, e.x, e.y); break;
    default: buildSequence<2, 1, 0>(out, e.z, e.y, e.x); break;
    }
}

// The forward sequence reversed, with the angles negated.
void MatrixFromEulerInverse(Hw::cMatrix* out, const Hw::cVec3& e, int order)
{
    switch (order) {
    case 1: buildSequence<1, 2, 0>(out, -e.y, -e.z, -e.x); break;
    case 2: buildSequence<2, 0, 1>(out, -e.z, -e.x, -e.y); break;
    case 3: buildSequence<0, 2, 1>(out, -e.x, -e.z, -e.y); break;
    case 4: buildSequence<1, 0, 2>(out, -e.y, -e.x, -e.z); break;
    case 5: buildSequence<0, 1, 2>(out, -e.x, -e.y, -e.z); break;
    default: buildSequence<2, 1, 0>(out, -e.z, -e.y, -e.x); break;
    }
}

void MatrixFromAxisAngle(Hw::cMatrix* out, const Hw::cVec3& axis, float angle)
{
    Hw::cQuat q;
    QuaternionRotationAxis(&q, axis, angle);
    MatrixRotationQuaternion(out, q);
}

void MatrixRotationAboutPoint(Hw::cMatrix* out, const Hw::cVec3& axis, const Hw::cVec3& p, float angle)
{
    Hw::cMatrix t, r;
    MatrixTranslation(&t, -p.x, -p.y, -p.z);
    MatrixFromAxisAngle(&r, axis, angle);
    r.m[3][0] = p.x;
    r.m[3][1] = p.y;
    r.m[3][2] = p.z;
    MatrixMultiply(out, t, r);
}

void RebuildRotationMatrix(Hw::cMatrix* out, const Hw::cMatrix& m)
{
    Hw::cVec3 angles;
    EulerFromMatrixOrdered(&angles, m, 5);
    float tx = m.m[3][0], ty = m.m[3][1], tz = m.m[3][2];
    MatrixFromEuler(out, angles, 5);
    out->m[3][0] = tx;
    out->m[3][1] = ty;
    out->m[3][2] = tz;
}

void AnglesFromMatrix(Hw::cVec3* out, const Hw::cMatrix& M)
{
    const auto& m = M.m;
    float l0 = rowLength(M, 0), l1 = rowLength(M, 1), l2 = rowLength(M, 2);
    float x = std::atan2(-m[1][2] / l2, m[1][1] / l1);
    float y = std::atan2(-m[2][0] / l0, m[0][0] / l0);
    out->x = x;
    out->y = y;
    out->z = 0.0f;
}

void EulerFromMatrixOrdered(Hw::cVec3* out, const Hw::cMatrix& M, int order)
{
    const auto& m = M.m;
    float l0 = rowLength(M, 0), l1 = rowLength(M, 1), l2 = rowLength(M, 2);
    // _rc / L is m[r-1][c-1] / L.
    auto e = [&](int r, int c, float len) { return m[r - 1][c - 1] / len; };
    float x, y, z;
    switch (order) {
    case 0:
        x = std::atan2(-e(3, 2, l1), e(3, 3, l2));
        y = SafeAsin(e(3, 1, l0));
        z = std::atan2(-e(2, 1, l0), e(1, 1, l0));
        break;
    case 1:
        x = std::atan2(e(2, 3, l2), e(2, 2, l1));
        y = std::atan2(e(3, 1, l0), e(1, 1, l0));
        z = SafeAsin(-e(2, 1, l0));
        break;
    case 2:
        x = SafeAsin(-e(3, 2, l1));
        y = std::atan2(e(3, 1, l0), e(3, 3, l2));
        z = std::atan2(e(1, 2, l1), e(2, 2, l1));
        break;
    case 3:
        x = std::atan2(-e(3, 2, l1), e(2, 2, l1));
        y = std::atan2(-e(1, 3, l2), e(1, 1, l0));
        z = SafeAsin(e(1, 2, l1));
        break;
    case 4:
        x = SafeAsin(e(2, 3, l2));
        y = std::atan2(-e(1, 3, l2), e(3, 3, l2));
        z = std::atan2(-e(2, 1, l0), e(2, 2, l1));
        break;
    default:
        x = std::atan2(e(2, 3, l2), e(3, 3, l2));
        y = SafeAsin(-e(1, 3, l2));
        z = std::atan2(e(1, 2, l1), e(1, 1, l0));
        break;
    }
    out->x = x;
    out->y = y;
    out->z = z;
}

void MatrixFromEulerXYZFast(Hw::cMatrix* out, const Hw::cVec3& angles)
{
    __m128 sinV, cosV;
    fasttrig::SinCos4(_mm_setr_ps(angles.x, angles.y, angles.z, 0.0f), &sinV, &cosV);
    alignas(16) float s[4], c[4];
    _mm_store_ps(s, sinV);
    _mm_store_ps(c, cosV);
    const float sx = s[0], sy = s[1], sz = s[2], cx = c[0], cy = c[1], cz = c[2];
    *out = Hw::cMatrix{{{cy * cz, cy * sz, -sy, 0.0f},
                        {sx * sy * cz - cx * sz, sx * sy * sz + cx * cz, sx * cy, 0.0f},
                        {cx * sy * cz + sx * sz, cx * sy * sz - sx * cz, cx * cy, 0.0f},
                        {0.0f, 0.0f, 0.0f, 1.0f}}};
}
