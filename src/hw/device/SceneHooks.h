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
}  // namespace Scene

}  // namespace Hw
