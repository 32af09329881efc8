#pragma once
// The event (cut-scene) player as the game task and the scene task drive it.
// Thin until events play.
#include <cstdint>

namespace EventPlayer {
uint32_t initializeGame();
void finalizeGame();
int32_t flagReadyUnits();
int32_t flagReadyUnitsForward();
// The per-frame step and its event-data update.
void frame();
void update();
void updateEvent();
uint32_t isIdle();
void stop();
// The running event's time scale (the event pause runs the behaviour passes
// only while it is above 0).
float timeScale();
}  // namespace EventPlayer

namespace EventReadUnits {
uint32_t create();
void destroy();
}  // namespace EventReadUnits

namespace EventSystem {
void update();
}
