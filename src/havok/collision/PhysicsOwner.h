#pragma once
// The physics layer reaches the actors that own its objects only through
// this table, which the game installs at start-up. An entity crosses it as
// its 32-bit handle (0 = none) or as an opaque pointer; an unset entry gives
// the least answer (null or 0).
#include <cstdint>

#include "system/math/Types.h"

class Entity;
class Behavior;
class cObj;

namespace PhysicsOwner {

// One side of a contact as the sound side's impact handler gets it.
struct ImpactSide {
    Entity* entity = nullptr;  // null for a stage body
    uint32_t attribute = 0;    // "MainAttrValue" (field 9)
    uint32_t word6 = 0;        // field 6
    float mass = 0.0f;         // field 35
    float value34 = 0.0f;      // field 34
};
struct ImpactSoundRecord {
    ImpactSide sides[2];
};

struct Services {
    // The entity of a handle; null for 0 or a stale handle.
    Entity* (*entityFromHandle)(uint32_t handle) = nullptr;
    // The entity's own handle; 0 for null.
    uint32_t (*handleOfEntity)(const Entity* entity) = nullptr;
    Behavior* (*behaviorOfEntity)(Entity* entity) = nullptr;
    cObj* (*objOfEntity)(Entity* entity) = nullptr;
    // The object id of the entity's object, and the id word that follows it
    // (-1 when unset).
    uint32_t (*objIdOfEntity)(Entity* entity) = nullptr;
    uint32_t (*secondIdOfEntity)(Entity* entity) = nullptr;
    // The height (y of the position) of the entity's object; false without one.
    bool (*heightOfEntity)(Entity* entity, float* height) = nullptr;
    // The release bits of the entity's object.
    uint32_t (*releaseBitsOfEntity)(Entity* entity) = nullptr;
    // The sound side's impact handler (`Sound::postImpactSounds`).
    void (*postImpactSounds)(const ImpactSoundRecord& record) = nullptr;
    // Starts an effect at a world point with owner id 0 and a default
    // request (`requestEffectAtPosition`); the halves of an effect word.
    void (*requestEffectAtPosition)(uint32_t effectHigh, uint32_t effectLow, const Hw::cVec4& position) = nullptr;
};
void setServices(const Services& services);
const Services& services();

Entity* entityFromHandle(uint32_t handle);
uint32_t handleOfEntity(const Entity* entity);
Behavior* behaviorOfEntity(Entity* entity);
cObj* objOfEntity(Entity* entity);
// 0 and 0xFFFFFFFF without an entity or a hook.
uint32_t objIdOfEntity(Entity* entity);
uint32_t secondIdOfEntity(Entity* entity);
// False without an entity or a hook.
bool heightOfEntity(Entity* entity, float* height);
uint32_t releaseBitsOfEntity(Entity* entity);
void postImpactSounds(const ImpactSoundRecord& record);
void requestEffectAtPosition(uint32_t effectHigh, uint32_t effectLow, const Hw::cVec4& position);

// The kind of an object id: bits 16 to 19.
inline uint32_t objIdKind(uint32_t id) { return (id >> 16) & 0xF; }
// Map ("bm"), background ("bh") and background-attached ("ba") objects.
inline bool isBmObjId(uint32_t id) { return objIdKind(id) == 0xD; }
inline bool isBhObjId(uint32_t id) { return objIdKind(id) == 0xE; }
inline bool isBaObjId(uint32_t id) { return objIdKind(id) == 0xF; }

}  // namespace PhysicsOwner
