#pragma once
// The event-cut camera work, as far as the camera update needs it: a state
// word (0 idle) and the per-frame step that drives the game camera while it
// is not idle. Thin until event playback exists.
#include <atomic>
#include <cstdint>

namespace SoftEventPlayer {
uint32_t state();
void setState(uint32_t value);
// The per-frame step; counts its calls.
void update();
uint64_t updates();
}  // namespace SoftEventPlayer
