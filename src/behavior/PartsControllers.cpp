#include "behavior/PartsControllers.h"

#include <algorithm>
#include <cmath>

#include "behavior/Behavior.h"
#include "behavior/Entity.h"
#include "model/Obj.h"
#include "system/math/Angle.h"
#include "system/math/Matrix.h"
#include "system/math/Quaternion.h"
#include "system/math/Vector.h"
#include "system/time/SlowRate.h"

namespace {

constexpr float kSixthPi = 0.52359879f;  // 30 degrees

Hw::cVec4 vec(float x, float y, float z, float w = 0.0f)
{
    Hw::cVec4 v;
    v.x = x, v.y = y, v.z = z, v.w = w;
    return v;
}

Hw::cVec3 xyz(const Hw::cVec4& v) { return Hw::cVec3{v.x, v.y, v.z}; }

Hw::cVec4 transformPoint(const Hw::cVec4& p, const Hw::cMatrix& m)
{
    Hw::cVec4 out = vec(0.0f, 0.0f, 0.0f, 1.0f);
    Vec3TransformPoint(&out, p, m);
    return out;
}

Hw::cVec4 transformDirection(const Hw::cVec4& d, const Hw::cMatrix& m)
{
    Hw::cVec4 out{};
    Vec3TransformVector(&out, d, m);
    return out;
}

Behavior* behaviorOf(const EntityHandle& handle)
{
    Entity* e = handle.getEntity();
    return e != nullptr ? e->getBehavior() : nullptr;
}

void rotationXYZ(Hw::cMatrix* out, float x, float y, float z)
{
    MatrixFromEuler(out, Hw::cVec3{x, y, z}, 5);
}

}  // namespace

// ---- cPartsLookAt ----

cPartsLookAt::cPartsLookAt()
    : max0(kHalfPi), max1(kHalfPi), min0(-kHalfPi), min1(-kHalfPi), rate0(0.1f), rate1(0.1f),
      maxStep0(kSixthPi), maxStep1(kSixthPi), minStep0(kDefaultMinStep), minStep1(kDefaultMinStep)
{
    MatrixIdentity(&matrix);
}

void cPartsLookAt::setup(Entity* e, int32_t partNumber, uint32_t word)
{
    if (e == nullptr) return;
    entity = e->getHandle();
    part = partNumber;
    userWord = word;
    flags = kEnabled;
    angles = Hw::cVec4{};
    forward = vec(0.0f, 0.0f, 1.0f);
    customAxis = vec(1.0f, 0.0f, 0.0f);
    MatrixIdentity(&matrix);
}

void cPartsLookAt::setAxis0Params(float max, float min, float rate, float maxStep, float minStep)
{
    max0 = max, min0 = min;
    setAxis0Rates(rate, maxStep, minStep);
    flags |= kAxis0;
}

void cPartsLookAt::setAxis1Params(float max, float min, float rate, float maxStep, float minStep)
{
    max1 = max, min1 = min;
    setAxis1Rates(rate, maxStep, minStep);
    flags |= kAxis1;
}

void cPartsLookAt::setAxis0Rates(float rate, float maxStep, float minStep)
{
    rate0 = rate, maxStep0 = maxStep, minStep0 = minStep;
}

void cPartsLookAt::setAxis1Rates(float rate, float maxStep, float minStep)
{
    rate1 = rate, maxStep1 = maxStep, minStep1 = minStep;
}

void cPartsLookAt::reset()
{
    entity.reset();
    flags = 0;
    angles.x = angles.y = angles.z = 0.0f;
    MatrixIdentity(&matrix);
}

cParts* cPartsLookAt::getPartsWork() const
{
    Behavior* owner = behaviorOf(entity);
    return owner != nullptr ? owner->getParts(part) : nullptr;
}

