#include "behavior/EnemyCautionState.h"

#include <cmath>

#include "behavior/Behavior.h"
#include "behavior/Entity.h"
#include "enemy/BehaviorEmBase.h"
#include "havok/cast/RayCastManager.h"
#include "managers/AlertPhaseState.h"
#include "managers/SenseEventTable.h"
#include "phase/PhaseManager.h"
#include "system/file/DebugPrint.h"
#include "system/flags/GameFlags.h"

cEnemyCautionStateManager::cEnemyCautionStateManager() = default;

cEnemyCautionStateManager::~cEnemyCautionStateManager()
{
    clearSubStates();
    RayCastManager::instance().releaseHandle(&sightRay);
    if (registered_) AlertPhaseState::instance().unregisterManager(this);
    for (RayCastHandle& handle : soldierRays) RayCastManager::instance().releaseHandle(&handle);
}

bool cEnemyCautionStateManager::initialize(Entity* ownerEntity, int32_t eye, const float* table, int32_t rows)
{
    if (PhaseManager::isPhaseGroupCorD()) flags &= ~(kFlagActive | kFlagFixed);
    clearSubStates();
    owner.set(ownerEntity);
    eyePart = eye;
    alertQueryRadius = kAlertQueryRadius;
    parametersLoaded = 0;
    useEyePitch = 0;
    if (table == nullptr) return false;
    setLevelParams(table, rows);
    flags |= kFlagActive;
    AlertPhaseState::instance().registerManager(this);
    registered_ = true;
    return true;
}

bool cEnemyCautionStateManager::initializeFixed(Entity* ownerEntity, int32_t anchor, bool hasEye, int16_t eye)
{
    flags |= kFlagFixed;
    if (hasEye) {
        flags |= kFlagEyeTracking;
        eyePart = eye;
    }
    owner.set(ownerEntity);
    level = anchor;
    parametersLoaded = 0;
    AlertPhaseState::instance().registerManager(this);
    registered_ = true;
    flags |= kFlagActive;
    return true;
}

void cEnemyCautionStateManager::setLevelParams(const float* table, int32_t rows)
{
    for (int32_t row = 0; table != nullptr && row < rows; ++row) {
        const float* w = table + row * kRowWords;
        int32_t id;
        static_assert(sizeof(id) == sizeof(float));
        __builtin_memcpy(&id, &w[0], sizeof(id));
        if (id < 0 || id >= static_cast<int32_t>(kLevelCount)) {
            Hw::debugPrint("caution: level row %d names level %d, skipped\n", row, id);
            continue;
        }
        CautionLevelRecord& r = records[id];
        r.levelId = id;
        r.valueA = w[1];
        r.timeLimit = w[2];
        r.nearYaw = w[3] * w[3];
        r.nearPitch = w[4];
        r.nearRange2 = w[5] * w[5];
        r.wideYaw = w[6] * w[6];
        r.widePitch = w[7];
        r.wideRange2 = w[8] * w[8];
    }
    parametersLoaded = 1;
}

int32_t cEnemyCautionStateManager::getSubState() const
{
    return subStateCount == 0 ? -1 : static_cast<int32_t>(subStates[subStateCount - 1].subState);
}

float cEnemyCautionStateManager::getSubStateTime() const
{
    return subStateCount == 0 ? -1.0f : subStates[subStateCount - 1].duration;
}

Behavior* cEnemyCautionStateManager::checkOwner()
{
    Entity* e = owner.getEntity();
    if (e == nullptr || (e->getFlags() & Entity::kFlagReleaseRequested) != 0) return nullptr;
    Behavior* b = e->getBehavior();
    if (b == nullptr) return nullptr;
    if (b->dyingWord != 0) {
        level = 0;
        return nullptr;
    }
    return b;
}

namespace {
// A soldier owner: no soldier class exists yet, so no owner is one.
bool isSoldier(Behavior*) { return false; }
}  // namespace

bool cEnemyCautionStateManager::canChangeLevel()
{
    if ((flags & kFlagActive) == 0 || level == 0) return false;
    if (testGameFlagA(1) || testGameFlagA(4)) return false;
    if (enabled == 0 || (flags & kFlagFixed) != 0) return false;
    Behavior* b = checkOwner();
    if (b == nullptr) return false;
    if (testGameFlagA(6) && !isSoldier(b)) return false;
    return b->canChangeCautionLevel();
}

