#include "havok/collision/PhysicsDataManager.h"

namespace PhysicsDataManager {
bool initialize() { return true; }
uint32_t finalize() { return 1; }
}  // namespace PhysicsDataManager

namespace RayCastBatch {
void update() {}
void wait() {}
void flush() {}
}  // namespace RayCastBatch
