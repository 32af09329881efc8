#pragma once
// Rendering set-up, screen filters, the effect-list manager and the scene
// renderer's targets (the ordering table is in render/OtManager.h).
// Thin for now: the device is created and the frame runs; the passes come
// with the scene renderer.
#include <cstdint>

namespace Rendering {
// Creates the device on the main window with the resolution option's size
// and the sample count; false on failure.
bool initialize(uint32_t resolutionOption, uint32_t samples);
bool isInitialized();
}  // namespace Rendering

namespace ScreenFilter {
struct Params {
    uint32_t sizes[3] = {0, 0, 0};
    uint32_t flag = 1;
};
void setDefaults(Params& params);
bool initialize(const Params& params);
void shutdown();
void* beginFrame();
void apply();
void deviceLostPath();
void drawLoadingDisplay();
void captureLoadingDisplay();
}  // namespace ScreenFilter

namespace EffectListManager {
bool initialize(uint32_t entries);
void shutdown();
void sweep();
void update();
}  // namespace EffectListManager

namespace SceneRenderer {
uint32_t releaseTargets();
}
