#include "managers/GameCamera.h"

#include "camera/CameraGame.h"

namespace GameCamera {
// The game camera's own projection (the first of its five) becomes current.
void initialize()
{
    cCameraGame::instance()->selectCamera(0);
}
}  // namespace GameCamera
