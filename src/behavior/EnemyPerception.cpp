// The per-frame perception of the enemy caution manager: two view cones
// and last frame's line-of-sight cast toward the player, noises, the
// player-noticed bit with its hysteresis, and the level rises they cause.
#include <algorithm>
#include <cmath>

#include "behavior/Behavior.h"
#include "behavior/EnemyCautionState.h"
#include "behavior/Entity.h"
#include "enemy/BehaviorEmBase.h"
#include "havok/cast/RayCastManager.h"
#include "havok/collision/RigidBodyUserData.h"
#include "managers/GameWork.h"
#include "system/flags/GameFlags.h"
#include "system/math/Angle.h"

namespace {

constexpr float kEmbeddedEyeObjId = 0x2C100;

Entity* findPlayer()
{
    PlayerManager* players = PlayerManager::getInstance();
    if (players == nullptr) return nullptr;
    return players->getPlayerEntity(testGameFlagB(46) ? 1 : 0);
}

struct Angles {
    float yaw;
    float pitch;
};

Angles anglesTo(const Hw::cVec4& from, const Hw::cVec4& to)
{
    const float dx = to.x - from.x, dy = to.y - from.y, dz = to.z - from.z;
    return {std::atan2(dx, dz), -std::atan2(dy, std::sqrt(dx * dx + dz * dz))};
}

// Whether [lo, hi] overlaps the cone's pitch range: either end strictly
// inside it, or the span reaching beyond both of its ends.
bool spanOverlaps(float lo, float hi, float coneLo, float coneHi)
{
    auto inside = [&](float v) { return v > coneLo && v < coneHi; };
    return inside(lo) || inside(hi) || (lo <= coneLo && hi >= coneHi);
}

struct ConeResult {
    bool wide = false;
    bool nearCone = false;
    float distance2 = 0.0f;
};

ConeResult testCones(const CautionLevelRecord& p, const Hw::cVec4& eye, float heading, float eyePitch,
                     const Hw::cVec4& target, const Hw::cVec4& feet)
{
    ConeResult r;
    const Angles toTarget = anglesTo(eye, target);
    const Angles toFeet = anglesTo(eye, feet);
    const float lo = std::min(toTarget.pitch, toFeet.pitch), hi = std::max(toTarget.pitch, toFeet.pitch);
    const float dx = target.x - eye.x, dy = target.y - eye.y, dz = target.z - eye.z;
    r.distance2 = dx * dx + dy * dy + dz * dz;
    const float yawDiff = std::fabs(WrapAngle(toTarget.yaw - heading));
    r.wide = yawDiff <= p.wideYaw && r.distance2 <= p.wideRange2 &&
             spanOverlaps(lo, hi, eyePitch - p.widePitch, eyePitch + p.widePitch);
    r.nearCone = yawDiff <= p.nearYaw && r.distance2 <= p.nearRange2 &&
                 spanOverlaps(lo, hi, eyePitch - p.nearPitch, eyePitch + p.nearPitch);
    return r;
}

}  // namespace

float cEnemyCautionStateManager::getEyeHeight(const Behavior* ownerBehavior)
{
    return ownerBehavior != nullptr && ownerBehavior->entity != nullptr &&
                   ownerBehavior->entity->getObjId() == static_cast<uint32_t>(kEmbeddedEyeObjId)
               ? 3.5f
               : 2.1f;
}

void cEnemyCautionStateManager::eye(Behavior* ownerBehavior, Hw::cVec4* position, float* heading, float* pitch) const
{
    *position = *ownerBehavior->getPosition();
    *heading = ownerBehavior->getRotation()->y;
    *pitch = 0.0f;
}

