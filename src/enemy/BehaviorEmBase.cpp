#include "enemy/BehaviorEmBase.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "battle/Collision.h"
#include "behavior/BehaviorMemberHeap.h"
#include "behavior/Entity.h"
#include "camera/CameraProj.h"
#include "hw/device/Device.h"
#include "managers/ActiveEnemyList.h"
#include "managers/EnemySetTable.h"
#include "managers/GameWork.h"
#include "managers/ZangekiWork.h"
#include "system/time/SlowRate.h"
#include "havok/character/CharacterControl.h"
#include "system/math/Angle.h"

const ObjClassInfo BehaviorEmBase::kClassInfo{&BehaviorAppBase::kClassInfo};
const ObjClassInfo EmBaseDLC::kClassInfo{&BehaviorEmBase::kClassInfo};
const ObjClassInfo Em0060::kClassInfo{&BehaviorEmBase::kClassInfo};

void Em0060::setTargetRequest(const Entity* target, const Hw::cVec4& point, uint32_t mode)
{
    targetRequest = 1;
    if (target != nullptr) targetHandle = target->getHandle();
    targetPoint = point;
    targetMode = mode;
}

uint32_t BehaviorEmBase::tryHookL()
{
    if (queryHookN() == 0) return 0;
    reactionLatch = 1;
    return 1;
}

void BehaviorEmBase::fillCutPieceRecord(const void*, CutPieceRecord* record)
{
    if (record != nullptr) record->objId = kGenericPieceId;
}

void BehaviorEmBase::resetMovement()
{
    appValue = 1;
    moveVelocity.x = 0.0f;
    moveVelocity.y = -0.01f;
    moveVelocity.z = 0.0f;
    gravity = 0.01f;
    clearMoveFlag();
    hoverCountdown = -1.0f;
    hoverPending = 0;
    impulse.x = impulse.y = impulse.z = 0.0f;
}

void BehaviorEmBase::updatePlayerRelation()
{
    playerDistance2 = 0.0f;
    playerHorizontalDistance2 = 0.0f;
    if (playerEntity == nullptr || playerEntity->getBehavior() == nullptr) return;
    const Hw::cVec4& p = *playerEntity->getBehavior()->getPosition();
    const Hw::cVec4& e = *getPosition();
    const float dx = p.x - e.x, dy = p.y - e.y, dz = p.z - e.z;
    playerDistance2 = dx * dx + dy * dy + dz * dz;
    playerHorizontalDistance2 = dx * dx + dz * dz;
    playerHeightDiff = dy;
    playerHeightDiffAbs = std::fabs(dy);
    playerYaw = WrapAngle(std::atan2(dx, dz) - getRotation()->y);
    playerYawAbs = std::fabs(playerYaw);
}

void BehaviorEmBase::applyImpulse(float rate)
{
    Hw::cVec4 p = *getPosition();
    p.x += impulse.x;
    p.y += impulse.y;
    p.z += impulse.z;
    setPosition(p);
    const float damping = std::pow(0.6f, rate);
    impulse.x *= damping;
    impulse.y *= damping;
    impulse.z *= damping;
}

void BehaviorEmBase::appHook()
{
    const float r = frameTimeRate;
    CharacterControl* control = characterControl;
    Hw::cVec4& v = moveVelocity;
    if (control != nullptr && control->gravityOff != 1) {
        control->gravityOff = 1;
        control->setVerticalVelocity(0.0f);
    }
    auto setControlVelocity = [&](float x, float y, float z, float w) {
        if (control == nullptr) return;
        const float scaled[4] = {x * r, y * r, z * r, w * r};
        control->setVelocity(scaled);
    };
    if (moveFlag != 0) {
        v.x = v.y = v.z = 0.0f;
        setControlVelocity(v.x, v.y, v.z, v.w);
        return;
    }
    setControlVelocity(v.x, v.y, v.z, v.w);
    const float decay = std::pow(0.99f, r);
    if (v.y > 0.0f) {
        v.y -= gravity * r * 0.9f;
        fallWord = 0;
        if (v.y < 0.0f) {
            v.y = 0.0f;
            if (hoverPending != 0) {
                hoverPending = 0;
                hoverCountdown = hoverTime;
            }
        }
    } else {
        if (hoverCountdown >= 0.0f) hoverCountdown -= r;
        if (hoverCountdown >= 0.0f)
            v.y = (v.y - gravity * r * 0.05f) * decay;
        else
            v.y = (v.y - gravity * r * 1.1f) * decay;
    }
    if (control == nullptr) return;
    if (control->velocity[1] < 0.0f && control->isSupported()) {
        appValue = 1;
        v.y = 0.0f;
    }
    // From the enemy's frame (y up) into the world by its yaw.
    const float yaw = getRotation()->y;
    const float c = std::cos(yaw), s = std::sin(yaw);
    setControlVelocity(v.x * c + v.z * s, v.y, -v.x * s + v.z * c, v.w);
    if (control->isSupported()) {
        v.x *= 0.7f;
        v.z *= 0.7f;
    }
}

