#include "platform/physics/PhysicsMonitor.h"

#include <chrono>
#include <memory>
#include <new>

namespace phys {

namespace {

struct Stream {
    // Allocated at the thread's first marker, freed with the thread.
    std::unique_ptr<MonitorMarker[]> markers;
    uint32_t count = 0;
    uint32_t dropped = 0;
};

thread_local Stream tStream;

void write(const char* label)
{
    Stream& s = tStream;
    if (!s.markers) s.markers.reset(new (std::nothrow) MonitorMarker[kMonitorCapacity]);
    if (!s.markers || s.count >= kMonitorCapacity) {
        ++s.dropped;
        return;
    }
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    s.markers[s.count++] = {label, static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count())};
}

}  // namespace

void monitorTimerBegin(const char* label) { write(label); }
void monitorTimerEnd() { write(kMonitorEnd); }

const MonitorMarker* monitorMarkers(uint32_t* count)
{
    if (count) *count = tStream.count;
    return tStream.markers.get();
}

uint32_t monitorDropped() { return tStream.dropped; }

void monitorClear()
{
    tStream.count = 0;
    tStream.dropped = 0;
}

}  // namespace phys