cParts* cPartsLookAt::bindPartsWork()
{
    cParts* p = getPartsWork();
    if (p == nullptr) return nullptr;
    p->partFlags |= cParts::kFlagExtraFirst;
    p->attachedMatrix = nullptr;
    if (flags & kNotExternal) p->partFlags &= uint16_t(~cParts::kFlagExtraFirst);
    return p;
}

bool cPartsLookAt::approachAngleStep(float* out, float current, float target, float fraction, float minStep,
                                     float maxStep)
{
    const float d = WrapAngle(target - current);
    if (-minStep < d && d < minStep) {
        *out = target;
        return true;
    }
    // ApproachAngle (current, target, fraction, maxStep), reusing d.
    float step = d * fraction;
    if (step < -maxStep)
        step = -maxStep;
    else if (step > maxStep)
        step = maxStep;
    const float v = WrapAngle(current + step);
    *out = v;
    const float d2 = WrapAngle(v - current);
    if (-minStep < d2 && d2 < minStep) *out = d2 > 0.0f ? current + minStep : current - minStep;
    return false;
}

void cPartsLookAt::update(const Hw::cVec4* target, int32_t track0, int32_t track1, bool freeze0, bool freeze1,
                          float timeFactor)
{
    reached0 = reached1 = 0;
    Behavior* owner = behaviorOf(entity);
    cParts* p = owner != nullptr ? owner->getParts(part) : nullptr;
    if (p == nullptr) return;
    const Hw::cVec4 before = angles;
    p->attachedMatrix = &matrix;

    float goalA = 0.0f, goalB = 0.0f;
    if (flags & kLocalAngles)
        owner->getPartAimAnglesLocal(part, *target, forward, &goalA, &goalB);
    else if (flags & kFromRoot)
        owner->getPartAimAnglesFrom(part, -1, *target, forward, &goalA, &goalB);
    else
        owner->getPartAimAngles(part, *target, forward, &goalA, &goalB);

    if (!freeze0 && (flags & kAxis0)) {
        const float fraction = timeFactor == 1.0f ? rate0 : std::pow(rate0, timeFactor);
        reached0 = approachAngleStep(&angles.x, angles.x, track0 == 1 ? goalA : 0.0f, fraction,
                                     minStep0 * timeFactor, maxStep0 * timeFactor);
    }
    if (!freeze1 && (flags & kAxis1)) {
        const float fraction = timeFactor == 1.0f ? rate1 : std::pow(rate1, timeFactor);
        reached1 = approachAngleStep(&angles.y, angles.y, track1 == 1 ? goalB : 0.0f, fraction,
                                     minStep1 * timeFactor, maxStep1 * timeFactor);
    }
    if (angles.x > max0) angles.x = max0;
    if (angles.x < min0) angles.x = min0;
    // A limit beyond +-pi leaves that side free.
    if (angles.y > max1 && max1 <= kPi) angles.y = max1;
    if (angles.y < min1 && min1 >= -kPi) angles.y = min1;

    change = vec(angles.x - before.x, angles.y - before.y, angles.z - before.z, angles.w - before.w);
    buildMatrix((flags & kCustomAxis) != 0);
}

void cPartsLookAt::setAngles(const Hw::cVec4* a)
{
    angles = *a;
    buildMatrix(true);
}

void cPartsLookAt::buildMatrix(bool customAxisForm)
{
    if (!customAxisForm) {
        MatrixFromEulerXYZFast(&matrix, Hw::cVec3{angles.x, angles.y, angles.z});
        return;
    }
    MatrixFromAxisAngle(&matrix, xyz(customAxis), angles.x);
    if (angles.y != 0.0f) {
        Hw::cMatrix ry;
        MatrixRotationY(&ry, angles.y);
        MatrixMultiply(&matrix, matrix, ry);
    }
}

// ---- cPartsAim ----

