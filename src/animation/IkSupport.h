#pragma once
// What the foot and hand works share: vector helpers over part world
// matrices and the write-back of a part's local Euler rotation from its
// world matrix.
#include "system/math/Types.h"

class cParts;

namespace Animation::Ik {

Hw::cVec3 scaled(const Hw::cVec3& v, float s);
// v / |v|; (0, 1, 0) for a vector without length.
Hw::cVec3 unitOrUp(const Hw::cVec3& v);
// x without its part along the unit axis a.
Hw::cVec3 without(const Hw::cVec3& x, const Hw::cVec3& a);

Hw::cVec3 worldPosition(const cParts& p);
void setWorldPosition(cParts* p, const Hw::cVec3& v);
// v turned by the upper 3x3 of the part's world matrix.
Hw::cVec3 worldDirection(const cParts& p, const Hw::cVec3& v);
// world = world x rotation(q) (the turn applied in world axes), translation kept.
void turnWorld(cParts* p, const Hw::cQuat& q);

// The part's local Euler rotation from its world matrix and its parent's:
// L = world x inverse(parent world); x = atan2(L12, L22),
// y = asin(-L02 / |row 2|), z = atan2(L01 / |row 1|, L00 / |row 0|).
void localEulerFromWorld(cParts* p);

}  // namespace Animation::Ik
