#pragma once
// Rendering set-up, screen filters, the ordering-table manager's frame
// bookkeeping, the effect-list manager and the scene renderer's targets.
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

namespace Hw {
class cOtWork;
class LinearBuffer;
}  // namespace Hw

namespace OtManager {
struct Params {
    uint32_t a, size, b, c;
};
// Sets the ordering-table manager up (each table set gets `size` bytes of
// work memory); on success sets game flag A304.
bool initialize(const Params& params);
void shutdown();
uint32_t endFrame();
uint32_t finishFrame();
// Registers the work in the scene's ordering table at the priority (a work
// at priority 73 is registered at 72 as well); false when it cannot be
// registered.
uint32_t registerWork(Hw::cOtWork* work, uint32_t priority, uint32_t flag);
// The frame's ordering-table work memory; null while the tables are not set up.
Hw::LinearBuffer* workMemory();
}  // namespace OtManager

namespace EffectListManager {
bool initialize(uint32_t entries);
void shutdown();
void sweep();
void update();
}  // namespace EffectListManager

namespace SceneRenderer {
uint32_t releaseTargets();
}