void cEnemyCautionStateManager::setLevel(int32_t k)
{
    level = k;
    if ((flags & kFlagActive) == 0 || (flags & kFlagFixed) != 0) return;
    if (k >= 0 && k < static_cast<int32_t>(kLevelCount)) current = records[k];
    levelTime = 0.0f;
    levelTime2 = 0.0f;
}

void cEnemyCautionStateManager::requestLevel(int32_t k, bool immediate)
{
    if ((flags & kFlagActive) == 0) return;
    if (immediate)
        changeLevel(k, true);
    else
        setLevel(k);
}

void cEnemyCautionStateManager::callLeave(int32_t old)
{
    Behavior* b = checkOwner();
    if (b == nullptr) return;
    switch (old) {
    case 1: b->onCautionLeave1(); break;
    case 2: b->onCautionLeave2(); break;
    case 3: b->onCautionLeave3(); break;
    case 4: b->onCautionLeave4(); break;
    default: break;
    }
}

void cEnemyCautionStateManager::callRaised(int32_t k, bool notify)
{
    Behavior* b = checkOwner();
    if (b == nullptr) return;
    AlertPhaseState& phase = AlertPhaseState::instance();
    const bool phaseHigh = phase.isState(2) || phase.isState(4);
    switch (k) {
    case 1: b->onCautionRaisedTo1(); break;
    case 2: {
        auto* em = behaviorCast<BehaviorEmBase>(b);
        if (em == nullptr) return;
        if ((flags & kFlagNoAlarmOnCaution) == 0) {
            em->alarmStage = 1;
            em->alarmCountdown = kAlarmCountdown;
        }
        em->onCautionRaisedTo2();
        if (!phaseHigh) phase.raiseToState1(false, true);
        if (notify) Behavior::requestTargetQuery(em, 1);
        break;
    }
    case 3: b->onCautionRaisedTo3(); break;
    case 4: {
        auto* em = behaviorCast<BehaviorEmBase>(b);
        if (em == nullptr) return;
        if ((flags & kFlagNoAlarmOnAlert) == 0 && alertRaised == 0) {
            em->alarmStage = 2;
            em->alarmCountdown = kAlarmCountdown;
        }
        em->onCautionRaisedTo4();
        alertRaised = 1;
        if (!phaseHigh) phase.raiseToState2(false);
        if (notify) {
            Behavior::requestTargetQuery(em, 2);
            Behavior::requestTargetQueryCylinder(em, 2, alertQueryRadius);
        }
        break;
    }
    default: break;
    }
}

void cEnemyCautionStateManager::callLowered(int32_t k)
{
    Behavior* b = checkOwner();
    if (b == nullptr) return;
    switch (k) {
    case 1:
        if ((flags & kFlagNoAlarmOnReset) == 0) {
            if (auto* em = behaviorCast<BehaviorEmBase>(b)) {
                em->alarmStage = 0;
                em->alarmCountdown = kAlarmCountdown;
            }
        }
        b->onCautionLoweredTo1();
        alertRaised = 0;
        break;
    case 2:
        b->onCautionLoweredTo2();
        alertRaised = 0;
        break;
    case 3: b->onCautionLoweredTo3(); break;
    case 4: b->onCautionLoweredTo4(); break;
    default: break;
    }
}

bool cEnemyCautionStateManager::stepTo(int32_t k, bool notify)
{
    if ((flags & kFlagFixed) != 0 || k == level || !canChangeLevel()) return false;
    const int32_t old = level;
    setLevel(k);
    callLeave(old);
    if (old < k)
        callRaised(k, notify);
    else if (old > k)
        callLowered(k);
    return true;
}

bool cEnemyCautionStateManager::changeLevel(int32_t k, bool notify) { return stepTo(k, notify); }

void cEnemyCautionStateManager::raiseLevel()
{
    if (level == 4) return;
    const bool toAlert = level + 1 == 4;
    if (changeLevel(level + 1, true) && toAlert)
        if (Entity* e = owner.getEntity()) AlertPhaseState::instance().setAlertRaiser(e->getHandle());
}

void cEnemyCautionStateManager::setAlert(bool notify)
{
    if (level >= 4) return;
    if (stepTo(4, notify) && notify)
        if (Entity* e = owner.getEntity()) AlertPhaseState::instance().setAlertRaiser(e->getHandle());
}

void cEnemyCautionStateManager::raiseToLevel2(bool notify)
{
    if (level == 2 || level == 3 || level == 4) return;
    changeLevel(2, notify);
}

void cEnemyCautionStateManager::raiseToLevel3(bool notify)
{
    if (level == 3 || level == 4) return;
    stepTo(3, notify);
}

