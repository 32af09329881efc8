#pragma once
// The camera services the game task and the scene task call. Thin until the
// camera states exist.
#include <cstdint>

namespace CameraShake {
// An empty routine.
void update();
}

namespace CameraState {
// The game camera's current state is active.
bool isActive();
uint32_t resetScene();
uint32_t releaseScene();
}  // namespace CameraState

namespace CameraSystem {
void reset();
void resetForward();
}  // namespace CameraSystem
