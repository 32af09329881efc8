#pragma once
// The event (cut-scene) player as the game task and the scene task drive it.
// Thin until events play.
#include <cstdint>

class cObj;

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

namespace Event {
// 3 while an event of the third kind runs (its counter is above 0), else 1.
// Thin: the counter moves with the playback once events play.
uint32_t modeQuery();
void beginThirdKind();
void endThirdKind();
// Playback takes an object over: unless the event disables it, the
// object's default mesh pattern is applied.
void takeOverObject(cObj* obj, bool patternDisabled);
// Puts modeQuery into the model layer's hook table.
void installModelHooks();
}  // namespace Event
