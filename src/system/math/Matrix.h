#pragma once
// Matrix construction and arithmetic, Euler angles in six axis orders, and
// the decompositions back to angles.
//
// Elementary rotations are Direct3D's: Rx(a) has rows (1,0,0), (0,c,s),
// (0,-s,c); Ry(a) rows (c,0,-s), (0,1,0), (s,0,c); Rz(a) rows (c,s,0),
// (-s,c,0), (0,0,1).
//
// Axis orders (each new rotation is multiplied onto the left of the product
// so far; zero angles are skipped):
//   0: Rz*Ry*Rx   1: Ry*Rz*Rx   2: Rz*Rx*Ry   3: Rx*Rz*Ry   4: Ry*Rx*Rz
//   5: Rx*Ry*Rz, the program's standard. MatrixFromEuler and
//   EulerFromMatrixOrdered treat every other value as 5.
#include "system/math/Types.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

void MatrixIdentity(Hw::cMatrix* out);
void MatrixTranslation(Hw::cMatrix* out, const Hw::cVec3& t);
void MatrixTranslation(Hw::cMatrix* out, float x, float y, float z);
void MatrixScaling3(Hw::cMatrix* out, const Hw::cVec3& s);
void MatrixScaling(Hw::cMatrix* out, float x, float y, float z);
void MatrixRotationX(Hw::cMatrix* out, float angle);
void MatrixRotationY(Hw::cMatrix* out, float angle);
void MatrixRotationZ(Hw::cMatrix* out, float angle);
// The rotation of unit quaternion q (Direct3D's quaternion-to-matrix form).
void MatrixFromQuaternion(Hw::cMatrix* out, const Hw::cQuat& q);
// Direct3D-named forms of the two conversions.
void MatrixRotationQuaternion(Hw::cMatrix* out, const Hw::cQuat& q);
void QuaternionRotationMatrix(Hw::cQuat* out, const Hw::cMatrix& m);

void MatrixAdd(Hw::cMatrix* out, const Hw::cMatrix& a, const Hw::cMatrix& b);
void MatrixAddScalar(Hw::cMatrix* out, const Hw::cMatrix& m, float s);
void MatrixSubScalar(Hw::cMatrix* out, const Hw::cMatrix& m, float s);
void MatrixScale(Hw::cMatrix* out, const Hw::cMatrix& m, float s);
// m * (1 / s); nothing is written when s is 0.
void MatrixDivScalar(Hw::cMatrix* out, const Hw::cMatrix& m, float s);
void MatrixLerp(Hw::cMatrix* out, const Hw::cMatrix& a, const Hw::cMatrix& b, float t);

// a * b; out may be a or b. Each element is the sum a_i1 b_1j + a_i2 b_2j +
// a_i3 b_3j + a_i4 b_4j taken left to right.
inline void MatrixMultiply(Hw::cMatrix* out, const Hw::cMatrix& a, const Hw::cMatrix& b)
{
#if defined(__SSE__)
    const __m128 b0 = _mm_loadu_ps(b.m[0]);
    const __m128 b1 = _mm_loadu_ps(b.m[1]);
    const __m128 b2 = _mm_loadu_ps(b.m[2]);
    const __m128 b3 = _mm_loadu_ps(b.m[3]);
    __m128 r[4];
    for (int i = 0; i < 4; ++i) {
        const __m128 row = _mm_loadu_ps(a.m[i]);
        __m128 s = _mm_mul_ps(_mm_shuffle_ps(row, row, 0x00), b0);
        s = _mm_add_ps(s, _mm_mul_ps(_mm_shuffle_ps(row, row, 0x55), b1));
        s = _mm_add_ps(s, _mm_mul_ps(_mm_shuffle_ps(row, row, 0xAA), b2));
        r[i] = _mm_add_ps(s, _mm_mul_ps(_mm_shuffle_ps(row, row, 0xFF), b3));
    }
    for (int i = 0; i < 4; ++i) _mm_storeu_ps(out->m[i], r[i]);
#else
    Hw::cMatrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    *out = r;
#endif
}

void MatrixTranspose(Hw::cMatrix* out, const Hw::cMatrix& m);
// Inverse of an affine matrix; the identity when the 3x3 determinant is 0.
void MatrixInverseAffine(Hw::cMatrix* out, const Hw::cMatrix& m);
// General inverse by cofactors; the identity when the determinant is 0.
void MatrixInverse(Hw::cMatrix* out, const Hw::cMatrix& m);
// Reflection through the plane through p with unit normal n.
void MatrixReflect(Hw::cMatrix* out, const Hw::cVec3& p, const Hw::cVec3& n);

void MatrixFromEuler(Hw::cMatrix* out, const Hw::cVec3& angles, int order);
// Rx(x) Ry(y) Rz(z) (order 5) in closed form with the polynomial sines and
// cosines of the fast trigonometry, for per-frame controllers: within a few
// units in the last place of MatrixFromEuler's elements.
void MatrixFromEulerXYZFast(Hw::cMatrix* out, const Hw::cVec3& angles);
// The inverse of MatrixFromEuler: angles negated, sequence reversed. Orders
// 1 to 5 select their own; 0 and every other value give the inverse of 0.
void MatrixFromEulerInverse(Hw::cMatrix* out, const Hw::cVec3& angles, int order);
// Rotation by angle about axis (need not be unit length).
void MatrixFromAxisAngle(Hw::cMatrix* out, const Hw::cVec3& axis, float angle);
// Rotation about the line through p along axis; p stays where it is.
void MatrixRotationAboutPoint(Hw::cMatrix* out, const Hw::cVec3& axis, const Hw::cVec3& p, float angle);
// m's rotation rebuilt from its order-5 angles (scale removed), keeping m's
// translation.
void RebuildRotationMatrix(Hw::cMatrix* out, const Hw::cMatrix& m);
// Pitch and yaw of m, roll 0.
void AnglesFromMatrix(Hw::cVec3* out, const Hw::cMatrix& m);
void EulerFromMatrixOrdered(Hw::cVec3* out, const Hw::cMatrix& m, int order);
