#pragma once
// The effect system's frame services that the end of the frame and the draw
// submission call. Thin until the effect system exists.
#include <cstdint>

namespace EffectSystem {
int32_t endFrame();
// Copies the frame's camera values for the effects.
void* captureView();
void drawHook();
}  // namespace EffectSystem

namespace EffectSplines {
void prepareDraw();
void submitDraw();
}  // namespace EffectSplines

namespace EffectControllerList {
void clearDrawCount();
void prepareDraw();
}  // namespace EffectControllerList
