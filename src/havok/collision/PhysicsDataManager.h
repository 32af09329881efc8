#pragma once
// The physics data manager and the frame's batched casts, as the application
// starts, steps and stops them. Thin until the physics layer exists.
#include <cstdint>

namespace PhysicsDataManager {
bool initialize();
uint32_t finalize();
bool createScene();
uint32_t destroyScene();
// Finishes the pending work of one of its two queues (1 the first).
uint32_t flushFirstQueue(uint32_t queue);
uint32_t update();
}

namespace RayCastBatch {
void update();
void wait();
void flush();
}
