#include "havok/collision/HkSystemGroupManager.h"

#include <cstdio>
#include <new>

#include "system/mem/ResourceHeaps.h"

namespace {
HkSystemGroupManager* gInstance = nullptr;
}

bool HkSystemGroupManager::create()
{
    if (gInstance) return true;
    auto* manager = new (&g_HavokHeap) HkSystemGroupManagerImplement;
    if (!manager) return false;
    if (!manager->fill()) {
        delete manager;
        return false;
    }
    gInstance = manager;
    return true;
}

void HkSystemGroupManager::destroy()
{
    delete gInstance;
    gInstance = nullptr;
}

HkSystemGroupManager* HkSystemGroupManager::getInstance() { return gInstance; }

HkSystemGroupManagerImplement::~HkSystemGroupManagerImplement()
{
    lock_.terminate();
    Hw::deallocate(cells_);
    Hw::deallocate(free_);
}

bool HkSystemGroupManagerImplement::fill()
{
    cells_ = static_cast<uint32_t*>(g_HavokHeap.allocate(sizeof(uint32_t) * kGroupCount, 32));
    free_ = static_cast<uint32_t**>(g_HavokHeap.allocate(sizeof(uint32_t*) * kGroupCount, 32));
    if (!cells_ || !free_) return false;
    lock_.initialize();
    for (uint32_t i = 0; i < kGroupCount; ++i) cells_[i] = i + kFirstGroup;
    // Pushed from the last to the first, so the first pop gives group 2.
    freeCount_ = 0;
    for (uint32_t i = kGroupCount; i-- > 0;) free_[freeCount_++] = &cells_[i];
    return true;
}

uint32_t* HkSystemGroupManagerImplement::allocate(uint32_t objectId)
{
    if ((objectId & 0xf0000) == 0x90000) return &shared_;
    Hw::ScopedLock<Hw::cCriticalSection> guard(lock_);
    if (freeCount_ == 0) {
        std::fprintf(stderr, "HkSystemGroupManager: all %u system groups are in use (object id %#x)\n", kGroupCount,
                     objectId);
        return nullptr;
    }
    return free_[--freeCount_];
}

void HkSystemGroupManagerImplement::release(uint32_t* cell)
{
    if (!cell || cell == &shared_) return;
    // Only cells of this pool go back, and never beyond its size.
    if (cell < cells_ || cell >= cells_ + kGroupCount) return;
    Hw::ScopedLock<Hw::cCriticalSection> guard(lock_);
    if (freeCount_ < kGroupCount) free_[freeCount_++] = cell;
}

uint32_t HkSystemGroupManagerImplement::getUsedCount() const
{
    Hw::ScopedLock<Hw::cCriticalSection> guard(lock_);
    return kGroupCount - freeCount_;
}

float HkSystemGroupManagerImplement::getUsagePercent() const
{
    return static_cast<float>(getUsedCount()) * (1.0f / kGroupCount) * 100.0f;
}
