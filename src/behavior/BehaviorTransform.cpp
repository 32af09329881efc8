// Where an actor is, how it is turned and what it stands on: transforms
// with the teleport follow-up, axis points, the object id a parent lends,
// parenting, ground support under parts, the nearest part, part aim
// angles and the yaw turn of fighting actors.
#include <algorithm>
#include <cmath>

#include "behavior/Behavior.h"
#include "behavior/Entity.h"
#include "battle/Collision.h"
#include "havok/cast/RayCastManager.h"
#include "havok/character/CharacterControl.h"
#include "havok/collision/RigidBodyCollision.h"
#include "havok/collision/RigidBodyUserData.h"
#include "model/Cloth.h"
#include "system/math/Angle.h"
#include "system/math/FastTrig.h"
#include "system/math/Matrix.h"
#include "system/math/Vector.h"

namespace {

const Hw::cVec4 kZero{{0.0f, 0.0f, 0.0f}, 0.0f};
const Hw::cVec4 kUnitScale{{1.0f, 1.0f, 1.0f}, 0.0f};

// The rotation matrix of Euler angles (X first, then Y, then Z).
Hw::cMatrix rotationOf(const Hw::cVec4& angles)
{
    Hw::cMatrix r;
    MatrixFromEuler(&r, angles, 5);
    return r;
}

Hw::cVec3 translationOf(const Hw::cMatrix& m) { return {m.m[3][0], m.m[3][1], m.m[3][2]}; }

void setTranslation(Hw::cMatrix* m, const Hw::cVec3& t)
{
    m->m[3][0] = t.x;
    m->m[3][1] = t.y;
    m->m[3][2] = t.z;
    m->m[3][3] = 1.0f;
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
    Hw::cVec3 operator()(float x, float y, float z) const
    {
        Hw::cVec3 out;
        out.x = (x * c12[0] + y * c12[1] + z * c12[2]) * k;
        out.y = (x * c20[0] + y * c20[1] + z * c20[2]) * k;
        out.z = (x * c01[0] + y * c01[1] + z * c01[2]) * k;
        return out;
    }
};

// The aim angles in frame f of the vector from a point to the target,
// relative to a rest direction already turned into world space. Only f's
// rotation counts (the frame's origin cancels in the difference). The four
// arc tangents run together.
void aimAngles(const Hw::cMatrix& f, const Hw::cVec3& from, const Hw::cVec3& target, const Hw::cVec3& restWorld,
               float* outPitch, float* outYaw)
{
    const FrameSolver intoFrame(f);
    const Hw::cVec3 t = intoFrame(target.x - from.x, target.y - from.y, target.z - from.z);
    const Hw::cVec3 r = intoFrame(restWorld.x, restWorld.y, restWorld.z);
    // Lanes: pitch to the target, yaw to it, pitch of the rest, yaw of it.
    const __m128 y = _mm_setr_ps(t.y, t.x, r.y, r.x);
    const __m128 x = _mm_setr_ps(std::sqrt(t.x * t.x + t.z * t.z), t.z, std::sqrt(r.x * r.x + r.z * r.z), r.z);
    alignas(16) float a[4];
    _mm_store_ps(a, fasttrig::Atan2_4(y, x));
    *outPitch = -WrapAngle(a[0] - a[2]);
    *outYaw = WrapAngle(a[1] - a[3]);
}

}  // namespace

// ---------------------------------------------------------------- transforms

const Hw::cVec4* Behavior::getPosition() const { return entity != nullptr ? entity->getPosition() : &kZero; }

void Behavior::setPosition(const Hw::cVec4& v)
{
    if (entity != nullptr) entity->setPosition(v);
}

void Behavior::addPosition(const Hw::cVec4& offset)
{
    if (entity != nullptr) entity->addPosition(offset);
}

void Behavior::addHeight(float dy) { addPosition({{0.0f, dy, 0.0f}, 0.0f}); }

const Hw::cVec4* Behavior::getRotation() const { return entity != nullptr ? entity->getRotation() : &kZero; }

void Behavior::setRotation(const Hw::cVec4& angles)
{
    if (entity != nullptr) entity->setRotation(angles);
}

const Hw::cVec4* Behavior::getScale() const { return entity != nullptr ? entity->getScale() : &kUnitScale; }

void Behavior::setScale(const Hw::cVec4& scale)
{
    if (entity != nullptr) entity->setScale(scale);
}

