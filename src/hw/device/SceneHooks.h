#pragma once
// What the device layer reads of the layers above it: the camera projections
// (the camera subsystem) and the scene renderer's current values (colour
// scale, texture override, event-cube mode, mirror, main light, ...). The
// higher layers install the entries at start-up; an entry that is not set
// gives the least answer (false, zero, null), except where a comment says
// otherwise. Tests install doubles.
#include "system/math/Types.h"

#include <cstdint>

namespace Hw {

class cShader;
class cTexture;
class cTextureInstance;

// The fields of a camera projection that the view slots copy, and that the
// mirror step writes into camera 4. The camera subsystem keeps one such
// record per camera, filled from the camera when it is read.
struct CameraProjFields {
    cMatrix projection;
    cMatrix view;
    cMatrix viewProjection;   // view x projection
    cMatrix projection2;      // the second matrix pair
    cMatrix view2;
    cMatrix viewProjection2;  // view2 x projection2
    cMatrix extra;            // the seventh matrix
    cVec4 eye;
    cVec4 target;
    cVec4 up;
    cVec4 vector;             // the further vector
    float clip[2];            // the two clip values (near, far)
    float scalars[2];         // the two further scalars
    uint32_t word;            // the further word copied between cameras

    CameraProjFields();
};

// The scene renderer's mirror: P the plane vector (horizontal at P.y when
// P.w is 0, else a point on the plane), Q the orientation of the plane's
// normal (Euler angles, x then y then z), and the clip bias of the mirrored
// camera.
struct SceneMirror {
    cVec4 plane{};
    cVec4 orientation{};
    float bias = 0.0f;
};

// The scene renderer's current main light, as far as the shadow view copies
// it.
struct SceneMainLight {
    cVec4 direction{};
};

// The scene renderer's render flags that the device layer tests.
namespace SceneRenderFlag {
inline constexpr uint32_t kReflection = 0x40000;
inline constexpr uint32_t kShadowRefresh = 0x2000000;
inline constexpr uint32_t kShaderTablesBuilt = 0x400000;
}  // namespace SceneRenderFlag

// A list of texture entries (a texture id maps through `idMap` when the
// list has one).
struct SceneTextureList {
    const cTextureInstance* const* entries = nullptr;
    int32_t count = 0;
    const int32_t* idMap = nullptr;
    int32_t idMapCount = 0;
};

// One row of the renderer's environment table: the texture set id (negative:
// none), the mode value and four texture-list indices.
struct SceneEnvironmentRow {
    float setId = -1.0f;
    float mode = 0.0f;
    int32_t list[4] = {-1, -1, -1, -1};
    float value = 0.0f;  // the environment datum the eye material reads
};

// An event light of the renderer's light list.
struct SceneEventLight {
    uint8_t identity = 0;
    float position[4] = {};
    float values[2] = {};
    float colour[4] = {};
    float intensity[2] = {};
    float direction[3] = {};
};

// One record of the renderer's table that dynamic group 1 reads.
struct SceneTableRecord {
    float f[8] = {};
};

// The scene renderer's values that the scenery settings read per draw, and
// the wave phase they write. Neutral when the renderer leaves them.
struct SceneryRendererValues {
    static constexpr uint32_t kFlagRain = 0x10000, kFlagEventLights = 0x200000;
    uint32_t flags = 0;
    bool passSwitch = false;    // with it on, rain draws the normal variant
    bool tableSwitch = false;   // dynamic group 1 reads the table
    bool keepOpaqueAlpha = false;  // a colour w of 1.0 stays 1.0
    bool waterShaderSwitch = false;
    bool waveSwitch = false;
    float globalLight[3] = {};
    float scrollScalar = 0.0f;
    float globalTime = 0.0f;
    float wavePhase = 0.0f;  // written by the water draws
    float waveVector[4] = {};
    float waveStartTime = 0.0f, waveOffset = 0.0f, waveRate = 0.0f, waveFurther[3] = {};
    float waterVector[4] = {};  // pixel 181
    float vertex203[4] = {};
    cMatrix eventLightMatrix = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    const float (*lightColours)[4] = nullptr;
    uint32_t lightColourCount = 0;
    const float (*secondColours)[4] = nullptr;
    uint32_t secondColourCount = 0;
    const float* intensities = nullptr;
    uint32_t intensityCount = 0;
    const float* secondScalars = nullptr;
    uint32_t secondScalarCount = 0;
    const SceneEventLight* eventLights = nullptr;
    uint32_t eventLightCount = 0;
    const SceneTableRecord* table = nullptr;
    uint32_t tableCount = 0;
    SceneEnvironmentRow environment[8];
    SceneTextureList water;       // vertex samplers 257-260
    SceneTextureList waterSecond;  // sampler 6, by the two indices below
    int32_t waterSecondIndex[2] = {-1, -1};
    SceneTextureList preloaded;
    // The two event water shaders, chosen by waterShaderSwitch.
    cShader* eventWater[2] = {};
    // The variation textures' list (set, list); false when it has none.
    bool (*variationList)(int32_t set, int32_t list, SceneTextureList* out) = nullptr;
};

struct SceneHooks {
    // Camera projection 0-4 (another index gives the first); null when
    // there is none.
    CameraProjFields* (*cameraProj)(int index) = nullptr;
    // After camera 4's fields were written: recompute both matrix products
    // and update its frustum.
    void (*refreshCamera)(int index) = nullptr;

