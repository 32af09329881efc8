#include "animation/MotionDequant.h"

namespace MotionDequant {
void initialize() {}
void initializeForward() { initialize(); }
}  // namespace MotionDequant
