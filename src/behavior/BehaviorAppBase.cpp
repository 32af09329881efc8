#include "behavior/BehaviorAppBase.h"
#include "behavior/BehaviorClassTable.h"

#include <cmath>

#include "animation/AnimationUnit.h"
#include "battle/Collision.h"
#include "behavior/BehaviorDatabase.h"
#include "behavior/Entity.h"
#include "havok/character/CharacterControl.h"
#include "system/math/Matrix.h"
#include "system/math/Vector.h"
#include "system/time/SlowRate.h"

const ObjClassInfo BehaviorAppBase::kClassInfo{&Behavior::kClassInfo};

const ObjClassInfo* BehaviorAppBase::getClassInfo() const { return &kClassInfo; }

namespace {

constexpr int32_t kTimeRateChannel = 3;
constexpr float kYawDeadZone = 0.001f;

Hw::cVec4 placeInto(const Hw::cVec4& p, const Hw::cMatrix& m)
{
    Hw::cVec4 out{};
    Vec3TransformPoint(&out, p, m);
    out.w = 1.0f;
    return out;
}

}  // namespace

void BehaviorAppBase::markReady()
{
    readyMarked = 1;
    if (behaviorData != nullptr) {
        behaviorData->words[0] = objectId;
        behaviorData->words[1] = 1;
    }
    onReadyHook();
}

bool BehaviorAppBase::setup()
{
    if (!Behavior::setup()) return false;
    onSetupHook();
    lockonScale = 2.0f;
    lockonPartIndex = 0;
    aimPartIndex = 0;
    lockonOffset = Hw::cVec4{};
    lockonEnabled = 1;
    appWordA = 0;
    appWordB = 22;
    appWordC = 18;
    if (entity != nullptr) SlowRateSetRate(entity->getTimeRateRef(), kTimeRateChannel);
    MatrixIdentity(&appMatrix);
    appWordD = 0;
    appVector = Hw::cVec4{};
    yawError = 0.0f;
    for (uint32_t& h : hitHistory) h = kEmptyHit;
    return true;
}

void BehaviorAppBase::preUpdate()
{
    Behavior::preUpdate();
    tickCountdown(1.0f);
}

void BehaviorAppBase::postUpdate()
{
    Behavior::postUpdate();
    if (characterControl != nullptr)
        characterControl->timeRate = entity != nullptr ? SlowRateGetRate(entity->getTimeRateRef()) : 1.0f;
    AnimationUnit* animation = entity != nullptr ? entity->getAnimation() : nullptr;
    if (animation != nullptr && animation->isReady()) motionFrame = int32_t(animation->getMotionTime(0) * 60.0f);
    const bool partsFollow = characterControl != nullptr ? characterControl->writeBack == 0 : collisionState[0] != 0;
    if (partsFollow) requestPartsUpdate();
}

uint32_t BehaviorAppBase::isCollisionEnabled()
{
    return characterControl != nullptr ? characterControl->collisionEnabled : 0u;
}

uint32_t BehaviorAppBase::isCollisionWriteBack()
{
    return characterControl != nullptr ? characterControl->writeBack : 0u;
}

uint32_t BehaviorAppBase::isGravityEnabled()
{
    return characterControl != nullptr && characterControl->gravityOff == 0 ? 1u : 0u;
}

void BehaviorAppBase::setCreateParams(const void* params)
{
    if (params != nullptr) attachUniqueRecord(static_cast<const BehaviorCreateParams*>(params)->uniqueRecord);
}

uint32_t BehaviorAppBase::isLiving() { return entity != nullptr && entity->isAlive() && hp > 0 ? 1u : 0u; }

void BehaviorAppBase::onHitTarget(void* hitRecord, uint32_t flags)
{
    const auto* hit = static_cast<const HitRecord*>(hitRecord);
    if (hit == nullptr) return;
    HitEffectRequest request;
    request.position = hit->hitPosition;
    for (size_t i = 0; i + 1 < sizeof(request.name) && hit->name[i] != '\0'; ++i) request.name[i] = hit->name[i];
    if (hit->partWord == HitRecord::kNoPart)
        spawnHitEffectSimple(hit->effectNumber, hit, hit->secondaryPartWord, &request, this);
    else
        spawnHitEffect(hit, flags, this);
}

int32_t BehaviorAppBase::subHp(int32_t amount, bool keepOne)
{
    hp -= amount;
    const int32_t difference = hp;
    if (hp < 1) {
        if (keepOne) {
            hp = 1;
            return 1;
        }
        hp = 0;
    }
    return difference;
}

int32_t BehaviorAppBase::addHp(int32_t amount)
{
    if (amount < 0) return amount;
    hp += amount;
    if (hp > maxHp) hp = maxHp;
    return maxHp;
}

bool BehaviorAppBase::moveByVelocity(float dt)
{
    const float scale = 60.0f * dt;
    const float d[4] = {moveVelocity.x * scale, moveVelocity.y * scale, moveVelocity.z * scale, 0.0f};
    if (d[1] > 0.0f || characterControl == nullptr) return false;
    if (!characterControl->checkMove(d, dt)) return false;
    const float target[4] = {position.x + d[0], position.y + d[1], position.z + d[2], 1.0f};
    characterControl->setPosition(target, false);
    float placed[4];
    characterControl->getOwnerPosition(placed);
    position.x = placed[0], position.y = placed[1], position.z = placed[2];
    return true;
}

void BehaviorAppBase::tickCountdown(float dt)
{
    if (countdown > 0.0f) countdown -= dt;
}

bool BehaviorAppBase::pushHitHistory(uint32_t hitId)
{
    bool known = false;
    for (uint32_t h : hitHistory) known = known || h == hitId;
    for (uint32_t i = kHitHistoryDepth - 1; i > 0; --i) hitHistory[i] = hitHistory[i - 1];
    hitHistory[0] = hitId;
    return known;
}

float BehaviorAppBase::yawTo(const Hw::cVec4& point, float deadZone) const
{
    const Hw::cVec4 p = placeInto(point, inverseModelMatrix);
    const Hw::cVec4 o = placeInto(position, inverseModelMatrix);
    const float dx = p.x - o.x, dz = p.z - o.z;
    if (std::fabs(dx) < deadZone && std::fabs(dz) < deadZone) return 0.0f;
    return std::atan2(dx, dz);
}

void BehaviorAppBase::setTargetLocalPosition(const Hw::cVec4& point)
{
    targetPoint = point;
    targetYawBlock.y = yawTo(point, 0.0f);
}

float BehaviorAppBase::calcYawToTargetPoint() const { return yawTo(targetPoint, kYawDeadZone); }
