// The actor's member services: motion flags, the time-rate requests, the
// collision-state stack, the effect containers and requests, the
// instruction list, the direction, angle and intercept helpers and the
// small services.
#include <atomic>
#include <cmath>
#include <cstring>

#include "behavior/Behavior.h"
#include "behavior/BehaviorMemberHeap.h"
#include "behavior/Entity.h"
#include "animation/AnimationUnit.h"
#include "effect/EspControler.h"
#include "effect/EspCtrlCustomImpl.h"
#include "behavior/StateMachine.h"
#include "havok/character/CharacterControl.h"
#include "havok/collision/RigidBodyCollision.h"
#include "model/ModelData.h"
#include "model/Cloth.h"
#include "system/file/ErrorLog.h"
#include "system/math/Angle.h"
#include "system/math/Matrix.h"
#include "system/math/Vector.h"
#include "system/time/SlowRate.h"

namespace {
// The rate node of actors without an entity.
SlowRateReference gDefaultTimeRate;

// The controller array: a count word then the controllers; released with
// its last reference.
struct EspControlerBlock {
    std::atomic<int32_t> references{1};
    int32_t count = 0;
    cEspControler controllers[1];
};

Hw::cVec4 vec4(float x, float y, float z, float w) { return Hw::cVec4{{x, y, z}, w}; }
}  // namespace

// ---------------------------------------------------------------- motion flags

void Behavior::refreshMotionFlags()
{
    motionFlags[0] = motionFlags[1] = 0;
    AnimationUnit* animation = entity != nullptr ? entity->getAnimation() : nullptr;
    if (animation == nullptr || !animation->isReady()) return;
    motionFlags[0] = animation->getSequenceFlags(0);
    motionFlags[1] = animation->getSequenceFlags(1);
}

// ---------------------------------------------------------------- time rate

namespace {
void applyTimeRate(Entity* entity, float rate, int32_t duration)
{
    SlowRateReference& node = entity != nullptr ? entity->getTimeRateRef() : gDefaultTimeRate;
    if (!node.hasRecord() && SlowRateSetRate(node, 3) == 0) return;
    SlowRateRef::setTimedRate(node, rate, duration, 0);
    SlowRateRef::updateRate(node);
}
}  // namespace

void Behavior::requestTimeRate(int32_t duration, float rate, int32_t delay)
{
    timeRateValue = rate;
    timeRateDuration = duration;
    if (delay != 0) {
        timeRateDelay = delay;
        return;
    }
    timeRateDelay = 0;
    applyTimeRate(entity, rate, duration);
}

namespace {
void postedTimeRate(Behavior* target, uintptr_t duration, uintptr_t rateBits, uintptr_t delay)
{
    float rate;
    const uint32_t bits = uint32_t(rateBits);
    std::memcpy(&rate, &bits, sizeof rate);
    target->requestTimeRate(int32_t(duration), rate, int32_t(delay));
}
}  // namespace

void Behavior::requestTimeRateWith(Behavior* other, int32_t duration, float rate, int32_t delay)
{
    if (duration == 0) return;
    requestTimeRate(duration, rate, delay);
    if (other == nullptr || other == this) return;
    if (canCallDirect(other)) {
        other->actorLock.lock();
        other->requestTimeRate(duration, rate, delay);
        other->actorLock.unlock();
        return;
    }
    if (other->entity == nullptr) return;
    uint32_t bits;
    std::memcpy(&bits, &rate, sizeof bits);
    postCall(other->entity->getHandle(), &postedTimeRate, uintptr_t(uint32_t(duration)), bits,
             uintptr_t(uint32_t(delay)));
}

void Behavior::scheduleTimeRate2(int32_t delay, int32_t duration, float rate)
{
    timeRateDelay2 = delay;
    timeRateDuration2 = duration;
    timeRateValue2 = rate;
}