void Behavior::setPositionRotation(const Hw::cVec4& position, const Hw::cVec4& angles)
{
    if (entity == nullptr) return;
    entity->setPosition(position);
    entity->setRotation(angles);
    teleportFollowUp();
}

void Behavior::setTransform(const Hw::cVec4& position, const Hw::cVec4& angles, const Hw::cVec4& scale)
{
    if (entity == nullptr) return;
    entity->setPosition(position);
    entity->setRotation(angles);
    entity->setScale(scale);
    teleportFollowUp();
}

void Behavior::teleportFollowUp()
{
    cObj* obj = entity != nullptr ? entity->getObj() : nullptr;
    if (obj == nullptr) return;
    obj->requestPartsUpdate();
    if (characterControl != nullptr) {
        characterControl->setCollisionEnable(false);
        characterControl->setPosition(&obj->position.x, true);
        characterControl->setCollisionEnable(true);
    }
    if (rigidBodies != nullptr) rigidBodies->applyTransformFromObject(obj);
    if (cloth != nullptr) cloth->resetPose();
    if (cloth2 != nullptr) cloth2->resetPose();
}

// ---------------------------------------------------------------- axis points

Hw::cVec4* Behavior::getAxisDirection(Hw::cVec4* out, const Hw::cVec3& axis) const
{
    const cObj* obj = entity != nullptr ? entity->getObj() : nullptr;
    Hw::cVec3 v = axis;
    if (obj != nullptr) {
        Vec3TransformVector(&v, v, rotationOf(obj->angles));
        Vec3TransformVector(&v, v, obj->modelMatrix);
    }
    *out = {{v.x, v.y, v.z}, 0.0f};
    return out;
}

Hw::cVec4* Behavior::getFrontDirection(Hw::cVec4* out) const
{
    getLocalFrontVector(out, 1.0f);
    return out;
}

Hw::cVec4* Behavior::getSideDirection(Hw::cVec4* out) const
{
    getLocalSideVector(out, 1.0f);
    return out;
}

namespace {

Hw::cVec4* axisPoint(const Behavior& actor, Hw::cVec4* out, const Hw::cVec3& axis)
{
    actor.getAxisDirection(out, axis);
    const cObj* obj = actor.entity != nullptr ? actor.entity->getObj() : nullptr;
    if (obj != nullptr) {
        const Hw::cVec3 t = translationOf(obj->modelMatrix);
        out->x += t.x, out->y += t.y, out->z += t.z;
    }
    return out;
}

}  // namespace

Hw::cVec4* Behavior::getFrontPosition(Hw::cVec4* out) const { return axisPoint(*this, out, {0.0f, 0.0f, 1.0f}); }
Hw::cVec4* Behavior::getSidePosition(Hw::cVec4* out) const { return axisPoint(*this, out, {1.0f, 0.0f, 0.0f}); }
Hw::cVec4* Behavior::getUpPosition(Hw::cVec4* out) const { return axisPoint(*this, out, {0.0f, 1.0f, 0.0f}); }

// ---------------------------------------------------------------- object id, enable

void Behavior::onSystemGroupChange(uint32_t id)
{
    if (AttackCollisionList* list = getAttackCollisions())
        for (uint32_t i = 0; i < list->count; ++i) list->items[i]->ownerObjId = id;
    if (characterControl != nullptr) characterControl->setSystemGroup(id);
    if (rigidBodies != nullptr) rigidBodies->setSystemGroup(id);
}

void Behavior::enableUnlessLocked(uint32_t flags)
{
    if ((lockWord & 1u) && !(flags & 2u)) return;
    enable();
}

void Behavior::disableUnlessLocked(uint32_t flags)
{
    if ((lockWord & 1u) && !(flags & 2u)) return;
    disable();
}

void Behavior::collisionHookA()
{
    if (rigidBodies != nullptr) rigidBodies->addToWorld();
}

void Behavior::refreshParts()
{
    if (characterControl == nullptr && rigidBodies == nullptr && cloth == nullptr && cloth2 == nullptr && !attached)
        requestPartsRefresh();
    else
        requestPartsUpdate();
}

// ---------------------------------------------------------------- parenting