void BehaviorEmBase::update()
{
    if (releaseWithBody != 0 && body.getEntity() == nullptr) {
        if (entity != nullptr) entity->requestRelease();
        return;
    }
    frameTimeRate = getTimeRate();
    updatePlayerRelation();
    BehaviorAppBase::update();
    applyImpulse(frameTimeRate);
    appHook();
}

Behavior* BehaviorEmBase::getBodyBehavior() const
{
    Entity* e = body.getEntity();
    return e != nullptr ? e->getBehavior() : nullptr;
}

void BehaviorEmBase::enable()
{
    BehaviorAppBase::enable();
    setCollisionEnable(true);
    if (Behavior* b = getBodyBehavior()) b->enable();
}

void BehaviorEmBase::disable()
{
    BehaviorAppBase::disable();
    setCollisionEnable(false);
    if (Behavior* b = getBodyBehavior()) b->disable();
}

void BehaviorEmBase::spawnHitEffect(const HitRecord* hit, uint32_t flags, Behavior* owner)
{
    Behavior* b = getBodyBehavior();
    BehaviorAppBase::spawnHitEffect(hit, flags, b != nullptr ? b : owner);
}

void BehaviorEmBase::spawnHitEffectSimple(uint32_t effectNumber, const HitRecord* hit, uint32_t partWord,
                                          const HitEffectRequest* request, Behavior* owner)
{
    Behavior* b = getBodyBehavior();
    BehaviorAppBase::spawnHitEffectSimple(effectNumber, hit, partWord, request, b != nullptr ? b : owner);
}

int32_t BehaviorEmBase::fillDefaultIds(uint32_t* entries, const CutPieceInfo* infos, uint32_t count)
{
    if (entries == nullptr || infos == nullptr || count == 0) return -1;
    std::vector<CutPieceRecord> records(count);
    for (uint32_t i = 0; i < 4; ++i) cutStateWords[i] = static_cast<int32_t>(stateWords[i]);
    for (uint32_t i = 0; i < count; ++i) {
        records[i].pieceIndex = i;
        fillCutPieceRecord(&infos[i], &records[i]);
    }
    const uint32_t myType = getTypeObjId();
    int32_t kept = -1;
    int best = -1;
    for (uint32_t i = 0; i < count; ++i) {
        if (infos[i].typeId != myType) continue;
        const int parts = __builtin_popcountll(infos[i].partMask & ~infos[i].severedMask);
        if (parts >= best) {
            best = parts;
            kept = static_cast<int32_t>(i);
        }
    }
    Behavior* bodyBehavior = getBodyBehavior();
    const uint32_t bodyType = bodyBehavior != nullptr ? bodyBehavior->getTypeObjId() : 0;
    const uint32_t myObjId = entity != nullptr ? entity->getObjId() : 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t* entry = entries + i * 3;
        if (infos[i].typeId != myType) {
            entry[0] = records[i].objId;
        } else if (static_cast<int32_t>(i) == kept) {
            entry[0] = bodyBehavior != nullptr ? bodyType : myType;
            if (bodyBehavior != nullptr) entry[2] = 1;
        } else if (bodyBehavior != nullptr) {
            entry[0] = bodyType;
            entry[1] = myObjId;
        } else {
            entry[0] = kGenericPieceId;
        }
    }
    if (kept < 0 && entity != nullptr) entity->requestRelease();
    return kept;
}

void BehaviorEmBase::startLifeCountdown(int32_t total, float fraction1, float fraction2)
{
    lifeState |= 1;
    lifeRemaining = lifeTotal = total;
    lifeThreshold1 = static_cast<int32_t>(static_cast<float>(total) * fraction1);
    lifeThreshold2 = static_cast<int32_t>(static_cast<float>(total) * fraction2);
}

void BehaviorEmBase::tickLifeCountdown(int32_t amount)
{
    lifeRemaining -= amount;
    if (lifeRemaining <= lifeThreshold1) lifeState |= 2;
    if (lifeRemaining <= lifeThreshold2) lifeState |= 4;
    if (lifeRemaining < 1) lifeState |= 8;
}