void Behavior::scheduleTimeRate3(int32_t delay, int32_t duration, float rate)
{
    timeRateDelay3 = delay;
    timeRateDuration3 = duration;
    timeRateValue3 = rate;
}

void Behavior::tickTimers()
{
    if (timeRateDelay2 > 0 && --timeRateDelay2 == 0) {
        timeRateDuration = timeRateDuration2;
        applyTimeRate(entity, timeRateValue2, timeRateDuration2);
    }
    if (timeRateDelay3 > 0 && --timeRateDelay3 == 0) {
        timeRateDuration = timeRateDuration3;
        applyTimeRate(entity, timeRateValue3, timeRateDuration3);
    }
    if (timeRateDelay >= 1 && --timeRateDelay == 0) applyTimeRate(entity, timeRateValue, timeRateDuration);
}

// ---------------------------------------------------------------- collision state

uint32_t Behavior::pushCollisionState()
{
    collisionState[0] = 1;
    if (characterControl != nullptr) {
        collisionState[1] = characterControl->collisionEnabled;
        collisionState[2] = characterControl->writeBack;
        collisionState[3] = characterControl->gravityOff != 0 ? 0 : 1;
    } else {
        collisionState[1] = collisionState[2] = collisionState[3] = 1;
    }
    collisionState[4] = 1;
    return collisionState[2];
}

void Behavior::popCollisionState()
{
    if (hasCollision() != 0) {
        setCollisionEnable(collisionState[1] != 0);
        if (characterControl != nullptr) {
            characterControl->setGravityEnable(collisionState[3] != 0);
            characterControl->setWriteBackToOwner(collisionState[2] != 0);
        }
        setCollisionParamC(collisionState[4]);
    }
    collisionState[0] = 0;
}

void Behavior::setCollisionEnable(bool on)
{
    if (characterControl != nullptr) characterControl->setCollisionEnable(on);
}

bool Behavior::isCharacterControlOnGround() const
{
    return characterControl != nullptr && characterControl->isSupported();
}

// ---------------------------------------------------------------- effects

bool Behavior::createEffectContainers(const uint32_t flags[3])
{
    bool ok = true;
    if (flags[1] != 0 && effectIntegration == nullptr) {
        effectIntegration = newOnBehaviorHeap<EffectIntegrationList>();
        ok = ok && effectIntegration != nullptr;
    }
    if (flags[0] != 0 && espControlers == nullptr) {
        espControlers = newOnBehaviorHeap<EspControlerBlock>();
        if (espControlers != nullptr) static_cast<EspControlerBlock*>(espControlers)->count = 1;
        ok = ok && espControlers != nullptr;
    }
    if (flags[2] != 0 && espControlerContainer == nullptr) {
        espControlerContainer = newOnBehaviorHeap<EspCtrlCustomImpl>();
        ok = ok && espControlerContainer != nullptr;
    }
    return ok;
}

void Behavior::releaseEspControlers()
{
    auto* container = static_cast<EspCtrlCustomImpl*>(espControlerContainer);
    deleteOnBehaviorHeap(container);
    espControlerContainer = nullptr;
    auto* block = static_cast<EspControlerBlock*>(espControlers);
    if (block != nullptr && block->references.fetch_sub(1, std::memory_order_acq_rel) == 1) deleteOnBehaviorHeap(block);
    espControlers = nullptr;
    auto* integration = static_cast<EffectIntegrationList*>(effectIntegration);
    deleteOnBehaviorHeap(integration);
    effectIntegration = nullptr;
}

int32_t Behavior::espControlerCount() const
{
    const auto* block = static_cast<const EspControlerBlock*>(espControlers);
    return block != nullptr ? block->count : 0;
}

cEspControler* Behavior::getEspControler(int32_t n) const
{
    auto* block = static_cast<EspControlerBlock*>(espControlers);
    if (block == nullptr) return nullptr;
    if (n < 0 || n >= block->count) {
        Hw::cErrorLog::instance().warning("actor %08x: effect controller %d of %d asked for", objectId, n, block->count);
        return nullptr;
    }
    return &block->controllers[n];
}

