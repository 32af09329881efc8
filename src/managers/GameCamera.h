#pragma once
// The game camera's start-up. Thin until the camera exists.
namespace GameCamera {
void initialize();
}
