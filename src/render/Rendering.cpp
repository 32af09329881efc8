#include "render/Rendering.h"

#include "hw/device/Device.h"
#include "system/option/GraphicOption.h"
#include "system/window/OsWindow.h"

namespace Rendering {

static bool gInitialized = false;

bool initialize(uint32_t resolutionOption, uint32_t samples)
{
    uint32_t width = 0, height = 0;
    GraphicOption::windowSizeForResolution(resolutionOption, width, height);
    if (!Hw::Device::create(HW::OsWindow::platformWindow(), width, height, samples)) return false;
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
    Hw::Device::destroy();
    Rendering::gInitialized = false;
    return 1;
}
}  // namespace SceneRenderer
