#include "system/save/SaveStatus.h"

#include <atomic>

#include "system/save/SaveBlock.h"
#include "system/save/SaveData.h"

namespace SaveData {

namespace {
std::atomic<bool> gReturnRequested{false};
}  // namespace

bool isBusyForward()
{
    const uint32_t op = operation();
    return op == kSave || op == kDelete;
}

bool isReady()
{
    const uint32_t op = operation();
    return op != kEnumerate && op != kLoad && manager().state() != ManagerState::LoadFinished;
}

void requestReturnToTitle() { gReturnRequested.store(true, std::memory_order_relaxed); }
bool returnFlag() { return gReturnRequested.load(std::memory_order_relaxed); }
void retryHook() { gReturnRequested.store(false, std::memory_order_relaxed); }

void resetRetryState()
{
    manager().setAskToSave(false);
    gReturnRequested.store(false, std::memory_order_relaxed);
}

}  // namespace SaveData

namespace SaveBlock {

bool progressMarker(uint8_t* a, uint8_t* b)
{
    const uint8_t* live = liveBlock();
    if (!live[kEpisodeFlag]) return false;
    if (a) *a = live[kEpisodeBytes];
    if (b) *b = live[kEpisodeBytes + 1];
    return true;
}

}  // namespace SaveBlock
