#include "behavior/Behavior.h"
#include "behavior/BehaviorServices.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "animation/AnimationActor.h"
#include "animation/AnimationUnit.h"
#include "animation/MotionFile.h"
#include "behavior/BehaviorDatabase.h"
#include "behavior/BehaviorHeaps.h"
#include "behavior/BehaviorSystem.h"
#include "behavior/Entity.h"
#include "behavior/ModelCollisionHooks.h"
#include "behavior/StateMachine.h"
#include "stage/WaypointNavigation.h"
#include "system/flags/GameFlags.h"
#include "system/time/SlowRate.h"
#include "effect/EspControler.h"
#include "effect/EspRequest.h"
#include "havok/cast/RayCastWork.h"
#include "havok/collision/HkSystemGroupManager.h"
#include "system/mem/ResourceHeaps.h"
#include "havok/collision/PhysicsOwner.h"
#include "managers/PlayerEquipLists.h"
#include "model/Cloth.h"
#include "model/ModelHooks.h"
#include "object/StageObjectServices.h"

const ObjClassInfo Behavior::kClassInfo{&cObj::kClassInfo};

const ObjClassInfo* Behavior::getClassInfo() const { return &kClassInfo; }

bool ListContains(const ObjClassInfo* info, const ObjClassInfo* wanted)
{
    for (; info != nullptr; info = info->parent)
        if (info == wanted) return true;
    return false;
}

Behavior::Behavior() { actorLock.initialize(); }

Behavior::~Behavior()
{
    actorLock.terminate();
    lockonParts.clear();
    if (ownedArray.owned && ownedArray.data) Hw::deallocate(ownedArray.data, 0);
    ownedArray = {};
}

Behavior* Behavior::create(Hw::cHeap* heap) { return createOnHeap<Behavior>(heap); }

Behavior* Behavior::deleteThis(uint32_t flags)
{
    this->~Behavior();
    if (flags & 1u) Hw::deallocate(this);
    return this;
}

float Behavior::frameTimeStep() const
{
    const float rate = entity != nullptr ? SlowRateGetRate(entity->getTimeRateRef()) : 1.0f;
    return rate * 0.016666668f;
}

void Behavior::preUpdate()
{
    frameValue = 0.0f;
    if (stateContext != nullptr) stateContext->frameTime = frameTimeStep();
    if (stateMachine != nullptr && stateContext != nullptr) stateMachine->preStep(*stateContext);
    if (waypointNavigator != nullptr) waypointNavigator->update();
    frameVector = {{0.0f, 0.0f, 0.0f}, 1.0f};
}

void Behavior::update()
{
    tickTimers();
    if (timeRateDelay < 1 && timeRateDuration > 0) --timeRateDuration;
    if (stateMachine != nullptr && stateContext != nullptr) stateMachine->step(*stateContext);
}

void Behavior::updateWhilePushed()
{
    AnimationUnit* animation = entity != nullptr ? entity->getAnimation() : nullptr;
    if (animation != nullptr && animation->motionUnit.getNode(0) != nullptr) updateAnimation();
}

void Behavior::postUpdate()
{
    if (stateMachine != nullptr && stateContext != nullptr) stateMachine->postStep(*stateContext);
    if (cloth != nullptr && clothUpdate != 0) requestPartsUpdate();
    updateAttachment();
}

void Behavior::lateUpdate()
{
    finishAnimationFrame();
    applyConstraintsEarly();
    if (clothUpdate != 0 && isClothUpdateEnabled() != 0) {
        const float rate = entity != nullptr ? SlowRateGetRate(entity->getTimeRateRef()) : 1.0f;
        if (cloth != nullptr) cloth->step(rate);
        if (cloth2 != nullptr) cloth2->step(rate);
    }
    applyConstraintsLate();
}

void Behavior::lastUpdate()
{
    if ((objectFlags & kObjBlinkOn) == 0) return;
    if ((objectFlags & kObjBlinkRun) == 0) {
        objectFlags |= kObjBlinkShow;
        return;
    }
    ++blinkCounter;
    if (blinkCounter > 6) {
        objectFlags &= ~(kObjBlinkShow | kObjBlinkOn | kObjBlinkRun);
        blinkCounter = 0;
        return;
    }
    if (((blinkCounter - 1) / 2) % 2 == 0)
        objectFlags |= kObjBlinkShow;
    else
        objectFlags &= ~kObjBlinkShow;
}

