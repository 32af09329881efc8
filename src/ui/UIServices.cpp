#include "ui/UIServices.h"

#include "hw/device/Device.h"
#include "ui/UISystem.h"
#include "system/util/HeapSingleton.h"

namespace {
HeapBlock gHitManager;
uint32_t gLoadingScreenKind = 2;
}  // namespace

namespace UIBoot {
bool prepare() { return true; }
bool isReady() { return true; }
}  // namespace UIBoot

namespace UIFontShaders {
uint32_t create()
{
    const bool fonts = g_MsgSystem.setup();
    const bool ui = g_UISystem.setup();
    return fonts && ui ? 1 : 0;
}
}  // namespace UIFontShaders
namespace UIShaders {
void release()
{
    g_UISystem.cleanup();
    g_MsgSystem.cleanup();
}
}  // namespace UIShaders

namespace UIMessages {
uint32_t createHeaps() { return 1; }
int32_t load() { return 1; }
void release() {}
void releaseData() {}
}  // namespace UIMessages

namespace UITexList {
bool load() { return true; }
int32_t release() { return 1; }
}  // namespace UITexList

namespace UICollision {
bool cUIHitManager::create(Hw::cHeap* heap) { return gHitManager.create(heap, 512); }
void cUIHitManager::destroy() { gHitManager.release(); }
bool cUIHitManager::exists() { return gHitManager.exists(); }
}  // namespace UICollision

namespace UILoadingScreen {
void setKind(uint32_t kind) { gLoadingScreenKind = kind; }
uint32_t kind() { return gLoadingScreenKind; }
}  // namespace UILoadingScreen

namespace UIPauseMenu {
bool isRequestReady() { return false; }
}

namespace UIControls {
void update() {}
void frame() {}
void menuPauseUpdate() {}
void eventPauseUpdate() {}
}  // namespace UIControls

namespace StageConnect {
int32_t update() { return 1; }
}

namespace UIScale {
double x() { return Hw::getRenderTargetWidth() * (1.0 / 1280.0); }
double y() { return Hw::getRenderTargetHeight() * (1.0 / 720.0); }
}  // namespace UIScale

namespace MenuProgress {
void onPhaseLoad(uint32_t) {}
}
