#include "system/util/UniqueIdCounter.h"

#include <atomic>

namespace {
std::atomic<uint32_t> gNextId{UniqueIdCounter::kRestart};
}

uint32_t UniqueIdCounter::reserve(uint32_t n)
{
    uint32_t first = gNextId.load(std::memory_order_relaxed);
    for (;;) {
        uint32_t start = first >= kWrapAt ? kRestart : first;
        uint32_t next = start + n;
        if (next >= kWrapAt || next < start) {
            start = kRestart;
            next = start + n;
        }
        if (gNextId.compare_exchange_weak(first, next, std::memory_order_relaxed)) return start | kMarker;
    }
}

uint32_t UniqueIdCounter::peek() { return gNextId.load(std::memory_order_relaxed) | kMarker; }
