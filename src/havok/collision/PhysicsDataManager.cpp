#include "havok/collision/PhysicsDataManager.h"

namespace RayCastBatch {
void update() {}
void wait() {}
void flush() {}
}  // namespace RayCastBatch