void Behavior::setEspControlerParamsById(int32_t n, uint32_t effectId, float a, float b)
{
    if (cEspControler* c = getEspControler(n)) c->setParamsById(effectId, a, b);
}

void Behavior::setEspControlerParams(int32_t n, float a, float b)
{
    if (cEspControler* c = getEspControler(n)) c->broadcastParams(a, b);
}

void Behavior::reissueIntegratedEffect(const EffectIntegrationContainer& entry)
{
    if (entry.controller == -1) {
        EspFront::setParamsByEffectNumber(entry.effectNumber, entry.endA, entry.endB);
        return;
    }
    setEspControlerParamsById(entry.controller, entry.effectNumber, entry.endA, entry.endB);
}

bool Behavior::requestEffectForObjId(uint32_t objId, const EspActorRequest& request)
{
    if (request.mapId != -1 && effectIntegration != nullptr)
        effectIntegrationList()->pushBack({request.controller, objId, 0, request.effectNumber, request.mapId, 0.0f, 0.0f});
    return requestEffectRaw(objId, request.effectNumber, request.request);
}

bool Behavior::requestEffectAtPose(uint32_t objId, const EspActorRequest& request)
{
    if (request.mapId != -1 && effectIntegration != nullptr)
        effectIntegrationList()->pushBack({request.controller, 0, objId, request.effectNumber, request.mapId, 0.0f, 0.0f});
    return requestEffectRawAtPose(objId, request.effectNumber, request.request, request.position, request.angles);
}

bool Behavior::requestEffect(const EspActorRequest& request) { return requestEffectForObjId(objectId, request); }

bool Behavior::requestEffectByNo(uint32_t effectNo)
{
    EspActorRequest request;
    request.effectNumber = effectNo;
    // Placed on part 0 of the own model (the model root without parts).
    const cObj* obj = entity != nullptr ? entity->getObj() : nullptr;
    if (obj != nullptr) request.request.setMatrix(obj->partsCount() > 0 ? obj->parts()[0].worldMatrix : obj->worldMatrix);
    return requestEffect(request);
}

// ---------------------------------------------------------------- instructions

void Behavior::clearInstructions()
{
    if (instructionList == nullptr || instructionLock == nullptr) return;
    instructionLock->lock();
    static_cast<lib::AllocatedArray<InstructionContainer>*>(instructionList)->clear();
    instructionLock->unlock();
}

// ---------------------------------------------------------------- directions

namespace {
// The axis turned by the object's rotation and then its world matrix.
Hw::cVec4 turnedAxis(const Behavior& b, const Hw::cVec3& axis)
{
    Hw::cMatrix r;
    MatrixFromEuler(&r, Hw::cVec3{b.rotation.x, b.rotation.y, b.rotation.z}, 5);
    Hw::cVec3 v;
    Vec3TransformVector(&v, axis, r);
    Vec3TransformVector(&v, v, b.modelMatrix);
    return vec4(v.x, v.y, v.z, 0.0f);
}
void scaledAxis(Hw::cVec4* out, const Behavior& b, const Hw::cVec3& axis, float scale, bool addPosition)
{
    const Hw::cVec4 v = turnedAxis(b, axis);
    Hw::cVec4 r = vec4(v.x, v.y, v.z, 0.0f);
    if (addPosition) {
        r.x += b.position.x;
        r.y += b.position.y;
        r.z += b.position.z;
    }
    *out = vec4(r.x * scale, r.y * scale, r.z * scale, 1.0f);
}
}  // namespace

