#include "system/service/PlatformService.h"

#include <atomic>

namespace PlatformService {

namespace {
std::atomic<int32_t> gPadOverride{-1};
}

void setPrimaryPad(int32_t pad) { gPadOverride.store(pad, std::memory_order_relaxed); }
void clearPrimaryPad() { gPadOverride.store(-1, std::memory_order_relaxed); }

int32_t mapPad(int32_t pad)
{
    int32_t o = gPadOverride.load(std::memory_order_relaxed);
    if (o == -1) return pad;
    if (pad == 0) return o;
    if (pad == o) return 0;
    return pad;
}

}  // namespace PlatformService
