#include "ui/GameButtons.h"

namespace GameButtons {

namespace {
constexpr uint32_t kDefaults[kCount] = {
    87,          // W: up
    83,          // S: down
    65,          // A: left
    68,          // D: right
    9,           // Tab: walk
    32,          // space
    0x80000001,  // left mouse button
    0x80000002,  // right mouse button
    159,         // left shift: aim
    155,         // left control: aim action
    70,          // F
    82,          // R
    69,          // E
    67,          // C
    81,          // Q
    49,          // 1
    50,          // 2
    51,          // 3
    145,         // Escape
    0x80000004,  // middle mouse button
    88,          // X
    90,          // Z
    0x80000001,  // left mouse button
};
}  // namespace

void setDefaults(uint32_t* optionsRecord)
{
    if (!optionsRecord) return;
    for (uint32_t i = 0; i < kCount; ++i) optionsRecord[kFirstWord + i] = kDefaults[i];
}

void setDefaults(uint8_t* optionsRecord)
{
    if (!optionsRecord) return;
    for (uint32_t i = 0; i < kCount; ++i)
        for (uint32_t b = 0; b < 4; ++b)
            optionsRecord[(kFirstWord + i) * 4 + b] = static_cast<uint8_t>(kDefaults[i] >> (8 * b));
}

}  // namespace GameButtons
