#pragma once
// What the model layer asks of the layers above it (entities, effects, the
// player equipment lists, the scene model system, the model passes). The
// layers above install their entries at start-up; an unset entry gives the
// least answer (nothing done, false, null); tests install doubles.
#include <cstdint>

#include "system/math/Types.h"

class Entity;
class Behavior;
class cEspControler;
class cObj;

struct ModelHooks {
    // Entity::requestRelease: the entity comes back to its object.
    void (*requestEntityRelease)(Entity* entity) = nullptr;
    // Entity::getBehavior.
    Behavior* (*getEntityBehavior)(Entity* entity) = nullptr;
    // Effect controller operations.
    void (*fadeOutEffect)(cEspControler* effect, float time, float delay) = nullptr;
    void (*deleteEffect)(cEspControler* effect) = nullptr;
    bool (*isEffectLive)(const cEspControler* effect) = nullptr;
    void (*forwardEffect)(cEspControler* effect) = nullptr;
    // Whether an id is in one of the player equipment lists.
    bool (*isPlayerWeaponObjId)(uint32_t id) = nullptr;
    // The scene model system's name list.
    void (*addSceneName)(cObj* obj, uint32_t hash) = nullptr;
    // The per-frame model update and the model draw submission.
    void (*updateModel)(cObj* obj, cObj* attachTarget) = nullptr;
    void (*drawModel)(cObj* obj) = nullptr;
    // Whether a motion image of `size` bytes has a track for a part number
    // (the motion reader; false when unset).
    bool (*motionHasPartTrack)(const void* motion, uint32_t size, uint32_t partNumber) = nullptr;
    // The physics layer's immediate ray cast: true on a hit, with the hit
    // position written (nothing hit when unset).
    bool (*castRayImmediate)(Hw::cVec3* hit, const Hw::cVec3& from, const Hw::cVec3& to, uint32_t filterInfo,
                             const char* label) = nullptr;
    // The player: whether it exists, its collision system group, and placing
    // it (position and rotation, the parts updated).
    bool (*playerExists)() = nullptr;
    uint32_t (*playerSystemGroup)() = nullptr;
    void (*setPlayerPositionRotation)(const Hw::cVec3& position, const Hw::cVec3& rotation) = nullptr;
};

// The installed table (all entries unset until a layer installs them).
const ModelHooks& modelHooks();
void setModelHooks(const ModelHooks& hooks);
