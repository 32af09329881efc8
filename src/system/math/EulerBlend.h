#pragma once
// Blending and composing Euler triples through quaternions, converting back
// to the solution nearest a reference so that results stay continuous from
// frame to frame. Every result has the angles in x, y, z and 1.0 in w; the
// early-exit copies copy all four components of an input. Operations without
// an order argument use order 5.
#include "system/math/Types.h"

void InterpolateEuler(Hw::cVec4* out, const Hw::cVec4& e1, const Hw::cVec4& e2, float t, int order);
// Order 5, with the shift away from the poles of the middle angle and the
// choice between the two solutions of the far triple.
void InterpolateEulerStable(Hw::cVec4* out, const Hw::cVec4& e1, const Hw::cVec4& e2, float t);
// Rotation a followed by rotation b, nearest to a.
void ComposeEuler(Hw::cVec4* out, const Hw::cVec3& a, const Hw::cVec3& b);
// Rotation a followed by the fraction t of rotation b, nearest to a.
void ComposeEulerPartial(Hw::cVec4* out, const Hw::cVec3& a, const Hw::cVec3& b, float t);
// Rotation a followed by the inverse of b, nearest to a.
void RelativeEuler(Hw::cVec4* out, const Hw::cVec3& a, const Hw::cVec3& b);
void RelativeEulerPartial(Hw::cVec4* out, const Hw::cVec3& a, const Hw::cVec3& b, float t);
