#include "system/timer/Timer.h"

#include "platform/clock.h"

#include <atomic>

namespace Hw {

namespace {
std::atomic<bool> gInitialized{false};
std::atomic<uint64_t> gStart{0};
float gMsPerTick = 0.0f;
}  // namespace

bool Timer::initialize()
{
    if (gInitialized.load()) return false;
    gStart.store(platform::clockTicks());
    gMsPerTick = static_cast<float>((1.0 / static_cast<double>(platform::kClockFrequency)) * 1000.0);
    gInitialized.store(true);
    return true;
}

void Timer::terminate() { gInitialized.store(false); }

bool Timer::isInitialized() { return gInitialized.load(); }

int64_t Timer::getElapsedTicks() { return static_cast<int64_t>(platform::clockTicks() - gStart.load()); }

float Timer::getElapsedMs() { return ticksToMs(0, getElapsedTicks()); }

float Timer::getMsPerTick() { return gMsPerTick; }

uint64_t Timer::getFrequency() { return platform::kClockFrequency; }

float Timer::ticksToMs(int64_t t0, int64_t t1)
{
    // Double precision for the conversion; the tick difference itself is exact.
    double ticks = static_cast<double>(t1 - t0);
    return static_cast<float>(ticks * (1000.0 / static_cast<double>(platform::kClockFrequency)));
}

void getLocalTime(LocalTime* out)
{
    if (!out) return;
    platform::CalendarTime t = platform::localCalendarTime();
    *out = LocalTime{t.year, t.month, t.dayOfWeek, t.day, t.hour, t.minute, t.second, t.milliseconds};
}

uint32_t getMilliseconds()
{
    return static_cast<uint32_t>(platform::clockTicks() / 1'000'000ull);
}

}  // namespace Hw
