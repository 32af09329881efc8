#pragma once
// The physics layer reaches the actors that own its objects only through
// this table, which the game installs at start-up. An entity crosses it as
// its 32-bit handle (0 = none) or as an opaque pointer; an unset entry gives
// the least answer (null or 0).
#include <cstdint>

class Entity;
class Behavior;
class cObj;

namespace PhysicsOwner {

struct Services {
    // The entity of a handle; null for 0 or a stale handle.
    Entity* (*entityFromHandle)(uint32_t handle) = nullptr;
    // The entity's own handle; 0 for null.
    uint32_t (*handleOfEntity)(const Entity* entity) = nullptr;
    Behavior* (*behaviorOfEntity)(Entity* entity) = nullptr;
    cObj* (*objOfEntity)(Entity* entity) = nullptr;
    // Either release bit of the entity's object (release requested,
    // released) is set.
    bool (*isReleasing)(Entity* entity) = nullptr;
};
void setServices(const Services& services);
const Services& services();

Entity* entityFromHandle(uint32_t handle);
uint32_t handleOfEntity(const Entity* entity);
Behavior* behaviorOfEntity(Entity* entity);
cObj* objOfEntity(Entity* entity);
// False without an entity or a hook.
bool isReleasing(Entity* entity);

}  // namespace PhysicsOwner
