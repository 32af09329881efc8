#include "render/Rendering.h"

#include <cstdio>

#include "hw/device/Device.h"
#include "model/ModelData.h"
#include "system/mem/ResourceHeaps.h"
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
    // The model-data cache follows the shader files (512 models at once).
    if (!cModelDataManager::initialize(512, g_GlobalHeap.isCreated() ? &g_GlobalHeap : nullptr))
        std::fprintf(stderr, "qtx: model data cache not set up: no model-data heap\n");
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

namespace EffectListManager {
bool initialize(uint32_t) { return true; }
void shutdown() {}
void sweep() {}
void update() {}
}  // namespace EffectListManager

namespace SceneRenderer {
uint32_t releaseTargets()
{
    cModelDataManager::finalize();
    Hw::finalize();
    Rendering::gInitialized = false;
    return 1;
}
}  // namespace SceneRenderer
