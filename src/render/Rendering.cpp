#include "render/Rendering.h"

#include "hw/device/Device.h"
#include "hw/device/OtManager.h"
#include "system/flags/GameFlags.h"
#include "system/option/GraphicOption.h"
#include "system/window/OsWindow.h"

namespace Rendering {

static bool gInitialized = false;

bool initialize(uint32_t resolutionOption, uint32_t samples)
{
    Hw::LayerDesc desc;
    GraphicOption::windowSizeForResolution(resolutionOption, desc.width, desc.height);
    desc.frameRateMode = 0;
    desc.queryCount = 1024;
    Hw::requestAntiAlias(samples);
    if (!Hw::initialize(&desc, nullptr)) return false;
    gInitialized = true;
    return true;
}

bool isInitialized() { return gInitialized; }

}  // namespace Rendering

namespace ScreenFilter {

void setDefaults(Params& params) { params = Params{}; }
bool initialize(const Params&) { return true; }
void shutdown() {}
void* beginFrame() { return nullptr; }
void apply() {}
void deviceLostPath() {}
void drawLoadingDisplay() {}
void captureLoadingDisplay() {}

}  // namespace ScreenFilter

namespace OtManager {

bool initialize(const Params& params)
{
    if (!Hw::OtManager::initialize(Hw::sceneOtManager(), params.size)) return false;
    setGameFlagA(304);
    return true;
}
void shutdown() { Hw::OtManager::terminate(Hw::sceneOtManager()); }
uint32_t endFrame() { return 1; }
uint32_t finishFrame() { return 1; }

uint32_t registerWork(Hw::cOtWork* work, uint32_t priority, uint32_t flag)
{
    Hw::OtManager* tables = Hw::sceneOtManager();
    if (!tables->registerWork(work, priority, flag)) return 0;
    if (priority == 73) tables->registerWork(work, 72, flag);
    return 1;
}

Hw::LinearBuffer* workMemory() { return Hw::sceneOtManager()->workMemory(); }

}  // namespace OtManager

namespace EffectListManager {
bool initialize(uint32_t) { return true; }
void shutdown() {}
void sweep() {}
void update() {}
}  // namespace EffectListManager

namespace SceneRenderer {
uint32_t releaseTargets()
{
    Hw::finalize();
    Rendering::gInitialized = false;
    return 1;
}
}  // namespace SceneRenderer