void Behavior::getFrontVector(Hw::cVec4* out, float scale) const { scaledAxis(out, *this, {0, 0, 1}, scale, true); }
void Behavior::getSideVector(Hw::cVec4* out, float scale) const { scaledAxis(out, *this, {1, 0, 0}, scale, true); }
void Behavior::getUpVector(Hw::cVec4* out, float scale) const { scaledAxis(out, *this, {0, 1, 0}, scale, true); }
void Behavior::getLocalFrontVector(Hw::cVec4* out, float scale) const
{
    scaledAxis(out, *this, {0, 0, 1}, scale, false);
}
void Behavior::getLocalSideVector(Hw::cVec4* out, float scale) const
{
    scaledAxis(out, *this, {1, 0, 0}, scale, false);
}
void Behavior::getLocalUpVector(Hw::cVec4* out, float scale) const { scaledAxis(out, *this, {0, 1, 0}, scale, false); }
void Behavior::getBackVector(Hw::cVec4* out) const { getLocalUpVector(out, -1.0f); }
void Behavior::getDownVector(Hw::cVec4* out, float scale) const { getLocalUpVector(out, -scale); }

namespace {
Hw::cVec4 turnedOffset(const Behavior& b, const Hw::cVec3& local, const Hw::cVec3& angles)
{
    Hw::cMatrix r;
    MatrixFromEuler(&r, angles, 4);
    Hw::cMatrix m;
    MatrixMultiply(&m, r, b.modelMatrix);
    Hw::cVec3 v;
    Vec3TransformVector(&v, local, m);
    return vec4(v.x + m.m[3][0], v.y, v.z + m.m[3][2], 0.0f);
}
}  // namespace

void Behavior::moveForwardBy(float distance)
{
    const Hw::cVec4& own = *getRotation();
    addPosition(turnedOffset(*this, {0.0f, 0.0f, distance}, {own.x, own.y, own.z}));
}

void Behavior::moveForwardByAngles(float distance, float a, float b)
{
    addPosition(turnedOffset(*this, {0.0f, 0.0f, distance}, {a, b, 0.0f}));
}

void Behavior::moveByLocalVector(const Hw::cVec4& vector, float a, float b)
{
    addPosition(turnedOffset(*this, {vector.x, vector.y, vector.z}, {a, b, 0.0f}));
}

Hw::cVec4* Behavior::getForwardPoint(Hw::cVec4* out, float distance, float a, float b) const
{
    *out = turnedOffset(*this, {0.0f, 0.0f, distance}, {a, b, 0.0f});
    out->w = 1.0f;
    return out;
}

Hw::cVec4* Behavior::getLocalVectorPoint(Hw::cVec4* out, const Hw::cVec4& vector, float a, float b) const
{
    *out = turnedOffset(*this, {vector.x, vector.y, vector.z}, {a, b, 0.0f});
    out->w = 1.0f;
    return out;
}

void Behavior::localToWorld(Hw::cVec4* out, const Hw::cVec4& local) const
{
    Hw::cMatrix r;
    MatrixFromEuler(&r, Hw::cVec3{rotation.x, rotation.y, rotation.z}, 5);
    Hw::cVec3 v;
    Vec3TransformVector(&v, Hw::cVec3{local.x, local.y, local.z}, r);
    Vec3TransformVector(&v, v, modelMatrix);
    *out = vec4(v.x + position.x, v.y + position.y, v.z + position.z, 1.0f);
}

void Behavior::localToWorldWithOffset(Hw::cVec4* out, const Hw::cVec4& local) const
{
    localToWorld(out, local);
    out->x += frameVector.x;
    out->y += frameVector.y;
    out->z += frameVector.z;
}

float Behavior::getSpeed() const
{
    return std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z);
}

float Behavior::getHorizontalSpeed() const { return std::sqrt(velocity.x * velocity.x + velocity.z * velocity.z); }

Hw::cVec4 Behavior::transformPosition(const Hw::cMatrix& m) const
{
    Hw::cVec3 v;
    Vec3TransformPoint(&v, Hw::cVec3{position.x, position.y, position.z}, m);
    return vec4(v.x, v.y, v.z, 1.0f);
}

