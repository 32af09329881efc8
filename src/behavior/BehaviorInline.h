#pragma once
// Small operations the game code shares: the pause flags of the update
// passes, per-actor parts flag sets and float minimum, maximum and clamp.
#include <cstdint>

#include "system/flags/GameFlags.h"

// Pause flag n is game flag A 128 + n.
inline bool testPauseFlag(uint32_t n) { return testGameFlagA(128 + n); }

// Three sets of 64 flags: the first value set, the second value set and the
// enabled mask; flag n is bit 0x80000000 >> (n % 32) of word n / 32.
struct PartsFlags {
    uint32_t first[2] = {};
    uint32_t second[2] = {};
    uint32_t enabled[2] = {};

    static constexpr uint32_t word(uint32_t n) { return (n >> 5) & 1; }
    static constexpr uint32_t mask(uint32_t n) { return 0x80000000u >> (n & 31); }
    // Enabled and clear in the first set.
    bool testEnabledAndClear(uint32_t n) const
    {
        return (enabled[word(n)] & mask(n)) != 0 && (first[word(n)] & mask(n)) == 0;
    }
    // Enabled and set in the second set.
    bool testEnabledAndSet(uint32_t n) const
    {
        return (enabled[word(n)] & mask(n)) != 0 && (second[word(n)] & mask(n)) != 0;
    }
};

// b when a <= b, else a (a NaN a stays).
inline float maxFloat(float a, float b) { return a <= b ? b : a; }
// a when a <= b, else b.
inline float minFloat(float a, float b) { return a <= b ? a : b; }
// maxFloat(x, low), then high unless high >= it: a NaN gives high, and
// high below low gives high.
inline float clampFloat(float x, float low, float high)
{
    const float m = maxFloat(x, low);
    return high >= m ? m : high;
}