void Behavior::cleanup()
{
    releaseAnimationMap();
    if (uniqueRecord != nullptr || behaviorData != nullptr) {
        if (BehaviorDatabase* database = getBehaviorDatabase()) database->release(uniqueRecord, behaviorData);
        uniqueRecord = nullptr;
        behaviorData = nullptr;
    }
    clearPath();
    releaseWaypointNavigator();
    releaseInstructionList();
    if (instructionLock != nullptr) {
        instructionLock->terminate();
        delete instructionLock;
        instructionLock = nullptr;
    }
    if (partsPairs != nullptr) {
        Hw::deallocate(partsPairs, 0);
        partsPairs = nullptr;
        partsPairCount = 0;
    }
    releaseMemberServices();
}

void Behavior::fillDefaultIds(uint32_t* entries, uint32_t, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) entries[i * 3] = 0x42000u;
}

void Behavior::getEyePosition(Hw::cVec4* out)
{
    *out = position;
    out->y += 1.4f;
}

uint32_t Behavior::computeUpdatePaused() const
{
    const uint32_t id = objectId;
    if (testGameFlagA(19) || testGameFlagA(24)) return (id >= 0xA0201u && id <= 0xA0209u) || id == 0xAF000u ? 0 : 1;
    if (id >= 0x800000u && id <= 0x800004u) return 0;
    switch (id & 0xFFFF0000u) {
    case 0x10000u: return testGameFlagA(129) ? 1 : 0;
    case 0x20000u: return testGameFlagA(130) ? 1 : 0;
    case 0x90000u:
    case 0xD0000u:
    case 0xF0000u: return 0;
    default: return testGameFlagA(131) ? 1 : 0;
    }
}

bool Behavior::requestPriorityChange(int32_t priority)
{
    if (priority == updatePriority) return true;
    if (behaviorList == nullptr || !behaviorList->requestPriorityChange(this, priority)) return false;
    previousPriority = updatePriority;
    return true;
}

bool Behavior::restorePriority()
{
    if (previousPriority == updatePriority) return true;
    if (behaviorList == nullptr || !behaviorList->requestPriorityChange(this, previousPriority)) return false;
    previousPriority = updatePriority;
    return true;
}

