#pragma once
// What the player's mode makes of the keyboard's game buttons. Thin until the
// player character exists: one fixed mode.
#include <cstdint>

namespace PlayerMode {
// Pad bits for game button n (5-22) of the player's mode; 0 outside 5-22.
// A null player means the default mode.
uint32_t getButtonCode(const void* player, uint32_t n);
}  // namespace PlayerMode
