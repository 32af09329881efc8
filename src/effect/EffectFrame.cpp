#include "effect/EffectFrame.h"

namespace EffectSystem {
int32_t endFrame() { return 1; }
void* captureView() { return nullptr; }
void drawHook() {}
}  // namespace EffectSystem

namespace EffectSplines {
void prepareDraw() {}
void submitDraw() {}
}  // namespace EffectSplines

namespace EffectControllerList {
void clearDrawCount() {}
void prepareDraw() {}
}  // namespace EffectControllerList
