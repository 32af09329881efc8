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

// The wind-action work's lock and count word.
namespace WindActionWork {
// Creates the lock (once) and clears the count.
void initialize();
// Deletes the lock.
void release();
bool isInitialized();
uint32_t count();
}  // namespace WindActionWork
