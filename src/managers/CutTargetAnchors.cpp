// The weak-point anchors of the cut markers: a line of sight from the
// player's eye to the part, or a capsule fixed to the part that the eye's
// line enters.
#include "managers/CutTarget.h"

#include "behavior/Entity.h"
#include "managers/GameFlagWords.h"
#include "system/math/Matrix.h"
#include "system/math/Vector.h"

#include <cmath>

namespace {

constexpr float kEyeHeight = 1.35f;
constexpr float kRightAngle = 1.5707964f;

struct CapsuleProbe {
    uint32_t objId;
    float length;
    float factor;
    Hw::cVec3 offset;
    Hw::cVec3 angles;
};

constexpr CapsuleProbe kProbes[] = {
    {0x20070, 1.25f, 0.2f, {0, 0.1f, 0.1f}, {-0.3f, 0, 0}},
    {0x20100, 1.2f, 0.3f, {0, 0.2f, -0.2f}, {kRightAngle, 0, 0}},
    {0x20120, 0.5f, 0.1f, {0, 0, -0.1f}, {kRightAngle, 0, 0}},
    {0x20140, 0.5f, 0.15f, {0, -0.05f, 0}, {-0.5f, 0, 0}},
    {0x20160, 0.5f, 0.15f, {0, -0.05f, 0}, {-0.5f, 0, 0}},
    {0x20150, 0.5f, 0.15f, {0, 0, 0}, {0, 0, 0}},
    {0x20170, 0.8f, 0.2f, {0, -0.05f, 0}, {-0.3f, 0, 0}},
    {0x20220, 0.8f, 0.15f, {0, -0.1f, 0}, {kRightAngle, 0, 0}},
};
constexpr uint32_t kViewOnly = 0x20030;
constexpr uint32_t kViewOrTwoCapsules = 0x20060;
constexpr float kViewPush = 0.7f;

// View mode: game flag word 12, bit 6.
bool viewMode() { return testGameFlagWordBit(12, 6); }

Hw::cVec3 mul(const Hw::cVec3& a, float k) { return {a.x * k, a.y * k, a.z * k}; }
bool isZero(const Hw::cVec3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }
// A direction turned by the matrix's rotation rows.
Hw::cVec3 turn(const Hw::cMatrix& m, const Hw::cVec3& v)
{
    return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0], v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
            v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
}
Hw::cVec3 origin(const Hw::cMatrix& m) { return {m.m[3][0], m.m[3][1], m.m[3][2]}; }

// First entry (t in 0..1) of the segment s + t d into the cylinder of
// radius r around a..b; the zero vector when none.
Hw::cVec3 cylinderEntry(const Hw::cVec3& s, const Hw::cVec3& d, const Hw::cVec3& a, const Hw::cVec3& b, float r)
{
    const Hw::cVec3 axis = Vec3Sub(b, a);
    const float h2 = Vec3Dot(axis, axis);
    if (!(h2 > 0.0f)) return {0, 0, 0};
    const Hw::cVec3 m = Vec3Sub(s, a);
    const float md = Vec3Dot(m, axis), nd = Vec3Dot(d, axis);
    const Hw::cVec3 mp = Vec3Sub(m, mul(axis, md / h2));
    const Hw::cVec3 dp = Vec3Sub(d, mul(axis, nd / h2));
    const float qa = Vec3Dot(dp, dp), qb = 2.0f * Vec3Dot(mp, dp), qc = Vec3Dot(mp, mp) - r * r;
    if (!(qa > 1e-12f)) return {0, 0, 0};
    const float disc = qb * qb - 4.0f * qa * qc;
    if (disc < 0.0f) return {0, 0, 0};
    const float t = (-qb - std::sqrt(disc)) / (2.0f * qa);
    if (t < 0.0f || t > 1.0f) return {0, 0, 0};
    const float along = (md + t * nd) / h2;
    if (along < 0.0f || along > 1.0f) return {0, 0, 0};
    return Vec3Add(s, mul(d, t));
}

// Entry (t not below 0) of the half-line s + t d into the sphere; the zero
// vector when none.
Hw::cVec3 sphereEntry(const Hw::cVec3& s, const Hw::cVec3& d, const Hw::cVec3& c, float r)
{
    const Hw::cVec3 m = Vec3Sub(s, c);
    const float qa = Vec3Dot(d, d), qb = 2.0f * Vec3Dot(m, d), qc = Vec3Dot(m, m) - r * r;
    if (!(qa > 0.0f)) return {0, 0, 0};
    const float disc = qb * qb - 4.0f * qa * qc;
    if (disc < 0.0f) return {0, 0, 0};
    const float t = (-qb - std::sqrt(disc)) / (2.0f * qa);
    if (t < 0.0f) return {0, 0, 0};
    return Vec3Add(s, mul(d, t));
}

