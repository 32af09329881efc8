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

namespace Animation {
struct SequenceSoundPart;
}

namespace AnimationActor {

// What a sequence effect start hands to the effect system: the controller
// (opaque), the target entity, the effect tag, the scale and the model part.
struct SequenceEffectRequest {
    void* controller = nullptr;
    Entity* target = nullptr;
    uint32_t tag = 0;
    float scale = 1.0f;
    int32_t part = -1;
};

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

    // ---- sequence effects (effect system). Controllers are opaque here.
    // A new effect controller; unset or failed: null.
    void* (*createEffectController)() = nullptr;
    void (*destroyEffectController)(void* controller) = nullptr;
    // Fades the controller's effects out over a number of frames.
    void (*fadeEffectController)(void* controller, int32_t frames) = nullptr;
    void (*stopEffectController)(void* controller) = nullptr;
    // Unset: idle.
    bool (*isEffectControllerIdle)(void* controller) = nullptr;
    // The object id, or 0 for the none id 0x7C0000; unset: the same rule.
    uint32_t (*normaliseObjId)(uint32_t id) = nullptr;
    // Starts effect `effectNo` of data `dataId` on the actor at an offset,
    // through the request (controller, target, tag, scale, model part).
    void (*startSequenceEffect)(Entity* actor, int32_t dataId, uint32_t effectNo, const float offset[3],
                                const SequenceEffectRequest& request) = nullptr;
    // ---- stage services.
    // The actor's own effect data id; unset: 4095 (none).
    int32_t (*getOwnEffectDataId)(Entity* actor) = nullptr;
    // Posts the sound of a sound entry for the actor.
    void (*postSequenceSound)(Entity* actor, const Animation::SequenceSoundPart& sound) = nullptr;
    // Pad 0 vibration: two forces and a length in frames.
    void (*requestVibration)(float left, float right, int32_t frames) = nullptr;
    // The game camera's motion camera request and its cut flag.
    void (*requestMotionCamera)(const float position[4], const float target[4], const float up[4], float a,
                                float b, cObj* model, int32_t value) = nullptr;
    void (*requestMotionCameraCut)() = nullptr;
    // ---- model: sets (or clears) bit 0 of the flag word of a model mesh.
    void (*setMeshFlag)(cObj* model, uint32_t mesh, bool set) = nullptr;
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
// Sets the entries that are set in `part`, leaving the others.
void installServices(const Services& part);
bool groundQuery(GroundHit* out, const Hw::cVec4& start, const Hw::cVec4& end, Entity* entity, int32_t part);
// The stage's ground query until the stage provides one: always a hit at
// the start's x and z and the height of the entity's Behavior position (the
// start's height without one), normal (0, 1, 0).
bool groundQueryStub(GroundHit* out, const Hw::cVec4& start, const Hw::cVec4& end, Entity* entity, int32_t part);

}  // namespace AnimationActor