bool Behavior::attachToParent(Entity* parent, int32_t partIndex)
{
    Behavior* parentBehavior = parent != nullptr ? parent->getBehavior() : nullptr;
    cObj* parentObj = parent != nullptr ? parent->getObj() : nullptr;
    if (parentBehavior == nullptr || parentObj == nullptr || entity == nullptr) return false;
    if (partIndex != -1 && parentObj->getParts(partIndex) == nullptr) return false;
    if (rigidBodies != nullptr) rigidBodies->setKeyframed();
    if (updatePriority <= parentBehavior->updatePriority) requestPriorityChange(parentBehavior->updatePriority + 1);
    overrideSystemGroup(parentObj->getSystemGroup());
    parentHandle = parent->getHandle();
    parentPartIndex = uint32_t(partIndex);
    attached = 1;
    return true;
}

namespace {

// The common end of leaving a parent: priority back, own object id, bodies
// dynamic, the object's parent-placed flag cleared.
void leaveParent(Behavior& actor)
{
    if (actor.updatePriority != actor.previousPriority) actor.restorePriority();
    actor.restoreSystemGroup();
    if (actor.rigidBodies != nullptr) actor.rigidBodies->setDynamic();
    cParts* part = actor.getParts(0xF00);
    (part != nullptr ? part : &actor)->partFlags &= ~cParts::kFlagPhysicsDriven;
}

}  // namespace

void Behavior::detachFromParent()
{
    parentHandle.reset();
    attached = 0;
    leaveParent(*this);
}

void Behavior::dropFromParent(const Hw::cVec4& linearVelocity)
{
    parentHandle.reset();
    attached = 0;
    droppedFromParent = 1;
    if (rigidBodies != nullptr) {
        rigidBodies->setAngularVelocity({2.7925267f, 3.4906585f, 2.443461f});
        if (linearVelocity.x != 0.0f || linearVelocity.y != 0.0f || linearVelocity.z != 0.0f)
            rigidBodies->setLinearVelocity(linearVelocity);
        rigidBodies->setLinearDamping(1.0f);
        rigidBodies->setAngularDamping(0.6f);
        rigidBodies->setMaxAngularVelocity(120.0f);
        rigidBodies->setMaxLinearVelocity(200.0f);
    }
    leaveParent(*this);
}

void Behavior::updateAttachment()
{
    if (!attached) return;
    Entity* parent = parentHandle.getEntity();
    cObj* parentObj = parent != nullptr ? parent->getObj() : nullptr;
    cObj* obj = entity != nullptr ? entity->getObj() : nullptr;
    if (parentObj == nullptr || obj == nullptr) return;
    const cParts* reference = parentObj;
    if (parentPartIndex != 0xFFFFFFFFu) {
        reference = parentObj->getParts(int32_t(parentPartIndex));
        if (reference == nullptr) return;
    }
    Hw::cMatrix local;
    MatrixScaling3(&local, obj->scale);
    MatrixMultiply(&local, local, rotationOf(obj->angles));
    setTranslation(&local, obj->position);
    MatrixMultiply(&obj->worldMatrix, local, reference->worldMatrix);
    obj->partFlags |= cParts::kFlagPhysicsDriven;
    obj->requestPartsUpdate();
}

// ---------------------------------------------------------------- ground support

void Behavior::updateGroundSupportForParts(RayCastHandle* castHandle, Hw::cVec4* outPosition, int32_t* inOutState,
                                           phys::RigidBody** outBody, int32_t partIndex)
{
    cObj* obj = entity != nullptr ? entity->getObj() : nullptr;
    if (obj == nullptr || castHandle == nullptr || outPosition == nullptr || inOutState == nullptr) return;
    const cParts* part = obj->getParts(partIndex);
    const Hw::cVec3 p = part != nullptr ? translationOf(part->worldMatrix) : Hw::cVec3(obj->position);
    Hw::cVec4 up;
    getAxisDirection(&up, {0.0f, 1.0f, 0.0f});
    const Hw::cVec3 a{0.25f * up.x, 0.25f * up.y, 0.25f * up.z};
    const Hw::cVec3 path{1.1f * -0.35f * up.x, 1.1f * -0.35f * up.y, 1.1f * -0.35f * up.z};
    RayCastManager::instance().requestLinearCast(castHandle, 0, {p.x + a.x, p.y + a.y, p.z + a.z}, 0.15f, path,
                                                 (getSystemGroup() << 16) | 30u,
                                                 "Behavior::updateGroundSupportForParts");
    phys::CdPointCollector hits;
    Hw::cVec3 at{};
    if (!RayCastHandle::getLinearCastResult(castHandle, &hits, &at)) {
        *inOutState = 0;
        if (outBody != nullptr) *outBody = nullptr;
        return;
    }
    *outPosition = {{at.x, at.y, at.z}, 1.0f};
    phys::WorldObject* hit = hits.getHitCount() != 0 ? hits.getHit(0).objectB : nullptr;
    if (outBody != nullptr) *outBody = hit != nullptr && hit->isEntity() ? static_cast<phys::RigidBody*>(hit) : nullptr;
    if (hit != nullptr && RigidBodyUtil::getOwnerEntity(hit) != nullptr) {
        if (const RigidBodyUserData* data = RigidBodyUtil::getUserData(hit))
            groundAttribute = uint8_t(data->getField(RigidBodyUserData::kMainAttrValue));
    }
    const Hw::cVec3 d = Vec3Sub(at, p);
    if (std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) >= groundSupportDistance) {
        *inOutState = 0;
        return;
    }
    outPosition->x -= a.x, outPosition->y -= a.y, outPosition->z -= a.z;
    *inOutState = *inOutState >= 1 ? 2 : 1;
}