cPartsAim::cPartsAim()
    : pitchMax(kHalfPi), yawMax(kHalfPi), pitchMin(-kHalfPi), yawMin(-kHalfPi), rate(0.1f), maxStep(kSixthPi)
{
    MatrixIdentity(&outMatrix);
    MatrixIdentity(&aimMatrix);
}

void cPartsAim::setup(Entity* e, int32_t partNumber, int32_t second)
{
    if (e == nullptr) return;
    entity = e->getHandle();
    part = partNumber;
    secondPart = second;
}

void cPartsAim::setRange(const Hw::cVec4* base, float yawLimit, float pitchLimit)
{
    setLimits(base, yawLimit, pitchLimit, -yawLimit, -pitchLimit);
}

void cPartsAim::setLimits(const Hw::cVec4* base, float yawHigh, float pitchHigh, float yawLow, float pitchLow)
{
    baseAngles = *base;
    pitch = yaw = roll = 0.0f;
    yawMax = yawHigh, pitchMax = pitchHigh, yawMin = yawLow, pitchMin = pitchLow;
}

cParts* cPartsAim::getPartsWork()
{
    Behavior* owner = behaviorOf(entity);
    model = owner;
    cParts* p = owner != nullptr ? owner->getParts(part) : nullptr;
    if (p != nullptr) p->attachedMatrix = nullptr;
    return p;
}

bool cPartsAim::baseFrame(cParts* p, Hw::cMatrix* frame, Hw::cMatrix* inverse) const
{
    if (model == nullptr || p == nullptr) return false;
    Hw::cMatrix base, object;
    rotationXYZ(&base, baseAngles.x, baseAngles.y, baseAngles.z);
    rotationXYZ(&object, model->rotation.x, model->rotation.y, model->rotation.z);
    MatrixMultiply(&object, object, model->modelMatrix);
    MatrixMultiply(frame, base, object);
    frame->m[3][0] = p->worldMatrix.m[3][0];
    frame->m[3][1] = p->worldMatrix.m[3][1];
    frame->m[3][2] = p->worldMatrix.m[3][2];
    frame->m[3][3] = 1.0f;
    MatrixInverse(inverse, *frame);
    return true;
}

void cPartsAim::update(const Hw::cVec4* target, bool aim)
{
    Behavior* owner = behaviorOf(entity);
    model = owner;
    cParts* p = owner != nullptr ? owner->getParts(part) : nullptr;
    if (p == nullptr) return;
    cParts* second = secondPart >= 0 ? owner->getParts(secondPart) : nullptr;

    Hw::cMatrix frame, inverse;
    baseFrame(p, &frame, &inverse);
    float pitchGoal = 0.0f, yawGoal = 0.0f;
    if (aim) {
        const Hw::cVec4 l = transformPoint(*target, inverse);
        pitchGoal = std::clamp(-std::atan2(l.y, std::sqrt(l.x * l.x + l.z * l.z)), pitchMin, pitchMax);
        yawGoal = std::clamp(std::atan2(l.x, l.z), yawMin, yawMax);
    }
    const float timeRate = owner->entity != nullptr ? SlowRateGetRate(owner->entity->getTimeRateRef()) : 1.0f;
    pitch = ApproachAngle(pitch, pitchGoal, timeRate * rate, maxStep);
    yaw = ApproachAngle(yaw, yawGoal, timeRate * rate, maxStep);

    const float share = second != nullptr ? 0.5f : 1.0f;
    Hw::cMatrix turn;
    rotationXYZ(&turn, pitch * share, yaw * share, roll * share);
    MatrixMultiply(&aimMatrix, turn, frame);
    const Hw::cVec4 a = transformDirection(vec(0, 0, 1), frame);
    const Hw::cVec4 b = transformDirection(vec(0, 0, 1), aimMatrix);
    const Hw::cVec4 up = transformDirection(vec(0, 1, 0), frame);
    RotationBetweenVectors(&outMatrix, xyz(a), xyz(b), xyz(up), 1.0f, kPi);

    p->partFlags &= uint16_t(~cParts::kFlagPhysicsDriven);
    p->attachedMatrix = &outMatrix;
    if (second != nullptr) second->attachedMatrix = &outMatrix;
}

