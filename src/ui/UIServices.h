#pragma once
// The UI framework's services that the boot, the game start and the scene
// task call. Thin until the UI exists.
#include <cstdint>

namespace Hw {
class cHeap;
}

namespace UIBoot {
bool prepare();
bool isReady();
}  // namespace UIBoot

// The message system's font shaders and the UI system's shaders, made in
// their set-ups (0 when one of them fails) and released together.
namespace UIFontShaders {
uint32_t create();
}
namespace UIShaders {
void release();
}

namespace UIMessages {
// The message system's two fixed heaps.
uint32_t createHeaps();
int32_t load();
void release();
void releaseData();
}  // namespace UIMessages

namespace UITexList {
bool load();
int32_t release();
}  // namespace UITexList

namespace UICollision {
class cUIHitManager {
public:
    static bool create(Hw::cHeap* heap);
    static void destroy();
    static bool exists();
};
}  // namespace UICollision

namespace UILoadingScreen {
// Kind 2, 3 or 4.
void setKind(uint32_t kind);
uint32_t kind();
}  // namespace UILoadingScreen

namespace UIPauseMenu {
// The menu asks to return to the title or to retry.
bool isRequestReady();
}

namespace UIControls {
void update();
void frame();
void menuPauseUpdate();
void eventPauseUpdate();
}  // namespace UIControls

namespace StageConnect {
int32_t update();
}

// The render target's size relative to 1280x720.
namespace UIScale {
double x();
double y();
}  // namespace UIScale

namespace MenuProgress {
// An empty routine.
void onPhaseLoad(uint32_t phaseId);
}
