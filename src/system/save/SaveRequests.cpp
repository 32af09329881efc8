#include "system/save/SaveRequests.h"

#include <atomic>

namespace {
std::atomic<uint32_t> gLastKind{0};
std::atomic<uint32_t> gCount{0};
}  // namespace

namespace SaveData {
void storeModeAndCheckPlayer(uint32_t kind)
{
    gLastKind.store(kind);
    gCount.fetch_add(1);
}
uint32_t lastStoreRequestKind() { return gLastKind.load(); }
uint32_t storeRequestCount() { return gCount.load(); }
}  // namespace SaveData