void Behavior::transformMatrix(const Hw::cMatrix& m)
{
    MatrixMultiply(&modelMatrix, modelMatrix, m);
    modelMatrix.m[3][0] = modelMatrix.m[3][1] = modelMatrix.m[3][2] = 0.0f;
    MatrixInverseAffine(&inverseModelMatrix, modelMatrix);
}

// ---------------------------------------------------------------- angles and interception

float Behavior::stepAngleWithin(float current, float target, float rate, float maxDelta, float minStep)
{
    const float d = WrapAngle(target - current);
    if (d > -maxDelta && d < maxDelta) return target;
    const float step = ApproachAngle(current, target, rate, minStep);
    const float s = WrapAngle(step - current);
    if (s > -maxDelta && s < maxDelta) return step;
    return s > 0.0f ? current + maxDelta : current - maxDelta;
}

bool Behavior::stepAngleToward(float* out, float current, float target, float rate, float maxDelta, float minStep)
{
    const float d = WrapAngle(target - current);
    *out = stepAngleWithin(current, target, rate, maxDelta, minStep);
    return d > -maxDelta && d < maxDelta;
}

bool Behavior::stepPositionToward(Hw::cVec4* out, const Hw::cVec4& from, const Hw::cVec4& to, float rate,
                                  float stopDistance, float maxStep)
{
    Hw::cVec4 d = vec4(to.x - from.x, to.y - from.y, to.z - from.z, to.w - from.w);
    const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (distance <= stopDistance) {
        *out = to;
        return true;
    }
    float factor = rate;
    if (distance * factor > maxStep) factor = maxStep / distance;
    // The step may not bring the point closer than stopDistance.
    if (distance * (1.0f - factor) < stopDistance) factor = (distance - stopDistance) / distance;
    *out = vec4(from.x + d.x * factor, from.y + d.y * factor, from.z + d.z * factor, from.w + d.w * factor);
    return false;
}

namespace {
// Point minus from, both taken through the inverse of the base matrix.
Hw::cVec3 localDifference(const Behavior& b, const Hw::cVec4& point, const Hw::cVec4& from)
{
    Hw::cVec3 p, f;
    Vec3TransformPoint(&p, Hw::cVec3{point.x, point.y, point.z}, b.inverseModelMatrix);
    Vec3TransformPoint(&f, Hw::cVec3{from.x, from.y, from.z}, b.inverseModelMatrix);
    return Hw::cVec3{p.x - f.x, p.y - f.y, p.z - f.z};
}
}  // namespace

float Behavior::calcYawToLocalPointFrom(const Hw::cVec4& point, const Hw::cVec4& from) const
{
    const Hw::cVec3 d = localDifference(*this, point, from);
    if (std::fabs(d.x) < 0.001f && std::fabs(d.z) < 0.001f) return 0.0f;
    return std::atan2(d.x, d.z);
}

float Behavior::calcPitchToLocalPoint(const Hw::cVec4& point) const
{
    const Hw::cVec3 d = localDifference(*this, point, position);
    return -std::atan2(d.y, d.z);
}

void Behavior::calcAnglesToLocalPoint(Hw::cVec3* out, const Hw::cVec4& point) const
{
    const Hw::cVec3 d = localDifference(*this, point, position);
    *out = Hw::cVec3{SafeAsin(d.x), std::atan2(d.x, d.z), SafeAcos(d.z)};
}

