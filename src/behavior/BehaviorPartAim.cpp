// The angles that would turn one of the actor's parts toward a point.
#include <cmath>

#include "behavior/Behavior.h"
#include "system/math/Angle.h"
#include "system/math/FastTrig.h"
#include "system/math/Matrix.h"
#include "system/math/Vector.h"

namespace {

Hw::cVec4 turn(const Hw::cVec4& d, const Hw::cMatrix& m)
{
    Hw::cVec4 out{};
    Vec3TransformVector(&out, d, m);
    return out;
}

// Vectors into the frame whose 3x3 rows are r0, r1, r2 (world = local x M)
// by Cramer's rule: only the rotation part is inverted (a translation
// cancels in the difference of two points).
struct FrameSolver {
    float c12[3], c20[3], c01[3];
    float k;
    explicit FrameSolver(const Hw::cMatrix& m)
    {
        const float* r0 = m.m[0];
        const float* r1 = m.m[1];
        const float* r2 = m.m[2];
        c12[0] = r1[1] * r2[2] - r1[2] * r2[1], c12[1] = r1[2] * r2[0] - r1[0] * r2[2];
        c12[2] = r1[0] * r2[1] - r1[1] * r2[0];
        c20[0] = r2[1] * r0[2] - r2[2] * r0[1], c20[1] = r2[2] * r0[0] - r2[0] * r0[2];
        c20[2] = r2[0] * r0[1] - r2[1] * r0[0];
        c01[0] = r0[1] * r1[2] - r0[2] * r1[1], c01[1] = r0[2] * r1[0] - r0[0] * r1[2];
        c01[2] = r0[0] * r1[1] - r0[1] * r1[0];
        const float det = r0[0] * c12[0] + r0[1] * c12[1] + r0[2] * c12[2];
        k = det != 0.0f ? 1.0f / det : 0.0f;
    }
    Hw::cVec4 operator()(const Hw::cVec4& v) const
    {
        Hw::cVec4 out;
        out.x = (v.x * c12[0] + v.y * c12[1] + v.z * c12[2]) * k;
        out.y = (v.x * c20[0] + v.y * c20[1] + v.z * c20[2]) * k;
        out.z = (v.x * c01[0] + v.y * c01[1] + v.z * c01[2]) * k;
        out.w = 0.0f;
        return out;
    }
};

// The angles in frame F of the vector from the part to the target, less
// those of the rest direction (already turned into world space). The four
// arc tangents run together.
void aimAngles(const Hw::cMatrix& frame, const cParts& part, const Hw::cVec4& target, const Hw::cVec4& worldRest,
               float* outPitch, float* outYaw)
{
    Hw::cVec4 toTarget;
    toTarget.x = target.x - part.worldMatrix.m[3][0];
    toTarget.y = target.y - part.worldMatrix.m[3][1];
    toTarget.z = target.z - part.worldMatrix.m[3][2];
    toTarget.w = 0.0f;
    const FrameSolver intoFrame(frame);
    const Hw::cVec4 t = intoFrame(toTarget);
    const Hw::cVec4 r = intoFrame(worldRest);
    // Lanes: pitch to the target, yaw to it, pitch of the rest, yaw of it.
    const __m128 y = _mm_setr_ps(t.y, t.x, r.y, r.x);
    const __m128 x = _mm_setr_ps(std::sqrt(t.x * t.x + t.z * t.z), t.z, std::sqrt(r.x * r.x + r.z * r.z), r.z);
    alignas(16) float a[4];
    _mm_store_ps(a, fasttrig::Atan2_4(y, x));
    *outPitch = -WrapAngle(a[0] - a[2]);
    *outYaw = WrapAngle(a[1] - a[3]);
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
