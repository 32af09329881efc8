#pragma once
// The game camera's start-up and per-frame update. Thin until the camera exists.
#include <cstdint>

namespace GameCamera {
void initialize();
// The game camera's per-frame update; counts its calls.
void update();
uint64_t updates();
}  // namespace GameCamera
