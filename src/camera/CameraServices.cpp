#include "camera/CameraServices.h"

namespace {
bool gSceneStates = false;
}

namespace CameraShake {
void update() {}
}

namespace CameraState {
bool isActive() { return gSceneStates; }
uint32_t resetScene()
{
    gSceneStates = true;
    return 1;
}
uint32_t releaseScene()
{
    gSceneStates = false;
    return 1;
}
}  // namespace CameraState

namespace CameraSystem {
void reset() {}
void resetForward() { reset(); }
}  // namespace CameraSystem