void cPartsAim::release()
{
    pitch = yaw = roll = 0.0f;
    Behavior* owner = behaviorOf(entity);
    cParts* p = owner != nullptr ? owner->getParts(part) : nullptr;
    if (p != nullptr) p->attachedMatrix = nullptr;
    entity.reset();
}

cParts* cPartsAim::getPartPosition(Hw::cVec4* out)
{
    Behavior* owner = behaviorOf(entity);
    cParts* p = owner != nullptr ? owner->getParts(part) : nullptr;
    if (p != nullptr) *out = vec(p->worldMatrix.m[3][0], p->worldMatrix.m[3][1], p->worldMatrix.m[3][2], 1.0f);
    return p;
}

void cPartsAim::computeAimMatrix(Hw::cMatrix* out, const Hw::cVec4* target)
{
    Behavior* owner = behaviorOf(entity);
    model = owner;
    cParts* p = owner != nullptr ? owner->getParts(part) : nullptr;
    Hw::cMatrix frame, inverse;
    if (!baseFrame(p, &frame, &inverse)) return;
    const Hw::cVec4 l = transformPoint(*target, inverse);
    const float pitchTo = -std::atan2(l.y, std::sqrt(l.x * l.x + l.z * l.z));
    const float yawTo = std::atan2(l.x, l.z);
    const float pitchDelta = std::clamp(WrapAngle(pitchTo - baseAngles.x), pitchMin, pitchMax);
    const float yawDelta = std::clamp(WrapAngle(yawTo - baseAngles.y), yawMin, yawMax);
    rotationXYZ(out, pitchDelta, yawDelta, 0.0f);
}

// ---- PartsChain ----

bool PartsChain::build(Allocate allocate, Free free, cModelBase* m, int32_t partNumber)
{
    release(free);
    cParts* p = m != nullptr ? m->getParts(partNumber) : nullptr;
    if (p == nullptr || p == m) return false;
    // The walk stops below the model itself, the hierarchy's own root; a
    // broken (cyclic) chain stops at the part count.
    const uint32_t limit = uint32_t(m->partsCount()) + 1u;
    uint32_t n = 0;
    for (cParts* q = p; q != nullptr && q != m && n <= limit; q = q->parent) ++n;
    auto** chain = static_cast<cParts**>(allocate(sizeof(cParts*) * n));
    if (chain == nullptr) return false;
    uint32_t i = n;
    for (cParts* q = p; i > 0; q = q->parent) chain[--i] = q;
    parts = chain;
    count = n;
    model = m;
    rootMatrix = &m->worldMatrix;
    return true;
}

void PartsChain::update()
{
    for (uint32_t i = 0; i < count; ++i) {
        cParts* p = parts[i];
        if ((p->partFlags & 0x4002u) == 0) p->updateQuaternion();
        if (p->parent != nullptr && p->parent != model) {
            if ((p->partFlags & 0x8004u) == 0) p->updateMatrix();
            continue;
        }
        // The top of the part hierarchy: its own transform on the root matrix.
        Hw::cMatrix m, s;
        MatrixFromQuaternion(&m, p->rotation);
        MatrixScaling(&s, p->scale.x, p->scale.y, p->scale.z);
        MatrixMultiply(&m, s, m);
        m.m[3][0] = p->position.x, m.m[3][1] = p->position.y, m.m[3][2] = p->position.z;
        if (rootMatrix != nullptr) MatrixMultiply(&m, m, *rootMatrix);
        p->worldMatrix = m;
    }
}

void PartsChain::release(Free free)
{
    if (parts != nullptr && free != nullptr) free(parts);
    parts = nullptr;
    count = 0;
    rootMatrix = nullptr;
    model = nullptr;
}
