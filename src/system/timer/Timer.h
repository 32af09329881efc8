#pragma once
// The program's one high-resolution clock: milliseconds since start-up and
// raw ticks for exact differences, and the local calendar time.
#include <cstdint>

namespace Hw {

class Timer {
public:
    // False when already started (the first start value stays).
    static bool initialize();
    // Nothing when not started.
    static void terminate();
    static bool isInitialized();

    // Milliseconds since start-up. Coarsens as the run grows long; measure
    // durations with ticks and ticksToMs instead.
    static float getElapsedMs();
    static int64_t getElapsedTicks();
    static float getMsPerTick();
    static uint64_t getFrequency();
    // Milliseconds between two tick readings, exact however long the run.
    static float ticksToMs(int64_t t0, int64_t t1);
};

struct LocalTime {
    uint16_t year;
    uint16_t month;
    uint16_t dayOfWeek;
    uint16_t day;
    uint16_t hour;
    uint16_t minute;
    uint16_t second;
    uint16_t milliseconds;
};
void getLocalTime(LocalTime* out);

// The millisecond timer: milliseconds since the system started, wrapping at
// 2^32 (the random seed and the start-up picture choice read it).
uint32_t getMilliseconds();

}  // namespace Hw
