#include "behavior/Behavior.h"
#include "behavior/BehaviorServices.h"

#include <new>

#include "animation/AnimationActor.h"
#include "animation/MotionFile.h"
#include "behavior/Entity.h"
#include "behavior/ModelCollisionHooks.h"
#include "effect/EspControler.h"
#include "effect/EspRequest.h"
#include "havok/cast/RayCastWork.h"
#include "havok/collision/HkSystemGroupManager.h"
#include "system/mem/ResourceHeaps.h"
#include "havok/collision/PhysicsOwner.h"
#include "managers/PlayerEquipLists.h"
#include "model/ModelHooks.h"
#include "object/StageObjectServices.h"

const ObjClassInfo Behavior::kClassInfo{&cObj::kClassInfo};

const ObjClassInfo* Behavior::getClassInfo() const { return &kClassInfo; }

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
}
