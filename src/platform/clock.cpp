#include "platform/clock.h"

#include <cerrno>
#include <ctime>
#include <sys/resource.h>

namespace platform {

uint64_t clockTicks()
{
    timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * kClockFrequency + static_cast<uint64_t>(ts.tv_nsec);
}

uint64_t threadPreemptions()
{
    rusage usage{};
    if (::getrusage(RUSAGE_THREAD, &usage) != 0) return 0;
    return static_cast<uint64_t>(usage.ru_nivcsw);
}

void sleepUntilTicks(uint64_t ticks)
{
    timespec ts;
    ts.tv_sec = static_cast<time_t>(ticks / kClockFrequency);
    ts.tv_nsec = static_cast<long>(ticks % kClockFrequency);
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

void sleepMs(uint32_t ms)
{
    sleepUntilTicks(clockTicks() + static_cast<uint64_t>(ms) * 1'000'000ull);
}

CalendarTime localCalendarTime()
{
    timespec ts;
    ::clock_gettime(CLOCK_REALTIME, &ts);
    time_t secs = ts.tv_sec;
    tm local{};
    ::localtime_r(&secs, &local);
    CalendarTime t;
    t.year = static_cast<uint16_t>(local.tm_year + 1900);
    t.month = static_cast<uint16_t>(local.tm_mon + 1);
    t.dayOfWeek = static_cast<uint16_t>(local.tm_wday);
    t.day = static_cast<uint16_t>(local.tm_mday);
    t.hour = static_cast<uint16_t>(local.tm_hour);
    t.minute = static_cast<uint16_t>(local.tm_min);
    t.second = static_cast<uint16_t>(local.tm_sec);
    t.milliseconds = static_cast<uint16_t>(ts.tv_nsec / 1'000'000);
    return t;
}

}  // namespace platform
