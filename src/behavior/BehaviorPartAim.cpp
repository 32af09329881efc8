// The angles that would turn one of the actor's parts toward a point.
#include <cmath>

#include "behavior/Behavior.h"
#include "system/math/Angle.h"
#include "system/math/Matrix.h"

namespace {

Hw::cVec4 turn(const Hw::cVec4& d, const Hw::cMatrix& m)
{
    Hw::cVec4 out;
    out.x = d.x * m.m[0][0] + d.y * m.m[1][0] + d.z * m.m[2][0];
    out.y = d.x * m.m[0][1] + d.y * m.m[1][1] + d.z * m.m[2][1];
    out.z = d.x * m.m[0][2] + d.y * m.m[1][2] + d.z * m.m[2][2];
    out.w = 0.0f;
    return out;
}

Hw::cVec4 place(const Hw::cVec4& p, const Hw::cMatrix& m)
{
    Hw::cVec4 out = turn(p, m);
    out.x += m.m[3][0], out.y += m.m[3][1], out.z += m.m[3][2];
    out.w = 1.0f;
    return out;
}

void anglesOf(const Hw::cVec4& v, float* pitch, float* yaw)
{
    *pitch = std::atan2(v.y, std::sqrt(v.x * v.x + v.z * v.z));
    *yaw = std::atan2(v.x, v.z);
}

// The angles in frame F of the vector from the part to the target, less
// those of the rest direction (already turned into world space).
void aimAngles(const Hw::cMatrix& frame, const cParts& part, const Hw::cVec4& target, const Hw::cVec4& worldRest,
               float* outPitch, float* outYaw)
{
    Hw::cMatrix inverse;
    MatrixInverse(&inverse, frame);
    const Hw::cVec4 partPosition{{part.worldMatrix.m[3][0], part.worldMatrix.m[3][1], part.worldMatrix.m[3][2]}, 1.0f};
    const Hw::cVec4 t = place(target, inverse);
    const Hw::cVec4 o = place(partPosition, inverse);
    Hw::cVec4 toTarget{{t.x - o.x, t.y - o.y, t.z - o.z}, 0.0f};
    float pitchTo = 0.0f, yawTo = 0.0f, pitchRest = 0.0f, yawRest = 0.0f;
    anglesOf(toTarget, &pitchTo, &yawTo);
    anglesOf(turn(worldRest, inverse), &pitchRest, &yawRest);
    *outPitch = -WrapAngle(pitchTo - pitchRest);
    *outYaw = WrapAngle(yawTo - yawRest);
}

}  // namespace

void Behavior::getPartAimAngles(int32_t part, const Hw::cVec4& target, const Hw::cVec4& restDirection,
                                float* outPitch, float* outYaw)
{
    getPartAimAnglesFrom(part, part, target, restDirection, outPitch, outYaw);
}

void Behavior::getPartAimAnglesFrom(int32_t part, int32_t referencePart, const Hw::cVec4& target,
                                    const Hw::cVec4& direction, float* outPitch, float* outYaw)
{
    const cParts* p = getParts(part);
    const cParts* reference = referencePart >= 0 ? getParts(referencePart) : this;
    if (p == nullptr || reference == nullptr) return;
    Hw::cMatrix frame;
    MatrixFromEuler(&frame, Hw::cVec3{rotation.x, rotation.y, rotation.z}, 5);
    MatrixMultiply(&frame, frame, modelMatrix);
    frame.m[3][0] = position.x, frame.m[3][1] = position.y, frame.m[3][2] = position.z, frame.m[3][3] = 1.0f;
    aimAngles(frame, *p, target, turn(direction, reference->worldMatrix), outPitch, outYaw);
}

void Behavior::getPartAimAnglesLocal(int32_t part, const Hw::cVec4& target, const Hw::cVec4& restDirection,
                                     float* outPitch, float* outYaw)
{
    const cParts* p = getParts(part);
    if (p == nullptr) return;
    Hw::cMatrix frame;
    MatrixMultiply(&frame, p->worldMatrix, modelMatrix);
    frame.m[3][0] = p->worldMatrix.m[3][0], frame.m[3][1] = p->worldMatrix.m[3][1];
    frame.m[3][2] = p->worldMatrix.m[3][2], frame.m[3][3] = 1.0f;
    aimAngles(frame, *p, target, turn(restDirection, p->worldMatrix), outPitch, outYaw);
}
