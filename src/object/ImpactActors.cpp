#include "object/ImpactActors.h"

#include "battle/BattleServices.h"
#include "battle/Collision.h"
#include "behavior/Entity.h"

const ObjClassInfo ImpactWave::kClassInfo{&Behavior::kClassInfo};
const ObjClassInfo DestructionImpact::kClassInfo{&Behavior::kClassInfo};

namespace {

template <class T>
T* spawn(const char* name, uint32_t classWord, uint32_t objWord)
{
    EntityCreateInfo info;
    info.name = name;
    info.objId = objWord;
    info.classObjId = classWord;
    Entity* entity = EntitySystem::instance().create(info);
    T* actor = entity != nullptr ? behaviorCast<T>(entity->getBehavior()) : nullptr;
    if (entity != nullptr && actor == nullptr) entity->requestRelease();
    return actor;
}

// Once placed, the manager's first list holds the only reference of the
// actor's collision: leaving the list frees it.
void dropCollision(Collision* collision)
{
    if (collision == nullptr) return;
    if (BattleCollisionManager* manager = BattleCollisionManager::getInstance()) manager->removeFromList1(collision);
}

}  // namespace

Behavior* ImpactWave::make(Hw::cHeap*) { return new ImpactWave; }
Behavior* DestructionImpact::make(Hw::cHeap*) { return new DestructionImpact; }

void ImpactWave::cleanup()
{
    dropCollision(collision);
    collision = nullptr;
    Behavior::cleanup();
}

void DestructionImpact::cleanup()
{
    dropCollision(collision);
    collision = nullptr;
    Behavior::cleanup();
}

ImpactWave* spawnImpactWave(uint32_t classWord, uint32_t objWord, CollisionAttackData* attackData)
{
    ImpactWave* actor = spawn<ImpactWave>("impactWave", classWord, objWord);
    if (actor != nullptr) actor->collision = CollisionImpactWave::create(attackData, 0, actor->getSystemGroup());
    return actor;
}

DestructionImpact* spawnDestructionImpact(uint32_t classWord, uint32_t objWord, CollisionAttackData* attackData)
{
    DestructionImpact* actor = spawn<DestructionImpact>("destructionImpact", classWord, objWord);
    if (actor != nullptr) actor->collision = CollisionImpactVolume::create(attackData, 0, actor->getSystemGroup());
    return actor;
}
