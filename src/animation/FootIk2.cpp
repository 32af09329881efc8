#include "animation/FootIk2.h"

#include <algorithm>
#include <cmath>

#include "animation/IkSupport.h"
#include "model/Obj.h"
#include "system/math/Angle.h"
#include "system/math/Matrix.h"
#include "system/math/Quaternion.h"
#include "system/math/Vector.h"

namespace Animation {

using namespace Ik;

namespace {

Hw::cVec3 xyz(const Hw::cVec4& v) { return {v.x, v.y, v.z}; }
Hw::cVec4 xyzw(const Hw::cVec3& v) { return {v, 1.0f}; }

// The summed rest y offsets of a part and its ancestors below the model.
float restHeight(const cObj& model, const cParts* p)
{
    float y = 0.0f;
    for (; p && p != &model; p = p->parent) y += model.getPartsBasePosition(p->partNumber).y;
    return y;
}

// A named part record of the model (not the model itself).
cParts* partOf(cObj* model, int32_t number)
{
    cParts* p = number >= 0 ? model->getParts(number) : nullptr;
    return p == model ? nullptr : p;
}

void turnAbout(cParts* p, const Hw::cVec3& axis, float angle)
{
    Hw::cQuat q;
    QuaternionRotationAxis(&q, axis, angle);
    turnWorld(p, q);
}

}  // namespace

bool FootIk2::attach(AnimationUnitContext* context, const void* param)
{
    const auto* p = static_cast<const FootIk2Param*>(param);
    model = context ? context->model : nullptr;
    entity = context ? context->entity : nullptr;
    if (!model || !p) return false;
    const int32_t ankles[2] = {p->ankle0, p->ankle1}, soles[2] = {p->sole0, p->sole1};
    const float lows[2] = {p->window0Low, p->window1Low}, highs[2] = {p->window0High, p->window1High};
    for (int i = 0; i < 2; ++i) {
        FootLeg& leg = legs[i];
        leg = FootLeg{};
        leg.ankle = partOf(model, ankles[i]);
        leg.sole = partOf(model, soles[i]);
        leg.knee = leg.ankle ? leg.ankle->parent : nullptr;
        leg.hip = leg.knee && leg.knee != model ? leg.knee->parent : nullptr;
        if (!leg.sole || !leg.knee || leg.knee == model || !leg.hip || leg.hip == model) {
            legs[0] = legs[1] = FootLeg{};
            return false;
        }
        leg.soleRest = restHeight(*model, leg.sole);
        leg.hipRest = restHeight(*model, leg.hip);
        leg.flags = p->legFlags;
        leg.windowLow = lows[i];
        leg.windowHigh = highs[i];
    }
    pelvis = Pelvis{};
    pelvis.number = p->pelvis;
    if (p->pelvis != -1) {
        pelvis.part = partOf(model, p->pelvis);
        if (!pelvis.part) {
            legs[0] = legs[1] = FootLeg{};
            return false;
        }
    }
    pelvis.smoothing = p->smoothing;
    pelvis.scale = p->scale;
    enabled = 1;
    return true;
}

void FootIk2::restoreParts()
{
    if (!enabled) return;
    for (FootLeg& leg : legs) {
        if (!leg.modified) continue;
        cParts* parts[4] = {leg.hip, leg.knee, leg.ankle, leg.sole};
        for (int i = 0; i < 4; ++i) parts[i]->angles = leg.saved[i];
        leg.modified = 0;
    }
    if (pelvis.modified) {
        pelvis.part->position.y = pelvis.savedHeight;
        pelvis.modified = 0;
    }
}

void FootIk2::reset()
{
    for (FootLeg& leg : legs) {
        leg.offset = 0.0f;
        leg.modified = 0;
    }
    pelvis.offset = 0.0f;
    pelvis.modified = 0;
    fadeIn(0.0f);
}

void FootIk2::probe(FootLeg& leg)
{
    const Hw::cVec3 sole = worldPosition(*leg.sole);
    const Hw::cVec3 start = Vec3Add(sole, worldDirection(*model, {0.0f, leg.hipRest - leg.soleRest, 0.0f}));
    const Hw::cVec3 end = Vec3Add(sole, worldDirection(*model, {0.0f, -leg.soleRest - 0.5f * leg.hipRest, 0.0f}));
    AnimationActor::groundQuery(&leg.probe, xyzw(start), xyzw(end), entity, leg.sole->partNumber);
    if (!leg.probe.hit || leg.windowLow == leg.windowHigh) return;
    const Hw::cVec3 p = worldPosition(*model);
    const Hw::cVec3 v = unitOrUp(worldDirection(*model, {0.0f, 1.0f, 0.0f}));
    const float h = Vec3Dot(Vec3Sub(xyz(leg.probe.position), p), v);
    const float clamped = std::clamp(h, leg.windowLow, leg.windowHigh);
    leg.probe.position = xyzw(Vec3Sub(xyz(leg.probe.position), scaled(v, h - clamped)));
}

void FootIk2::prepare()
{
    if (!enabled || !model) return;
    for (FootLeg& leg : legs) probe(leg);
}

void FootIk2::legOffset(FootLeg& leg, const Hw::cVec3& root, const Hw::cVec3& up) const
{
    leg.offset = 0.0f;
    if (!leg.probe.hit) return;
    const Hw::cVec3 a = worldPosition(*leg.ankle);
    const Hw::cVec3 g = xyz(leg.probe.position), n = xyz(leg.probe.normal);
    const float uu = Vec3Dot(up, up);
    const Hw::cVec3 x = uu > 0.0f ? Vec3Add(a, scaled(up, Vec3Dot(Vec3Sub(root, a), up) / uu)) : Hw::cVec3{0.0f, 0.0f, 0.0f};
    const float un = Vec3Dot(up, n);
    const Hw::cVec3 y = un != 0.0f ? Vec3Add(a, scaled(up, Vec3Dot(Vec3Sub(g, a), n) / un)) : Hw::cVec3{0.0f, 0.0f, 0.0f};
    const Hw::cVec3 yx = Vec3Sub(y, x);
    leg.offset = Vec3Length(yx);
    if (Vec3Dot(yx, up) < 0.0f) leg.offset = -leg.offset;
    if (leg.flags & 1) {
        const Hw::cVec3 s = worldPosition(*leg.sole);
        leg.offset = std::max(leg.offset, g.y - (s.y - leg.soleRest * n.y));
    }
}

bool FootIk2::apply()
{
    if (!enabled || !model) return false;
    const float w = fader.weight;
    if (w == 0.0f) return false;
    const Hw::cVec3 root = worldPosition(*model);
    const Hw::cVec3 up = worldDirection(*model, {0.0f, 1.0f, 0.0f});
    for (FootLeg& leg : legs) legOffset(leg, root, up);

    float p = std::min(legs[0].offset, legs[1].offset) * pelvis.scale;
    p = p * (1.0f - pelvis.smoothing) + pelvis.smoothing * pelvis.offset;
    pelvis.offset = p;
    if (pelvis.part) {
        pelvis.savedHeight = pelvis.part->position.y;
        if (p * w != 0.0f) pelvis.modified = 1;
        model->moveParts(pelvis.number, {{0.0f, p * w, 0.0f}, 0.0f});
    }
    for (FootLeg& leg : legs) solve(leg, leg.offset - p, w, root, up);
    return true;
}

void FootIk2::solve(FootLeg& leg, float offset, float w, const Hw::cVec3& root, const Hw::cVec3& up)
{
    const Hw::cVec3 H = worldPosition(*leg.hip), K = worldPosition(*leg.knee), A = worldPosition(*leg.ankle),
                    S = worldPosition(*leg.sole);
    const Hw::cVec3 G = xyz(leg.probe.position), N = xyz(leg.probe.normal);
    const float e = offset * w;
    const Hw::cVec3 h = unitOrUp(worldDirection(*leg.knee, {-1.0f, 0.0f, 0.0f}));
    const Hw::cVec3 T = without(Vec3Sub(K, H), h), B = without(Vec3Sub(A, K), h);
    const Hw::cVec3 At = Vec3Add(A, scaled(up, e));
    const Hw::cVec3 Pp = without(Vec3Sub(At, H), h);
    const float a = Vec3Length(T), b = Vec3Length(B), d = Vec3Length(Pp);
    // Without a sole height or a thigh, or with the target on the hip, the
    // leg has no solution: it is left alone this frame.
    if (leg.soleRest == 0.0f || !(a > 0.0f) || !(d > 0.0f)) return;

    // Contact factor: full while the sole is at or below its rest height.
    float t = 0.0f;
    const Hw::cVec3 soleUp = worldDirection(*leg.sole, {0.0f, 1.0f, 0.0f});
    const float tilt = SafeAcos(Vec3Dot(unitOrUp(soleUp), unitOrUp(up)));
    if (!(tilt > kMaxContactTilt)) {
        const float d1 = Vec3Dot(Vec3Sub(S, G), N) * Vec3Length(N);
        const float d2 = Vec3Dot(Vec3Sub(S, root), up) * Vec3Length(up);
        const float m = std::min(d1, d2);
        t = std::clamp(1.0f - (m - leg.soleRest) / leg.soleRest, 0.0f, 1.0f);
    }

    // The ankle turn about its own x axis toward the ground under the target.
    const float nn = Vec3Dot(N, N);
    if (nn > 0.0f) {
        const Hw::cVec3 X = unitOrUp(worldDirection(*leg.ankle, {1.0f, 0.0f, 0.0f}));
        const Hw::cVec3 soleLocal = xyz(leg.sole->position);
        const Hw::cVec3 Sp = Vec3Add(A, worldDirection(*leg.ankle, soleLocal));
        const Hw::cVec3 Q = Vec3Add(At, scaled(N, (Vec3Dot(G, N) - Vec3Dot(At, N)) / nn));
        const Hw::cVec3 Qp = Vec3Add(Q, scaled(N, leg.soleRest));
        const Hw::cVec3 v = without(Vec3Sub(Qp, At), X);
        const float r2 = soleLocal.y * soleLocal.y + soleLocal.z * soleLocal.z;
        const float v2 = Vec3Dot(v, v);
        float theta = 0.0f;
        if (r2 > v2) {
            const Hw::cVec3 c = unitOrUp(Vec3Cross(X, N));
            const Hw::cVec3 D = Vec3Add(v, scaled(c, std::sqrt(r2 - v2)));
            const Hw::cVec3 u = without(Vec3Sub(Sp, At), X);
            theta = SafeAcos(Vec3Dot(u, D) / (Vec3Length(D) * Vec3Length(u)));
            if (theta != 0.0f && Vec3Dot(Vec3Cross(u, D), X) < 0.0f) theta = -theta;
            if (!std::isfinite(theta)) theta = 0.0f;
        }
        turnAbout(leg.ankle, X, theta * t * w);
    }

    const float c = std::clamp((a * a + d * d - b * b) / (2.0f * a * d), -1.0f, 1.0f);
    const float alpha = std::acos(c);
    const float beta = SafeAcos(Vec3Dot(T, Pp) / (d * a));

    cParts* parts[4] = {leg.hip, leg.knee, leg.ankle, leg.sole};
    for (int i = 0; i < 4; ++i) leg.saved[i] = parts[i]->angles;

    turnAbout(leg.hip, h, alpha - beta);
    const Hw::cVec3 K1 = Vec3Add(H, worldDirection(*leg.hip, xyz(leg.knee->position)));
    const Hw::cVec3 B1 = without(worldDirection(*leg.knee, xyz(leg.ankle->position)), h);
    const Hw::cVec3 E = without(Vec3Sub(At, K1), h);
    const float gamma = SafeAcos(Vec3Dot(B1, E) / (Vec3Length(B1) * Vec3Length(E)));
    turnAbout(leg.knee, h, std::isfinite(gamma) ? -gamma : 0.0f);
    setWorldPosition(leg.knee, K1);

    for (int i = 0; i < 3; ++i) localEulerFromWorld(parts[i]);
    leg.hip->partFlags |= cParts::kFlagChanged;
    for (cParts* part : parts) part->updateQuaternion();
    leg.modified = 1;
}

}  // namespace Animation
