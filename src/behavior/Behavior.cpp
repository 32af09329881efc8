#include "behavior/Behavior.h"
#include "behavior/BehaviorServices.h"

#include <new>

#include "animation/MotionFile.h"
#include "effect/EspControler.h"
#include "havok/cast/RayCastWork.h"
#include "managers/PlayerEquipLists.h"
#include "model/ModelHooks.h"

const ObjClassInfo Behavior::kClassInfo{&cObj::kClassInfo};

const ObjClassInfo* Behavior::getClassInfo() const { return &kClassInfo; }

void Entity::requestRelease()
{
    if (releaseRequested) return;
    releaseRequested = true;
    if (behavior == nullptr) return;
    behavior->release();
    behavior->releaseFlags |= cObj::kReleaseRequested;
}

namespace BehaviorClassTable {
Behavior* createBehavior(uint32_t objId, Entity* entity)
{
    auto* b = new (std::nothrow) Behavior;
    if (b == nullptr) return nullptr;
    b->objectId = objId;
    b->entity = entity;
    if (entity != nullptr) entity->behavior = b;
    return b;
}
}  // namespace BehaviorClassTable

void installBehaviorModelHooks()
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
    setModelHooks(hooks);
}
