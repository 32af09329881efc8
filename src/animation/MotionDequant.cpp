#include "animation/MotionDequant.h"

#include <cmath>

namespace MotionDequant {

float gTable[128];

namespace {

// Built while the program loads, so decoding works before the start-up
// step runs too (tools, tests).
[[maybe_unused]] const bool gBuilt = (initialize(), true);

}  // namespace

void initialize()
{
    for (int e = 0; e < 64; ++e) {
        const float p = std::ldexp(1.0f, e - 47);
        gTable[e] = p;
        gTable[64 + e] = -p;
    }
}

void initializeForward() { initialize(); }

}  // namespace MotionDequant
