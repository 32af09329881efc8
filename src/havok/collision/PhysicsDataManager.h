#pragma once
// The physics data manager and the frame's batched casts, as the application
// starts, steps and stops them. Thin until the physics layer exists.
#include <cstdint>

namespace PhysicsDataManager {
bool initialize();
uint32_t finalize();
}

namespace RayCastBatch {
void update();
void wait();
void flush();
}
