#pragma once
// What the model layer asks of the layers above it (entities, effects, the
// player equipment lists, the scene model system, the model passes). The
// layers above install their entries at start-up; an unset entry gives the
// least answer (nothing done, false, null); tests install doubles.
#include <cstdint>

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
    // Membership in the player item list 'A' to 'J'.
    bool (*isInPlayerItemList)(char list, uint32_t id) = nullptr;
    // The scene model system's name list.
    void (*addSceneName)(cObj* obj, uint32_t hash) = nullptr;
    // The per-frame model update and the model draw submission.
    void (*updateModel)(cObj* obj, cObj* attachTarget) = nullptr;
    void (*drawModel)(cObj* obj) = nullptr;
};

// The installed table (all entries unset until a layer installs them).
const ModelHooks& modelHooks();
void setModelHooks(const ModelHooks& hooks);
