#include "animation/IkSupport.h"

#include <cmath>

#include "model/Obj.h"
#include "system/math/Angle.h"
#include "system/math/Matrix.h"
#include "system/math/Vector.h"

namespace Animation::Ik {

Hw::cVec3 scaled(const Hw::cVec3& v, float s) { return {v.x * s, v.y * s, v.z * s}; }

Hw::cVec3 unitOrUp(const Hw::cVec3& v)
{
    const float l = Vec3Length(v);
    if (!(l > 0.0f) || !std::isfinite(l)) return {0.0f, 1.0f, 0.0f};
    return scaled(v, 1.0f / l);
}

Hw::cVec3 without(const Hw::cVec3& x, const Hw::cVec3& a) { return Vec3Sub(x, scaled(a, Vec3Dot(x, a))); }

Hw::cVec3 worldPosition(const cParts& p) { return {p.worldMatrix.m[3][0], p.worldMatrix.m[3][1], p.worldMatrix.m[3][2]}; }

void setWorldPosition(cParts* p, const Hw::cVec3& v)
{
    p->worldMatrix.m[3][0] = v.x;
    p->worldMatrix.m[3][1] = v.y;
    p->worldMatrix.m[3][2] = v.z;
}

Hw::cVec3 worldDirection(const cParts& p, const Hw::cVec3& v)
{
    Hw::cVec3 r;
    Vec3TransformVector(&r, v, p.worldMatrix);
    return r;
}

void turnWorld(cParts* p, const Hw::cQuat& q)
{
    const Hw::cVec3 t = worldPosition(*p);
    Hw::cMatrix r;
    MatrixRotationQuaternion(&r, q);
    MatrixMultiply(&p->worldMatrix, p->worldMatrix, r);
    setWorldPosition(p, t);
}

void localEulerFromWorld(cParts* p)
{
    Hw::cMatrix l = p->worldMatrix;
    if (p->parent) {
        Hw::cMatrix inv;
        MatrixInverse(&inv, p->parent->worldMatrix);
        MatrixMultiply(&l, p->worldMatrix, inv);
    }
    auto row = [&](int r) { return std::sqrt(l.m[r][0] * l.m[r][0] + l.m[r][1] * l.m[r][1] + l.m[r][2] * l.m[r][2]); };
    const float r0 = row(0), r1 = row(1), r2 = row(2);
    p->angles.x = std::atan2(l.m[1][2], l.m[2][2]);
    p->angles.y = SafeAsin(r2 != 0.0f ? -l.m[0][2] / r2 : 0.0f);
    p->angles.z = std::atan2(r1 != 0.0f ? l.m[0][1] / r1 : 0.0f, r0 != 0.0f ? l.m[0][0] / r0 : 0.0f);
}

}  // namespace Animation::Ik
