#pragma once
// How the animation layer reaches the actor that owns a unit. The actor
// framework lives above this layer, so an entity crosses here as an opaque
// pointer and the game installs this table at start-up; an unset entry
// gives the least answer. Tests install doubles.
#include <cstdint>

#include "system/math/Types.h"

class Entity;
class cObj;

namespace Hw {
class cFilePackage;
}

namespace AnimationActor {

// A ground query result: hit, position and normal.
struct GroundHit {
    uint32_t hit = 0;
    Hw::cVec4 position{};
    Hw::cVec4 normal{};
};

struct Services {
    // The entity's object (its model); unset: null.
    cObj* (*getObj)(Entity* entity) = nullptr;
    // The entity's current time rate (its own slow-motion rate, else the
    // global one, else 1.0); unset: 1.0.
    float (*getTimeRate)(Entity* entity) = nullptr;
    // The position of the entity's Behavior (its root part's local
    // position); unset: false.
    bool (*getBehaviorPosition)(Entity* entity, Hw::cVec4* out) = nullptr;
    // The loaded data package of an object id; unset: the object read
    // system's answer.
    bool (*getObjDataPackage)(Hw::cFilePackage* out, uint32_t objectId) = nullptr;
    // The ground under a probe from start to end for a part of the entity;
    // unset: groundQueryStub.
    bool (*groundQuery)(GroundHit* out, const Hw::cVec4& start, const Hw::cVec4& end, Entity* entity,
                        int32_t part) = nullptr;
};

void setServices(const Services& services);
const Services& services();

cObj* getObj(Entity* entity);
float getTimeRate(Entity* entity);
bool getBehaviorPosition(Entity* entity, Hw::cVec4* out);
// False (package emptied) when the id has no loaded data.
bool getObjDataPackage(Hw::cFilePackage* out, uint32_t objectId);
bool groundQuery(GroundHit* out, const Hw::cVec4& start, const Hw::cVec4& end, Entity* entity, int32_t part);
// The stage's ground query until the stage provides one: always a hit at
// the start's x and z and the height of the entity's Behavior position (the
// start's height without one), normal (0, 1, 0).
bool groundQueryStub(GroundHit* out, const Hw::cVec4& start, const Hw::cVec4& end, Entity* entity, int32_t part);

}  // namespace AnimationActor
