#include "animation/HandIk.h"

#include <algorithm>
#include <cmath>

#include "animation/IkSupport.h"
#include "model/Obj.h"
#include "system/math/Matrix.h"
#include "system/math/Quaternion.h"
#include "system/math/Vector.h"

namespace Animation {

using namespace Ik;

namespace {

Hw::cVec3 xyz(const Hw::cVec4& v) { return {v.x, v.y, v.z}; }

Hw::cQuat weighted(const Hw::cQuat& q, float w)
{
    const Hw::cQuat identity{{0.0f, 0.0f, 0.0f}, 1.0f};
    Hw::cQuat r;
    QuaternionSlerp(&r, identity, q, w);
    return r;
}

}  // namespace

bool HandIk::attach(AnimationUnitContext* context, const void* param)
{
    const auto* p = static_cast<const HandIkParam*>(param);
    model = context ? context->model : nullptr;
    if (!model || !p) return false;
    upperArm = model->getParts(p->upperArm);
    foreArm = model->getParts(p->foreArm);
    hand = model->getParts(p->hand);
    // A negative number would name the model itself, which is no arm part.
    if (p->upperArm < 0 || p->foreArm < 0 || p->hand < 0 || !upperArm || !foreArm || !hand) {
        upperArm = foreArm = hand = nullptr;
        return false;
    }
    const Hw::cVec3 s = xyz(model->getPartsRestModelPosition(p->upperArm));
    const Hw::cVec3 e = xyz(model->getPartsRestModelPosition(p->foreArm));
    const Hw::cVec3 h = xyz(model->getPartsRestModelPosition(p->hand));
    upperLength = Vec3Length(Vec3Sub(e, s));
    foreLength = Vec3Length(Vec3Sub(h, e));
    foreArmRestOffset = model->getPartsBasePosition(p->foreArm);
    handRestOffset = model->getPartsBasePosition(p->hand);
    modified = 0;
    enabled = 1;
    return true;
}

void HandIk::update(float dt)
{
    if (enabled) fader.step(dt);
}

void HandIk::restoreParts()
{
    if (!modified) return;
    cParts* parts[3] = {upperArm, foreArm, hand};
    for (int i = 0; i < 3; ++i) parts[i]->angles = saved[i];
    modified = 0;
}

bool HandIk::apply()
{
    if (!enabled || !target || !upperArm) return false;
    cParts* parts[3] = {upperArm, foreArm, hand};
    for (int i = 0; i < 3; ++i) saved[i] = parts[i]->angles;
    const float w = fader.weight;
    if (w == 0.0f) return false;

    const Hw::cVec3 S = worldPosition(*upperArm), E = worldPosition(*foreArm), H = worldPosition(*hand);
    const Hw::cVec3 P = worldPosition(*target);
    // An arm whose target sits on its shoulder, or without an upper arm
    // length, has no solution: it is left alone this frame.
    const float D = Vec3Length(Vec3Sub(P, S));
    if (!(D > 0.0f) || !(upperLength > 0.0f)) return false;

    // The hand turn: the target's orientation over the hand's.
    Hw::cMatrix inv, turn;
    MatrixInverse(&inv, hand->worldMatrix);
    MatrixMultiply(&turn, target->worldMatrix, inv);
    turn.m[3][0] = turn.m[3][1] = turn.m[3][2] = 0.0f;
    Hw::cQuat qHand;
    QuaternionRotationMatrix(&qHand, turn);

    const Hw::cVec3 M = Vec3Add(E, scaled(Vec3Sub(P, H), 0.5f));
    const Hw::cVec3 d = unitOrUp(Vec3Sub(E, S)), a = unitOrUp(Vec3Sub(P, S)), b = unitOrUp(Vec3Sub(M, S));
    const Hw::cVec3 n = unitOrUp(Vec3Cross(a, b));
    const float c = std::clamp((upperLength * upperLength + D * D - foreLength * foreLength) / (2.0f * upperLength * D),
                               -1.0f, 1.0f);
    const float alpha = std::acos(c);
    const float beta = std::acos(std::clamp(Vec3Dot(a, b), -1.0f, 1.0f));
    Hw::cQuat q1, q2, qShoulder;
    QuaternionBetweenVectors(&q1, d, b);
    QuaternionRotationAxis(&q2, n, alpha - beta);
    QuaternionMultiply(&qShoulder, q1, q2);

    // The trial chain with the full shoulder turn gives the forearm turn.
    cParts trial;
    trial.worldMatrix = upperArm->worldMatrix;
    turnWorld(&trial, qShoulder);
    const Hw::cVec3 E1 = Vec3Add(S, worldDirection(trial, xyz(foreArmRestOffset)));
    const Hw::cVec3 H1 = Vec3Add(E1, worldDirection(*foreArm, xyz(handRestOffset)));
    Hw::cQuat qFore;
    QuaternionBetweenVectors(&qFore, unitOrUp(Vec3Sub(H1, E1)), unitOrUp(Vec3Sub(P, E1)));

    qShoulder = weighted(qShoulder, w);
    qFore = weighted(qFore, w);
    qHand = weighted(qHand, w);

    turnWorld(upperArm, qShoulder);
    const Hw::cVec3 foreAt = Vec3Add(S, worldDirection(*upperArm, xyz(foreArmRestOffset)));
    turnWorld(foreArm, qFore);
    setWorldPosition(foreArm, foreAt);
    const Hw::cVec3 handAt = Vec3Add(foreAt, worldDirection(*foreArm, xyz(handRestOffset)));
    Hw::cMatrix r;
    MatrixRotationQuaternion(&r, qHand);
    MatrixMultiply(&hand->worldMatrix, r, hand->worldMatrix);
    setWorldPosition(hand, handAt);

    for (cParts* p : parts) localEulerFromWorld(p);
    upperArm->partFlags |= cParts::kFlagChanged;
    for (cParts* p : parts) p->updateQuaternion();
    modified = 1;
    return true;
}

}  // namespace Animation
