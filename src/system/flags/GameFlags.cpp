#include "system/flags/GameFlags.h"

std::atomic<uint32_t> g_GameFlagA[kGameFlagAWords];
std::atomic<uint32_t> g_GameFlagB[kGameFlagBWords];

void clearAllGameFlagsA()
{
    for (auto& w : g_GameFlagA) w.store(0, std::memory_order_release);
}
