#pragma once
// The HUD services that the boot, the game task and the scene task call.
// Thin until the HUD exists.
#include <cstdint>

namespace HudPackages {
void frame();
}
namespace HudTutorialTextures {
void create();
void destroy();
}  // namespace HudTutorialTextures
namespace HudWork {
// The HUD work of the phase start for the player kind.
void create(uint32_t playerKind);
uint32_t frame();
void update();
}  // namespace HudWork
namespace NowLoadingDisplay {
void release();
uint32_t update();
}  // namespace NowLoadingDisplay
namespace SavingDisplay {
void markParts();
void release();
uint32_t update();
// The display's busy word (the scene's loading waits until it is clear).
bool isBusy();
}  // namespace SavingDisplay
namespace UIWorkFactory {
// Registers the UI work factories at the logo sequence ("register" itself
// is a keyword).
void registerFactories();
bool registered();
}  // namespace UIWorkFactory
