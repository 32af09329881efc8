#include "model/ModelScene.h"

namespace {
float gSharedScale = 0.0f;
bool gSceneActive = false;
}  // namespace

namespace ModelParts {
void resetScene() {}
void endScene() {}
void setSharedSceneScale(float value) { gSharedScale = value; }
float sharedSceneScale() { return gSharedScale; }
}  // namespace ModelParts

namespace ModelSystem {
bool createScene()
{
    gSceneActive = true;
    return true;
}
void destroyScene() { gSceneActive = false; }
uint32_t update() { return 1; }
bool isSceneActive() { return gSceneActive; }
}  // namespace ModelSystem
