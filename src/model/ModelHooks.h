#pragma once
// What the model layer asks of the layers above it (entities, effects, the
// player equipment lists, the scene model system, the model passes). The
// layers above install their entries at start-up; an unset entry gives the
// least answer (nothing done, false, null); tests install doubles.
#include <cstdint>

#include "hw/device/OtManager.h"
#include "system/math/Types.h"

class Entity;
class Behavior;
class cEspControler;
class cObj;
class cModel;
class cModelData;
struct MaterialTextureList;
class RigidBodyList;
namespace Hw {
class cTextureInstance;
class cFilePackage;
}
namespace phys {
struct RigidBodyInfo;
class RigidBody;
}

// The current camera as the model passes read it: its matrix (the
// translation is where the camera stands), its world position, its frustum
// (the camera subsystem's own record, handed back to the frustum tests) and
// the frustum value that serves as the close-camera sphere radius.
struct ModelCameraView {
    Hw::cMatrix matrix{};
    Hw::cVec4 position{};
    const void* frustum = nullptr;
    float nearRadius = 0.0f;
};

// What a model-made rigid body is added to its list with: the object's data
// id, the carrying part (-1: the object itself), the part of the first
// enabled ancestor entry (-1: none), the material id and the preset value.
struct ModelBodyInfo {
    uint32_t dataId = 0;
    int32_t partIndex = -1;
    int32_t ancestorPart = -1;
    uint32_t materialId = 0;
    uint32_t presetValue = 0;
};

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
    // The collision system group manager gives an object's record back.
    void (*releaseSystemGroup)(cObj* obj) = nullptr;
    // Its record for the object's id (null when none is free).
    uint32_t* (*acquireSystemGroup)(cObj* obj) = nullptr;
    // The slicing work of a model (cCutWork on the scene work heap, set up
    // from the model data, words 1-3 set to 0, 1, 1); null when it cannot
    // be made. And its release.
    void* (*createCutWork)(cObj* model, const cModelData* data) = nullptr;
    void (*releaseCutWork)(void* work) = nullptr;
    // The effect data of an id with a variant number is there (the effect
    // system's prepareEffectData).
    bool (*prepareEffectData)(uint32_t id, uint32_t variant) = nullptr;
    // A new effect controller for the object (stored in its effect slot),
    // registered with its entity; the registration's result.
    bool (*createObjectEffect)(cObj* obj, uint32_t variant) = nullptr;
    // The graphics-mode word of the global settings (bits 8-11: 0xE casts
    // the shadows of scrolling scenery).
    uint32_t (*graphicsModeWord)() = nullptr;
    // The common package of the core data (dummy and light-volume models).
    const Hw::cFilePackage* (*commonPackage)() = nullptr;
    // The current model colour of the global settings (four floats, -1.0 =
    // none); left as it is when unset.
    void (*currentModelColour)(float colour[4]) = nullptr;
    // The per-frame model update.
    void (*updateModel)(cObj* obj, cObj* attachTarget) = nullptr;
    // Whether an id is in one of the player item lists A to G (its
    // materials take category 0 instead of 2).
    bool (*isPlayerItemObjId)(uint32_t id) = nullptr;
    // PhaseManager::isPhaseGroupD.
    bool (*isPhaseGroupD)() = nullptr;
    // g_CurrentCamera; false when there is no current camera.
    bool (*getCurrentCamera)(ModelCameraView* out) = nullptr;
    // Geometry tests. Boxes are given as maximum and minimum corners; a
    // frustum or cascade volume is the record the view handed over.
    bool (*testFrustumBox)(const void* frustum, const float max[4], const float min[4]) = nullptr;
    bool (*testFrustumSphere)(const void* frustum, const float centre[4], float radius) = nullptr;
    bool (*testCascadeBox)(const void* volume, const float max[4], const float min[4]) = nullptr;
    bool (*testCascadeSphere)(const void* volume, const float centre[4], float radius) = nullptr;
    bool (*testSphereBox)(const float centre[4], float radius, const float max[4], const float min[4]) = nullptr;
    bool (*testSegmentBox)(const float start[4], const float end[4], const float max[4], const float min[4]) = nullptr;
    // Event::modeQuery: 3 while an event of the third kind runs, else 1.
    uint32_t (*eventModeQuery)() = nullptr;
    // The texture of an entry of the scene's environment table; null when
    // the entry holds none.
    const Hw::cTextureInstance* (*environmentTexture)(int32_t entry) = nullptr;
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
    // ---- the scene renderer's services to the model draw submission ----
    // The scene ordering table: draw work in a layer at a sub-layer (pass
    // 1) with a key; false when refused.
    bool (*registerDrawWork)(uint32_t layer, uint32_t subLayer, uint32_t key, Hw::OtCallback callback,
                             void* item) = nullptr;
    // The sub-layer of a shadow cascade; false when the renderer names none.
    bool (*getCascadeSubLayer)(uint32_t cascade, uint32_t* subLayer) = nullptr;
    // The translucent priority of a distance and an offset.
    uint32_t (*makeTranslucentKey)(float distance, int32_t offset) = nullptr;
    // The shadow set-up: origin, direction, near and far; false when none.
    bool (*getShadowSetup)(float origin[4], float direction[4], float* nearDistance, float* farDistance) = nullptr;
    // Whether a point lies in one of the player's spheres of a kind.
    bool (*testPointInPlayerSpheres)(const float point[4], uint32_t kind, float margin) = nullptr;
    // The renderer's mode bits (ModelDraw::kMode*; 0 when unset).
    uint32_t (*rendererModes)() = nullptr;
    // The scene's light lists: the model joins the deferred list, or the
    // forward list with frame-flags bit 31 (`forwardBit`).
    void (*registerModelLights)(cModel* model, bool deferredList, bool forwardBit) = nullptr;
    // The area key of a position (`mode`: the area slot's look-up-once bit)
    // and the texture list of the light set of a key (null: no set).
    int32_t (*lookupAreaKey)(const float position[4], uint32_t mode) = nullptr;
    const MaterialTextureList* (*getLightSetOfKey)(int32_t key) = nullptr;
    // Model collision bodies. The rigid material table: a material's
    // construction values (mass = factor x scale; false, the info untouched,
    // without the id) and a preset value (false without the id).
    bool (*applyRigidMaterial)(uint32_t materialId, float scale, phys::RigidBodyInfo& info) = nullptr;
    bool (*getRigidPresetValue)(uint32_t presetId, uint32_t* value) = nullptr;
    // The rigid-body manager's hull body from a vertex list (16-byte
    // points in the matrix's frame); null when none is made.
    phys::RigidBody* (*createHullFromVertices)(phys::RigidBodyInfo& info, const Hw::cMatrix& matrix,
                                               const Hw::cVec4* vertices, const uint16_t* indices,
                                               uint32_t triangleCount, uint32_t vertexCount,
                                               bool addToWorld) = nullptr;
    // A body list emptied, and a made body added to it; false when the list
    // did not take the body (which is then given back).
    void (*clearBodyList)(RigidBodyList* list) = nullptr;
    bool (*addBodyToList)(RigidBodyList* list, phys::RigidBody* body, const ModelBodyInfo& info) = nullptr;
};

// The installed table (all entries unset until a layer installs them).
const ModelHooks& modelHooks();
void setModelHooks(const ModelHooks& hooks);
