#include "havok/collision/PhysicsDataManager.h"

namespace PhysicsDataManager {
bool initialize() { return true; }
uint32_t finalize() { return 1; }
bool createScene() { return true; }
uint32_t destroyScene() { return 1; }
uint32_t flushFirstQueue(uint32_t) { return 1; }
uint32_t update() { return 1; }
}  // namespace PhysicsDataManager

namespace RayCastBatch {
void update() {}
void wait() {}
void flush() {}
}  // namespace RayCastBatch
