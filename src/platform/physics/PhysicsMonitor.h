#pragma once
// The physics kit's per-thread timer stream. A timed phase writes its label
// (a text that begins with "Tt") when it starts and the end marker "Et" when
// it ends; each marker carries the steady-clock time it was written at. A
// thread's stream keeps the markers of its current frame: it holds
// `kMonitorCapacity` markers, counts the ones written beyond that as dropped,
// and starts over when the thread clears it.
#include <cstdint>

namespace phys {

constexpr uint32_t kMonitorCapacity = 1024;

struct MonitorMarker {
    const char* label;  // a text that outlives the stream (a literal)
    uint64_t nanoseconds;
};

// The end marker's label.
inline constexpr const char* kMonitorEnd = "Et";

void monitorTimerBegin(const char* label);
void monitorTimerEnd();

// The calling thread's markers in writing order, and their number.
const MonitorMarker* monitorMarkers(uint32_t* count);
uint32_t monitorDropped();
void monitorClear();

// A phase: its label on construction, "Et" on destruction.
class MonitorTimerScope {
public:
    explicit MonitorTimerScope(const char* label) { monitorTimerBegin(label); }
    ~MonitorTimerScope() { monitorTimerEnd(); }
    MonitorTimerScope(const MonitorTimerScope&) = delete;
    MonitorTimerScope& operator=(const MonitorTimerScope&) = delete;
};

}  // namespace phys
