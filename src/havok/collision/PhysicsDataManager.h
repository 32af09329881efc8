#pragma once
// The frame's batched casts, as the scene task runs them. Thin until the
// cast manager exists.
#include <cstdint>

namespace RayCastBatch {
void update();
void wait();
void flush();
}
