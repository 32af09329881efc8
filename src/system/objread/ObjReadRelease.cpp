#include "system/objread/ObjReadRelease.h"

#include <atomic>

namespace Hw::ObjReadRelease {

namespace {
std::atomic<Release> gEntries[kSlotCount];
}

void install(Slot slot, Release release)
{
    if (slot < kSlotCount) gEntries[slot].store(release, std::memory_order_release);
}

void releaseRange(const void* address, uint32_t size)
{
    for (auto& entry : gEntries)
        if (Release r = entry.load(std::memory_order_acquire)) r(address, size);
}

}  // namespace Hw::ObjReadRelease
