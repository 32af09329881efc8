#pragma once
// The program-wide counter of unique ids (hit groups, collision kinds): a
// block of consecutive ids is taken with one compare-and-swap loop, so
// threads never share an id.
#include <cstdint>

namespace UniqueIdCounter {

// The counter wraps to 16 once it reaches 0x0FFFFFFF.
inline constexpr uint32_t kWrapAt = 0x0FFFFFFFu;
inline constexpr uint32_t kRestart = 16;
inline constexpr uint32_t kMarker = 0x80000000u;

// Reserves n consecutive ids; the first of them with bit 31 set.
uint32_t reserve(uint32_t n);
// The next id the counter hands out (tests).
uint32_t peek();

}  // namespace UniqueIdCounter