    // Unset: (1, 1, 1).
    void (*colourScale)(float out[3]) = nullptr;
    // The override texture set when the override is on and loaded, else null.
    const cTexture* (*textureOverride)() = nullptr;
    bool (*eventCubeMode)() = nullptr;
    bool (*gbufferPassActive)() = nullptr;
    uint32_t (*renderFlags)() = nullptr;
    void (*mirror)(SceneMirror* out) = nullptr;
    // False when the renderer has no current main light.
    bool (*mainLight)(SceneMainLight* out) = nullptr;
    // The two shadow scalars the shadow view copies.
    void (*shadowScalars)(float out[2]) = nullptr;
    // The event playback's mode (3: event mode).
    int32_t (*eventMode)() = nullptr;
    // The texture anisotropy level (unset: 1).
    int32_t (*anisotropyLevel)() = nullptr;
    // The renderer's value the "ModelShaderZMapEff" setting adds (s), and
    // the value that replaces the caster's 0.8 in event mode.
    float (*zmapEffOffset)() = nullptr;
    float (*casterEventValue)() = nullptr;
    // The sky-scattering parameters (eight four-float vectors) that the
    // scattering setting derives its constants from.
    void (*skyScattering)(cVec4 out[8]) = nullptr;
    // Entry 0 of the scene texture list that the velocity-map settings with
    // texture refresh once per run.
    void (*refreshVelocityTexture)() = nullptr;
    // The values the scenery settings read (unset: a neutral set).
    SceneryRendererValues* (*sceneryValues)() = nullptr;
};

// Replaces the whole table (a default-constructed table clears it).
void installSceneHooks(const SceneHooks& hooks);
const SceneHooks& sceneHooks();

// The answers with the defaults of unset entries applied.
namespace Scene {
void colourScale(float out[3]);
const cTexture* textureOverride();
bool eventCubeMode();
bool gbufferPassActive();
uint32_t renderFlags();
SceneMirror mirror();
bool mainLight(SceneMainLight* out);
void shadowScalars(float out[2]);
int32_t eventMode();
int32_t anisotropyLevel();
float zmapEffOffset();
float casterEventValue();
void skyScattering(cVec4 out[8]);
CameraProjFields* cameraProj(int index);
void refreshCamera(int index);
void refreshVelocityTexture();
SceneryRendererValues& sceneryValues();
}  // namespace Scene

}  // namespace Hw
