#include "havok/collision/PhysicsOwner.h"

namespace PhysicsOwner {

namespace {
Services gServices;
}

void setServices(const Services& services) { gServices = services; }
const Services& services() { return gServices; }

Entity* entityFromHandle(uint32_t handle)
{
    return handle != 0 && gServices.entityFromHandle ? gServices.entityFromHandle(handle) : nullptr;
}

uint32_t handleOfEntity(const Entity* entity)
{
    return entity && gServices.handleOfEntity ? gServices.handleOfEntity(entity) : 0;
}

Behavior* behaviorOfEntity(Entity* entity)
{
    return entity && gServices.behaviorOfEntity ? gServices.behaviorOfEntity(entity) : nullptr;
}

cObj* objOfEntity(Entity* entity) { return entity && gServices.objOfEntity ? gServices.objOfEntity(entity) : nullptr; }

uint32_t objIdOfEntity(Entity* entity) { return entity && gServices.objIdOfEntity ? gServices.objIdOfEntity(entity) : 0; }

uint32_t secondIdOfEntity(Entity* entity)
{
    return entity && gServices.secondIdOfEntity ? gServices.secondIdOfEntity(entity) : 0xFFFFFFFFu;
}

bool heightOfEntity(Entity* entity, float* height)
{
    return entity && gServices.heightOfEntity && gServices.heightOfEntity(entity, height);
}

uint32_t releaseBitsOfEntity(Entity* entity)
{
    return entity && gServices.releaseBitsOfEntity ? gServices.releaseBitsOfEntity(entity) : 0;
}

void postImpactSounds(const ImpactSoundRecord& record)
{
    if (gServices.postImpactSounds) gServices.postImpactSounds(record);
}

void requestEffectAtPosition(uint32_t effectHigh, uint32_t effectLow, const Hw::cVec4& position)
{
    if (gServices.requestEffectAtPosition) gServices.requestEffectAtPosition(effectHigh, effectLow, position);
}

}  // namespace PhysicsOwner