// ---------------------------------------------------------------- parts

int32_t Behavior::findNearestPart(const Hw::cVec4& point) const
{
    const cParts* records = parts();
    const uint16_t count = partsCount();
    float best = 10000.0f;
    int32_t nearest = -1;
    for (uint16_t i = 0; records != nullptr && i < count; ++i) {
        const Hw::cVec3 d = Vec3Sub(translationOf(records[i].worldMatrix), point);
        const float d2 = d.x * d.x + d.y * d.y + d.z * d.z;
        if (d2 < best) {
            best = d2;
            nearest = records[i].partNumber;
        }
    }
    return nearest;
}

void Behavior::getPartAimAngles(int32_t part, const Hw::cVec4& target, const Hw::cVec4& restDirection,
                                float* outPitch, float* outYaw) const
{
    getPartAimAnglesFrom(part, part, target, restDirection, outPitch, outYaw);
}

void Behavior::getPartAimAnglesFrom(int32_t part, int32_t referencePart, const Hw::cVec4& target,
                                    const Hw::cVec4& direction, float* outPitch, float* outYaw) const
{
    *outPitch = *outYaw = 0.0f;
    const cParts* p = getParts(part);
    const cParts* reference = referencePart == -1 ? static_cast<const cParts*>(this) : getParts(referencePart);
    if (p == nullptr || reference == nullptr) return;
    Hw::cMatrix f;
    MatrixMultiply(&f, worldMatrix, modelMatrix);
    Hw::cVec3 rest;
    Vec3TransformVector(&rest, direction, reference->worldMatrix);
    aimAngles(f, translationOf(p->worldMatrix), target, rest, outPitch, outYaw);
}

void Behavior::getPartAimAnglesLocal(int32_t part, const Hw::cVec4& target, const Hw::cVec4& restDirection,
                                     float* outPitch, float* outYaw) const
{
    *outPitch = *outYaw = 0.0f;
    const cParts* p = getParts(part);
    if (p == nullptr) return;
    Hw::cMatrix f;
    MatrixMultiply(&f, p->worldMatrix, modelMatrix);
    Hw::cVec3 rest;
    Vec3TransformVector(&rest, restDirection, p->worldMatrix);
    aimAngles(f, translationOf(p->worldMatrix), target, rest, outPitch, outYaw);
}

// ---------------------------------------------------------------- turning

float Behavior::turnYawToward(float targetYaw, float rate, float deadZone, float maxStep, float yawOffset)
{
    Hw::cVec4 angles = *getRotation();
    const float yaw = angles.y;
    const float target = WrapAngle(targetYaw + yawOffset);
    const float error = WrapAngle(target - yaw);
    if (deadZone > 0.0f) {
        if (-deadZone <= error && error <= deadZone) return error;
        rate *= std::clamp((std::fabs(error) - deadZone) * 3.8197186f, 0.0f, 1.0f);
    }
    if (rate >= 1.0f && maxStep >= kPi) {
        angles.y = target;
    } else {
        const float t = getTimeRate();
        angles.y = ApproachAngle(yaw, target, rate * t, maxStep * t);
    }
    setRotation(angles);
    return error;
}
