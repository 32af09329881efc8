#include "behavior/Behavior.h"

#include "animation/AnimationActor.h"
#include "behavior/Entity.h"
#include "effect/EspControler.h"
#include "havok/collision/PhysicsOwner.h"
#include "managers/PlayerEquipLists.h"
#include "model/ModelHooks.h"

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
    hooks.isPlayerItemObjId = [](uint32_t id) {
        return playerEquipListA(id) || playerEquipListB(id) || playerEquipListC(id) || playerEquipListD(id) ||
               playerEquipListE(id) || playerEquipListF(id) || playerEquipListG(id);
    };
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
