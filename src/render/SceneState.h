#pragma once
// The scene renderer's current values that the device layer's settings and
// view slots read, through the scene hooks installed here. Thin until the
// scene renderer exists: colour scale (1, 1, 1), no texture override,
// event-cube mode off, the G-buffer pass flag false, mirror vectors P and Q
// with bias 0, render flags 0, no main light.
#include "hw/device/SceneHooks.h"

#include <cstdint>

namespace SceneRenderer {

struct SceneState {
    float colourScale[3] = {1.0f, 1.0f, 1.0f};
    bool textureOverride = false;
    bool textureOverrideLoaded = false;
    const Hw::cTexture* overrideSet = nullptr;
    bool eventCubeMode = false;
    bool gbufferPassActive = false;
    Hw::SceneMirror mirror;
    uint32_t renderFlags = 0;
    bool hasMainLight = false;
    Hw::SceneMainLight mainLight;
    float shadowScalars[2] = {};
    int32_t anisotropyLevel = 4;
    // What the scenery settings read (lights, environment, water, wave,
    // table, flags 0x10000 and 0x200000, pass switch): neutral.
    Hw::SceneryRendererValues scenery;
};

// The renderer's values (the main thread writes them between frames).
SceneState& sceneState();
// Installs the scene-renderer entries of the scene hooks.
void installSceneHooks();

}  // namespace SceneRenderer
