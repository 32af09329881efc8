#pragma once
// The model system's per-scene services that the scene task calls. Thin
// until the model system exists.
#include <cstdint>

namespace ModelParts {
void resetScene();
void endScene();
// The shared scene value that the model parts read (the scene start sets 1.0).
void setSharedSceneScale(float value);
float sharedSceneScale();
}  // namespace ModelParts

namespace ModelSystem {
bool createScene();
void destroyScene();
uint32_t update();
bool isSceneActive();
}  // namespace ModelSystem
