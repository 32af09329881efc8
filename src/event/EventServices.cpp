#include "event/EventServices.h"

namespace EventPlayer {
uint32_t initializeGame() { return 1; }
void finalizeGame() {}
int32_t flagReadyUnits() { return 0; }
int32_t flagReadyUnitsForward() { return flagReadyUnits(); }
void frame() {}
void update() {}
void updateEvent() {}
uint32_t isIdle() { return 1; }
void stop() {}
float timeScale() { return 1.0f; }
}  // namespace EventPlayer

namespace EventReadUnits {
uint32_t create() { return 1; }
void destroy() {}
}  // namespace EventReadUnits

namespace EventSystem {
void update() {}
}