void Behavior::calcInterceptPosition(Hw::cVec4* out, const Hw::cVec4& targetPosition, const Hw::cVec4& targetVelocity,
                                     const Hw::cVec4& shooterPosition, float projectileSpeed, float scale)
{
    const float dx = targetPosition.x - shooterPosition.x, dy = targetPosition.y - shooterPosition.y,
                dz = targetPosition.z - shooterPosition.z;
    const Hw::cVec4& v = targetVelocity;
    const float a = v.x * v.x + v.y * v.y + v.z * v.z - projectileSpeed * projectileSpeed;
    const float b = v.x * dx + v.y * dy + v.z * dz;
    const float c = dx * dx + dy * dy + dz * dz;
    if (a * a <= 0.0001f) {
        *out = targetPosition;
        return;
    }
    float t = 0.0f;
    const float discriminant = b * b - 4.0f * a * c;
    if (discriminant >= 0.0f) {
        const float root = std::sqrt(discriminant);
        const float r1 = (root - b) / (2.0f * a);
        const float r2 = (-b - root) / (2.0f * a);
        t = r2 > 0.0f ? r2 : (r1 > 0.0f ? r1 : 0.0f);
    }
    if (t > 9000.0f) t = 9000.0f;
    const float k = t * scale;
    *out = vec4(targetPosition.x + v.x * k, targetPosition.y + v.y * k, targetPosition.z + v.z * k,
                targetPosition.w + v.w * k);
}

// ---------------------------------------------------------------- small services

bool Behavior::pushPartsPair(uint32_t a, uint32_t b, uint32_t capacity)
{
    if (partsPairs == nullptr || partsPairCount < 0 || uint32_t(partsPairCount) >= capacity) {
        Hw::cErrorLog::instance().warning("actor %08x: part pair %d refused (room for %u)", objectId, partsPairCount,
                                          capacity);
        return false;
    }
    partsPairs[partsPairCount++] = (a & 0xFFFFu) | (b << 16);
    return true;
}

void Behavior::resetCloth()
{
    if (cloth != nullptr) cloth->resetPose();
    if (cloth2 != nullptr) cloth2->resetPose();
}

StateMachine* Behavior::createStateMachine()
{
    stateMachine = StateMachine::create();
    return stateMachine;
}

void Behavior::setRigidBodiesEnable(bool on)
{
    if (rigidBodies != nullptr) rigidBodies->setCollisionEnabled(on ? 1 : 0);
}

void Behavior::setRigidBodiesActiveByName(bool enable, const char* name)
{
    if (rigidBodies != nullptr && name != nullptr) rigidBodies->setBodiesInWorldByName(enable ? 1 : 0, name, 0, 0);
}

void Behavior::getRigidBodyA(RigidBody* out, int32_t index) const
{
    *out = rigidBodies != nullptr ? rigidBodies->getBodyAt(index) : RigidBody();
}

void Behavior::setRigidBodiesDynamic()
{
    if (rigidBodies != nullptr) rigidBodies->setDynamic();
}
void Behavior::setRigidBodiesKeyframed()
{
    if (rigidBodies != nullptr) rigidBodies->setKeyframed();
}
void Behavior::setRigidBodiesFixed()
{
    if (rigidBodies != nullptr) rigidBodies->setFixed();
}
void Behavior::setRigidBodiesDynamicByPart(int32_t part, int32_t firstOnly)
{
    if (rigidBodies != nullptr) rigidBodies->setDynamicByPart(part, firstOnly);
}
void Behavior::setRigidBodiesKeyframedByPart(int32_t part, int32_t firstOnly)
{
    if (rigidBodies != nullptr) rigidBodies->setKeyframedByPart(part, firstOnly);
}
void Behavior::setRigidBodiesFixedByPart(int32_t part, int32_t firstOnly)
{
    if (rigidBodies != nullptr) rigidBodies->setFixedByPart(part, firstOnly);
}
void Behavior::setRigidBodiesMode(int32_t mode)
{
    if (rigidBodies != nullptr) rigidBodies->setMotionMode(mode);
}
void Behavior::setRigidBodiesSystemGroup(uint32_t group)
{
    if (rigidBodies != nullptr) rigidBodies->setSystemGroup(group);
}

bool Behavior::isModelGroupValue(const cModelData* data, int32_t key, int32_t value)
{
    return data != nullptr && data->findGroupValue(key) == value;
}

bool Behavior::isModelGroupValueOneOrTwo(const cModelData* data, int32_t key)
{
    if (data == nullptr) return false;
    const int32_t v = data->findGroupValue(key);
    return v == 1 || v == 2;
}
