#pragma once
// The monotonic high-resolution clock and the local calendar time.
#include <cstdint>

namespace platform {

// Ticks of the monotonic clock; one tick is one nanosecond.
uint64_t clockTicks();
inline constexpr uint64_t kClockFrequency = 1'000'000'000ull;

// How often the calling thread was taken off its processor while it could
// have gone on running (the scheduler gave its processor to another thread).
uint64_t threadPreemptions();

// Sleeps until the monotonic clock reaches `ticks` (returns at once when past).
void sleepUntilTicks(uint64_t ticks);
void sleepMs(uint32_t ms);

struct CalendarTime {
    uint16_t year, month, dayOfWeek, day, hour, minute, second, milliseconds;
};
CalendarTime localCalendarTime();

}  // namespace platform
