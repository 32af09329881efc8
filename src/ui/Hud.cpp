#include "ui/Hud.h"

namespace {
bool gFactoriesRegistered = false;
}

namespace HudPackages {
void frame() {}
}
namespace HudTutorialTextures {
void create() {}
void destroy() {}
}  // namespace HudTutorialTextures
namespace HudWork {
void create(uint32_t) {}
uint32_t frame() { return 1; }
void update() {}
}  // namespace HudWork
namespace NowLoadingDisplay {
void release() {}
uint32_t update() { return 1; }
}  // namespace NowLoadingDisplay
namespace SavingDisplay {
void markParts() {}
void release() {}
uint32_t update() { return 1; }
bool isBusy() { return false; }
}  // namespace SavingDisplay
namespace UIWorkFactory {
void registerFactories() { gFactoriesRegistered = true; }
bool registered() { return gFactoriesRegistered; }
}  // namespace UIWorkFactory
