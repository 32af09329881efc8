#include "behavior/EntityHandle.h"

#include <new>

#include "behavior/BehaviorHeaps.h"
#include "behavior/Entity.h"
#include "system/mem/ResourceHeaps.h"

EntityHandleTable EntityHandleTable::global_;

bool EntityHandleTable::initialize()
{
    if (slots_ != nullptr) return false;
    void* block = allocateFrom(g_GlobalHeap, sizeof(Slot) * kCapacity);
    if (block == nullptr) return false;
    Slot* slots = static_cast<Slot*>(block);
    for (uint32_t i = 0; i < kCapacity; ++i) new (&slots[i]) Slot();
    usedCount_ = 0;
    nextIndex_ = 0;
    generation_ = 0;
    lock_.initialize();
    slots_ = slots;
    capacity_ = kCapacity;
    return true;
}

void EntityHandleTable::finalize()
{
    if (slots_ == nullptr) return;
    Slot* slots = slots_;
    capacity_ = 0;
    slots_ = nullptr;
    usedCount_ = 0;
    Hw::deallocate(slots);
    lock_.terminate();
}

uint32_t EntityHandleTable::allocate(Entity* entity)
{
    if (slots_ == nullptr) return 0;
    lock_.lockRaw();
    if (usedCount_ >= capacity_) {
        lock_.unlockRaw();
        return 0;
    }
    uint32_t i = nextIndex_;
    uint32_t g = generation_;
    for (uint32_t tries = 0; tries < capacity_; ++tries) {
        if (i >= capacity_) {
            i = 0;
            g = (g + 1) & 0xFFu;
        }
        if (slots_[i].tag.load(std::memory_order_relaxed) == 0) break;
        ++i;
    }
    uint32_t h = ((g << 16) | i) << 8;
    while (h == 0) {
        g = (g + 1) & 0xFFu;
        h = ((g << 16) | i) << 8;
    }
    slots_[i].entity.store(entity, std::memory_order_release);
    slots_[i].tag.store(h, std::memory_order_release);
    ++usedCount_;
    nextIndex_ = i + 1;
    generation_ = g;
    lock_.unlockRaw();
    return h;
}

void EntityHandleTable::release(uint32_t handle)
{
    if ((handle & kCompareMask) == 0 || slots_ == nullptr) return;
    const uint32_t i = (handle >> 8) & 0xFFFFu;
    lock_.lockRaw();
    if (i < capacity_) {
        Slot& slot = slots_[i];
        const uint32_t tag = slot.tag.load(std::memory_order_relaxed);
        if (tag != 0 && ((tag ^ handle) & kCompareMask) == 0) {
            slot.tag.store(0, std::memory_order_release);
            slot.entity.store(nullptr, std::memory_order_release);
            --usedCount_;
        }
    }
    lock_.unlockRaw();
}

void EntityHandle::set(const Entity* entity) { value_ = entity ? entity->getHandle().value() : 0; }