float distance2(const Hw::cVec3& a, const Hw::cVec3& b)
{
    const Hw::cVec3 d = Vec3Sub(a, b);
    return Vec3Dot(d, d);
}

}  // namespace

bool CutTargetTable::probeCapsule(const Hw::cVec3& eye, const Hw::cMatrix& part, float length, float factor,
                                  const Hw::cVec3& offset, const Hw::cVec3& angles, Hw::cVec3* out)
{
    const Hw::cVec3 centre = Vec3Add(origin(part), turn(part, offset));
    Hw::cMatrix local;
    MatrixFromEuler(&local, angles, 5);
    const Hw::cVec3 axis = turn(part, turn(local, {0, 1, 0}));
    const Hw::cVec3 e1 = Vec3Sub(centre, mul(axis, length * 0.5f));
    const Hw::cVec3 e2 = Vec3Add(centre, mul(axis, length * 0.5f));
    const Hw::cVec3 a = Vec3Add(e1, mul(Vec3Sub(e2, e1), factor));
    const Hw::cVec3 b = Vec3Add(e2, mul(Vec3Sub(e1, e2), factor));
    const Hw::cVec3 d = Vec3Sub(centre, eye);
    Hw::cVec3 result = cylinderEntry(eye, d, a, b, factor);
    for (const Hw::cVec3& end : {a, b}) {
        const Hw::cVec3 hit = sphereEntry(eye, d, end, factor);
        if (!isZero(hit) && (isZero(result) || distance2(hit, eye) < distance2(result, eye))) result = hit;
    }
    if (isZero(result)) return false;
    *out = result;
    return true;
}

Hw::cVec3 CutTargetTable::anchorFor(const CutTarget& record, const Hw::cVec3& point)
{
    if ((record.kind != CutTarget::kEnemy && record.kind != CutTarget::kMechanical &&
         record.kind != CutTarget::kEnemyAlt) ||
        viewMode())
        return point;
    CutTargetServices& s = cutTargetServices();
    Entity* player = s.player();
    Entity* owner = record.entity.getEntity();
    Hw::cMatrix part;
    if (player == nullptr || owner == nullptr || !s.partMatrix(owner, record.partNo, &part)) return point;
    const Hw::cVec4 p = s.position(player);
    const Hw::cVec3 eye = Vec3Add({p.x, p.y, p.z}, mul(turn(s.matrix(player), {0, 1, 0}), kEyeHeight));
    const Hw::cVec3 partPosition = origin(part);
    const uint32_t id = owner->getObjId();

    auto view = [&](float push, Hw::cVec3* out) {
        Hw::cVec3 hit;
        if (!s.castView(eye, partPosition, s.collisionGroup(player), &hit)) return false;
        if (push != 0.0f) {
            Hw::cVec3 dir = Vec3Sub(partPosition, eye);
            const float l = std::sqrt(Vec3Dot(dir, dir));
            dir = l > 0.0f && std::isfinite(l) ? mul(dir, 1.0f / l) : Hw::cVec3{0, 1, 0};
            hit = Vec3Add(hit, mul(dir, push));
        }
        *out = hit;
        return true;
    };

    Hw::cVec3 anchor = point;
    if (id == kViewOnly) {
        view(0.0f, &anchor);
    } else if (id == kViewOrTwoCapsules) {
        if (s.stageVariantActive()) {
            view(kViewPush, &anchor);
        } else {
            Hw::cVec3 a, b;
            const bool hitA = probeCapsule(eye, part, 1.75f, 0.3f, {0, 0, 0}, {1.3962634f, 0, 0}, &a);
            const bool hitB = probeCapsule(eye, part, 1.6f, 0.3f, {0, -0.2f, 0}, {kRightAngle, kRightAngle, 0}, &b);
            const Hw::cVec3 pp{p.x, p.y, p.z};
            if (hitA && hitB)
                anchor = distance2(a, pp) <= distance2(b, pp) ? a : b;
            else if (hitA)
                anchor = a;
            else if (hitB)
                anchor = b;
        }
    } else {
        for (const CapsuleProbe& probe : kProbes) {
            if (probe.objId != id) continue;
            Hw::cVec3 hit;
            if (probeCapsule(eye, part, probe.length, probe.factor, probe.offset, probe.angles, &hit)) anchor = hit;
            break;
        }
    }
    return anchor;
}