void cEnemyCautionStateManager::update()
{
    if ((flags & kFlagActive) == 0) return;
    Behavior* self = checkOwner();
    if (self == nullptr) return;
    if ((flags & kFlagFixed) != 0) {
        if ((flags & kFlagEyeTracking) != 0) trackPlayerSight();
        return;
    }
    flags &= ~kFlagLocked;
    if (!canChangeLevel()) flags |= kFlagLocked;
    const float dt = self->getTimeRate();
    Entity* player = findPlayer();
    Behavior* playerBehavior = player != nullptr ? player->getBehavior() : nullptr;
    Hw::cVec4 eyePos;
    float heading, eyePitch;
    eye(self, &eyePos, &heading, &eyePitch);

    bool seen = false, immediate = false, heard = false;
    float inc = dt;
    if (playerBehavior != nullptr && parametersLoaded != 0) {
        const Hw::cVec4 feet = *playerBehavior->getPosition();
        Hw::cVec4 target = feet;
        target.y += getEyeHeight(self);
        const ConeResult cones = testCones(current, eyePos, heading, eyePitch, target, feet);
        const bool clear = checkSightResult(player);
        flags = clear ? (flags | kFlagSightClear) : (flags & ~kFlagSightClear);
        const int32_t lv = current.levelId;
        const bool calm = lv == 1 || lv == 2;
        if (cones.nearCone && clear) {
            if (!calm || playerBehavior->queryHookS() == 0) seen = immediate = true;
        } else if (cones.wide && clear) {
            if (!calm || (playerBehavior->queryHookS() == 0 && playerBehavior->queryHookT() == 0)) seen = true;
        }
        if (seen) {
            alertPosition = feet;
            alertSource = player->getHandle();
        }
        const float rw = std::sqrt(current.wideRange2), rn = std::sqrt(current.nearRange2);
        const float dist = std::sqrt(cones.distance2);
        if (rw > rn && dist != rn)
            inc = dt + 0.2f * current.timeLimit * std::max(0.0f, 1.0f - (rw - rn) / (dist - rn));
        if (SituationManager* situation = SituationManager::getInstance())
            heard = situation->testSoundEvents(self->entity, *self->getPosition(), kHearingRadius, 1.0f);
        requestSightRay(self, eyePos, target);
    }

    if ((flags & kFlagNoticed) != 0) {
        noticeTime = seen ? 0.0f : noticeTime + dt;
        if (noticeTime > kNoticeTime) flags &= ~kFlagNoticed;
    } else {
        noticeTime = seen ? noticeTime + dt : 0.0f;
        if (noticeTime > kNoticeTime || (seen && (flags & kFlagNoticeAtOnce) != 0)) flags |= kFlagNoticed;
    }

    if (auto* em = behaviorCast<BehaviorEmBase>(self)) em->cautionLevel = level;
    switch (level) {
    case 1: self->onCautionUpdate1(); break;
    case 2: self->onCautionUpdate2(); break;
    case 3: self->onCautionUpdate3(); break;
    case 4: self->onCautionUpdate4(); break;
    default: break;
    }
    tickSubState(self);

    if ((flags & kFlagLocked) == 0) {
        if ((flags & kFlagNoticed) != 0) {
            levelTime += inc;
            levelTime2 = 0.0f;
            if (immediate)
                setAlert(true);
            else if (heard)
                raiseLevel();
            else if (current.timeLimit > 0.0f && levelTime > current.timeLimit)
                raiseLevel();
        } else {
            if (heard) raiseLevel();
            levelTime = 0.0f;
        }
    }
    flags &= ~kFlagFrame;
}

void cEnemyCautionStateManager::trackPlayerSight()
{
    Behavior* self = checkOwner();
    if (self == nullptr) return;
    Entity* player = findPlayer();
    if (player == nullptr || player->getBehavior() == nullptr) return;
    Hw::cVec4 eyePos;
    float heading, pitch;
    eye(self, &eyePos, &heading, &pitch);
    Hw::cVec4 target = *player->getBehavior()->getPosition();
    target.y += getEyeHeight(self);
    flags = checkSightResult(player) ? (flags | kFlagNoticed) : (flags & ~kFlagNoticed);
    requestSightRay(self, eyePos, target);
}

namespace {
// A sight cast from the eye toward the end point (raised by lift), on the
// owner's layer 7.
void queueSightCast(RayCastHandle* handle, Behavior* ownerBehavior, const Hw::cVec4& from, const Hw::cVec4& to,
                    float lift, const char* label)
{
    LinearCastRequest request;
    request.handle = handle;
    request.interval = 3;
    request.from = from;
    request.path = Hw::cVec4{{to.x - from.x, to.y + lift - from.y, to.z - from.z}, 0.0f};
    request.radius = 0.1f;
    const uint32_t objId =
        ownerBehavior != nullptr && ownerBehavior->entity != nullptr ? ownerBehavior->entity->getObjId() : 0;
    request.filterInfo = (objId << 16) | 7;
    request.versusFilter = 27;
    request.attributeBits = 8;
    request.spare = 0;
    request.label = label;
    RayCastManager::instance().requestLinearCastFromRequest(request);
}
}  // namespace

void cEnemyCautionStateManager::requestSightRay(Behavior* ownerBehavior, const Hw::cVec4& from, const Hw::cVec4& to)
{
    queueSightCast(&sightRay, ownerBehavior, from, to, 0.0f, "EnemyCoutionState");
}

void cEnemyCautionStateManager::requestCyborgSightRay(Behavior* ownerBehavior, const Hw::cVec4& from,
                                                      const Hw::cVec4& to, RayCastHandle* handle)
{
    queueSightCast(handle, ownerBehavior, from, to, 0.5f, "EnemyCoutionStateCyborg");
}

bool cEnemyCautionStateManager::checkSightResult(Entity* target)
{
    phys::CdPointCollector hits;
    if (!RayCastHandle::getLinearCastResult(&sightRay, &hits, nullptr)) return true;
    if (!hits.hasHit()) return false;
    hits.sortHits();
    for (uint32_t i = 0; i < hits.getHitCount(); ++i) {
        Behavior* hitOwner = RigidBodyUtil::getOwnerBehavior(hits.getHit(i).objectB);
        Entity* hitEntity = hitOwner != nullptr ? hitOwner->entity : nullptr;
        if (hitEntity != nullptr && hitEntity->getObjId() == kSightSeeThroughObjId && (flags & kFlagSeeThroughFence) != 0)
            continue;
        if (hitEntity == nullptr || target == nullptr) return false;
        return hitEntity == target || hitEntity->getObjId() == target->getObjId();
    }
    return true;
}