int32_t BehaviorEmBase::getLifePhase() const
{
    if ((lifeState & 1) == 0 || (lifeState & 8) != 0) return 0;
    if ((lifeState & 4) != 0) return 1;
    if ((lifeState & 2) != 0) return 2;
    return 3;
}

bool BehaviorEmBase::takeLifeExpired()
{
    if ((lifeState & 8) == 0 || (lifeState & 16) != 0) return false;
    lifeState |= 16;
    return true;
}

bool BehaviorEmBase::tickPeriodicCheck()
{
    const bool check = periodicCounter >= 3.0f;
    // From the fourth frame on the model's direction records push the
    // enemy, counting frames from that one.
    if (check) ZangekiWork::instance().pushFromModelDirections(entity, static_cast<uint32_t>(periodicCounter - 3.0f));
    periodicCounter += 1.0f;
    if (periodicCounter >= 10000.0f) periodicCounter = 0.0f;
    return check;
}

bool BehaviorEmBase::setup()
{
    if (!BehaviorAppBase::setup()) return false;
    if (pendingHits == nullptr) {
        pendingHits = newOnBehaviorHeap<PendingHitList>();
        if (pendingHits == nullptr) return false;
    }
    enemyLock.initialize();
    ActiveEnemyList::add(entity);
    initHp(100);
    resetMovement();
    if (entity != nullptr) SlowRateSetRate(entity->getTimeRateRef(), 2);
    for (int32_t& w : cutStateWords) w = -1;
    lockonTested = 0;
    lifeState = 0;
    body.reset();
    outOfViewTime = 0.0f;
    periodicCounter = 0.0f;
    periodicStarted = 0;
    releaseWithBody = 0;
    forcedKillMethod = 0;
    return true;
}

void BehaviorEmBase::cleanup()
{
    ActiveEnemyList::remove(entity);
    if (Entity* b = body.getEntity()) b->requestRelease();
    body.reset();
    {
        Hw::ScopedLock<Hw::cCriticalSection> guard(enemyLock);
        if (pendingHits != nullptr) deleteOnBehaviorHeap(pendingHits);
    }
    enemyLock.terminate();
    BehaviorAppBase::cleanup();
}

bool BehaviorEmBase::postPendingHit(const HitRecord& hit)
{
    Hw::ScopedLock<Hw::cCriticalSection> guard(enemyLock);
    return pendingHits != nullptr && pendingHits->pushBack(hit);
}

uint32_t BehaviorEmBase::takePendingHits(HitRecord* out, uint32_t max)
{
    Hw::ScopedLock<Hw::cCriticalSection> guard(enemyLock);
    if (pendingHits == nullptr) return 0;
    const uint32_t n = std::min<uint32_t>(max, pendingHits->size());
    for (uint32_t i = 0; i < n; ++i) out[i] = (*pendingHits)[i];
    pendingHits->clear();
    return n;
}

void BehaviorEmBase::markDefeated(uint32_t killKind, uint32_t killMethod, bool notify)
{
    if (defeatReported != 0) return;
    defeatReported = 1;
    EnemySetTable& sets = EnemySetTable::instance();
    if (sets.isDefeated(setRoom, setNumber, setMember, setKey)) return;
    const uint32_t method = forcedKillMethod != 0 ? 3 : killMethod;
    sets.markDefeated(setRoom, setNumber, setMember, setKey);
    if (notify)
        if (GameWorkManager* work = GameWorkManager::getInstance()) work->countKill(killKind, method);
}

bool BehaviorEmBase::isOutOfViewFor(float frames)
{
    if (const cParts* part = getParts(0)) {
        const Hw::cMatrix& m = part->worldMatrix;
        const Hw::cVec4 world{{m.m[3][0], m.m[3][1], m.m[3][2]}, 1.0f};
        Hw::cVec4 screen{};
        if (projectWithCurrentCamera(&screen, world) != 0 && screen.z < 1.0f && screen.x >= 0.0f &&
            screen.y >= 0.0f && screen.x < static_cast<float>(Hw::getRenderTargetWidth()) &&
            screen.y < static_cast<float>(Hw::getRenderTargetHeight())) {
            outOfViewTime = 0.0f;
            return false;
        }
    }
    outOfViewTime += getTimeRate();
    return outOfViewTime >= frames;
}

void BehaviorEmBase::preUpdate()
{
    PlayerManager* players = PlayerManager::getInstance();
    playerEntity = players != nullptr ? players->getPlayerEntity(0) : nullptr;
    playerApp = playerEntity != nullptr ? behaviorCast<BehaviorAppBase>(playerEntity->getBehavior()) : nullptr;
    frameTimeRate = getTimeRate();
    reactionLatch = 0;
    processPendingHits();
    BehaviorAppBase::preUpdate();
}