void installEntityHooks()
{
    ModelHooks hooks = modelHooks();
    hooks.requestEntityRelease = [](Entity* e) { e->requestRelease(); };
    hooks.getEntityBehavior = [](Entity* e) { return e->getBehavior(); };
    hooks.deleteEffect = [](cEspControler* effect) { delete effect; };
    hooks.isEffectLive = [](const cEspControler* effect) { return !effect->isDead(); };
    hooks.isPlayerWeaponObjId = [](uint32_t id) {
        return playerEquipListE(id) || playerEquipListG(id) || playerEquipListF(id);
    };
    hooks.isInPlayerItemList = [](char list, uint32_t id) {
        switch (list) {
        case 'A': return playerEquipListA(id);
        case 'B': return playerEquipListB(id);
        case 'C': return playerEquipListC(id);
        case 'D': return playerEquipListD(id);
        case 'E': return playerEquipListE(id);
        case 'F': return playerEquipListF(id);
        case 'G': return playerEquipListG(id);
        case 'H': return playerEquipListH(id);
        case 'I': return playerEquipListI(id);
        case 'J': return playerEquipListJ(id);
        default: return false;
        }
    };
    hooks.isPlayerItemObjId = [](uint32_t id) {
        return playerEquipListA(id) || playerEquipListB(id) || playerEquipListC(id) || playerEquipListD(id) ||
               playerEquipListE(id) || playerEquipListF(id) || playerEquipListG(id);
    };
    hooks.motionHasPartTrack = [](const void* motion, uint32_t size, uint32_t part) {
        Animation::MotionTrackReader reader;
        return reader.attach(motion, size) && reader.hasPartTrack(int32_t(part));
    };
    hooks.castRayImmediate = [](Hw::cVec3* hit, const Hw::cVec3& from, const Hw::cVec3& to, uint32_t filterInfo,
                                const char* label) {
        Hw::cVec3 normal{};
        phys::RigidBody* body = nullptr;
        return RayCastSingleHitWork::castImmediate(hit, &normal, &body, nullptr, from, to, filterInfo, label);
    };
    hooks.playerExists = [] { return PlayerEntity::exists(); };
    hooks.setPlayerPositionRotation = [](const Hw::cVec3& position, const Hw::cVec3& rotation) {
        PlayerEntity::setPosition(position);
        PlayerEntity::setRotation(rotation);
    };
    hooks.acquireSystemGroup = [](cObj* obj) -> uint32_t* {
        HkSystemGroupManager* groups = HkSystemGroupManager::getInstance();
        return groups != nullptr ? groups->allocate(obj->objectId) : nullptr;
    };
    hooks.releaseSystemGroup = [](cObj* obj) {
        HkSystemGroupManager* groups = HkSystemGroupManager::getInstance();
        if (groups != nullptr && obj->systemGroupRecord != nullptr) groups->release(obj->systemGroupRecord);
    };
    hooks.prepareEffectData = prepareEffectData;
    // The object's effect handle; registering it with the entity succeeds
    // while the object has one.
    hooks.createObjectEffect = [](cObj* obj, uint32_t) {
        auto* effect = new (&g_SceneWorkHeap) cEspControler;
        if (effect == nullptr) return false;
        obj->effect = effect;
        return obj->entity != nullptr;
    };
    installModelCollisionHooks(hooks);
    setModelHooks(hooks);

    AnimationActor::Services actor;
    actor.getObj = [](Entity* e) { return e->getObj(); };
    actor.getTimeRate = [](Entity* e) { return SlowRateGetRate(e->getTimeRateRef()); };
    actor.getBehaviorPosition = [](Entity* e, Hw::cVec4* out) {
        if (e->getBehavior() == nullptr) return false;
        *out = e->getBehavior()->position;
        return true;
    };
    AnimationActor::installServices(actor);

    PhysicsOwner::Services owner = PhysicsOwner::services();
    owner.entityFromHandle = [](uint32_t handle) { return EntityHandle(handle).getEntity(); };
    owner.handleOfEntity = [](const Entity* e) { return e ? e->getHandle().value() : 0u; };
    owner.behaviorOfEntity = [](Entity* e) { return e->getBehavior(); };
    owner.objOfEntity = [](Entity* e) { return e->getObj(); };
    owner.objIdOfEntity = [](Entity* e) { return e->getObj() ? e->getObj()->objectId : 0u; };
    owner.secondIdOfEntity = [](Entity* e) { return e->getObj() ? e->getObj()->dataId : 0xFFFFFFFFu; };
    owner.heightOfEntity = [](Entity* e, float* height) {
        if (e->getObj() == nullptr) return false;
        *height = e->getObj()->position.y;
        return true;
    };
    owner.releaseBitsOfEntity = [](Entity* e) { return e->getObj() ? uint32_t(e->getObj()->releaseFlags) : 0u; };
    PhysicsOwner::setServices(owner);
    installBehaviorPhysicsHooks();
}

void Behavior::takeSnapshot()
{
    snapshot_ = {position, rotation, worldMatrix, stateWords[0]};
}

bool Behavior::canCallDirect(const Behavior* other)
{
    if (other == nullptr) return false;
    if (!testGameFlagA(BehaviorSystem::kFlagPassRunning)) return true;
    const BehaviorList* list = other->behaviorList;
    if (list == nullptr) return true;  // on no list: never visited
    const int32_t running = list->runningBucket();
    if (running == BehaviorList::kRunningChain) return std::clamp(other->updatePriority, 0, 17) == kPriorityNone;
    return running < 0 || std::clamp(other->updatePriority, 0, 17) != running;
}

bool Behavior::postCall(EntityHandle target, PostedFunction fn, uintptr_t a, uintptr_t b, uintptr_t c)
{
    if (fn == nullptr) return false;
    BehaviorList* list = behaviorList;
    if (list == nullptr || !testGameFlagA(BehaviorSystem::kFlagPassRunning)) {
        Entity* e = target.getEntity();
        Behavior* t = e != nullptr && e->isAlive() ? e->getBehavior() : nullptr;
        if (t != nullptr) fn(t, a, b, c);
        return t != nullptr;
    }
    return list->postCall(target.value(), fn, a, b, c);
}