void cEnemyCautionStateManager::lowerToLevel3(bool notify)
{
    if (level != 4) return;
    stepTo(3, notify);
}

void cEnemyCautionStateManager::lowerToLevel2(bool notify)
{
    if (level == 1 || level == 2) return;
    changeLevel(2, notify);
}

void cEnemyCautionStateManager::resetToLevel1(bool notify)
{
    if (level == 1) return;
    changeLevel(1, notify);
}

void cEnemyCautionStateManager::lowerLevel()
{
    if (level > 0) changeLevel(level - 1, true);
}

void cEnemyCautionStateManager::stepFromAlertCall(bool notify)
{
    if (level == 1)
        raiseToLevel3(notify);
    else if (level == 3 || level == 4)
        lowerToLevel2(notify);
}

void cEnemyCautionStateManager::stepToSearch(bool notify)
{
    if (level == 1 || level == 2)
        raiseToLevel3(notify);
    else if (level == 4)
        lowerToLevel3(notify);
}

void cEnemyCautionStateManager::notify(int32_t k, Entity* source, const Hw::cVec4& position)
{
    if ((flags & kFlagActive) == 0 || !canChangeLevel() || checkOwner() == nullptr) return;
    switch (k) {
    case 2: raiseToLevel2(false); break;
    case 3: raiseToLevel3(false); break;
    case 4: setAlert(false); break;
    case -4: setAlert(true); break;
    default: break;
    }
    alertPosition = position;
    if (source != nullptr) {
        alertSource = source->getHandle();
        if (Behavior* b = source->getBehavior()) alertPosition = *b->getPosition();
    }
}

void cEnemyCautionStateManager::notifyAlert(Entity* source, const Hw::cVec4& position) { notify(-4, source, position); }
void cEnemyCautionStateManager::notifyCaution(Entity* source, const Hw::cVec4& position) { notify(2, source, position); }

void cEnemyCautionStateManager::pushSubState(uint32_t id, float duration)
{
    if (subStateCount >= kSubStateCapacity) {
        Hw::debugPrint("caution: sub-state stack full, %u dropped\n", id);
        return;
    }
    subStates[subStateCount++] = {duration, id};
    subStateTime = duration;
    subStateFrozen = duration < 0.0f ? 1 : 0;
}

void cEnemyCautionStateManager::popSubState()
{
    if (subStateCount > 0) --subStateCount;
    subStateTime = getSubStateTime();
}

void cEnemyCautionStateManager::clearSubStates()
{
    subStateCount = 0;
    subStateTime = -1.0f;
}

void cEnemyCautionStateManager::tickSubState(Behavior* ownerBehavior)
{
    if (subStateFrozen != 0) return;
    subStateTime -= ownerBehavior != nullptr ? ownerBehavior->getTimeRate() : 1.0f;
    if (subStateTime < 0.0f && subStateCount > 0) popSubState();
}

bool cEnemyCautionStateManager::hasNoSightResult() const
{
    return !RayCastHandle::getLinearCastResult(const_cast<RayCastHandle*>(&sightRay), nullptr, nullptr);
}

namespace {
SenseEvent targetEvent(Behavior* behaviour, int32_t kind)
{
    SenseEvent event;
    event.value0 = 0.5f;
    event.kind = kind;
    auto* em = behaviorCast<BehaviorEmBase>(behaviour);
    Hw::cVec4 point = em != nullptr ? em->targetPoint : Hw::cVec4{};
    if (point.x == 0.0f && point.y == 0.0f && point.z == 0.0f && PhaseManager::isPhaseGroupCorD())
        point = *behaviour->getPosition();
    event.position = point;
    return event;
}
}  // namespace

int32_t Behavior::requestTargetQuery(Behavior* behaviour, int32_t kind)
{
    if (behaviour == nullptr) return -1;
    SenseEvent event = targetEvent(behaviour, kind);
    auto* em = behaviorCast<BehaviorEmBase>(behaviour);
    event.creationWord = em != nullptr ? em->senseCreationWord : -1;
    return SenseEventTable::instance().post(event);
}

int32_t Behavior::requestTargetQueryCylinder(Behavior* behaviour, int32_t kind, float radius)
{
    if (behaviour == nullptr) return -1;
    SenseEvent event = targetEvent(behaviour, kind);
    event.value1 = 180.0f;
    event.creationWord = -1;
    event.cylinder = true;
    event.radius = radius;
    event.height = 40.0f;
    event.areaCentre = *behaviour->getPosition();
    event.areaCentre.y -= 20.0f;
    return SenseEventTable::instance().post(event);
}
