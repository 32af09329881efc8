#include "behavior/EntityHandle.h"

#include <new>

#include "behavior/BehaviorHeaps.h"
#include "behavior/Entity.h"
#include "system/mem/ResourceHeaps.h"

EntityHandleTable EntityHandleTable::global_;
EntityHandleTable::Slot EntityHandleTable::emptySlots_[EntityHandleTable::kCapacity];

bool EntityHandleTable::initialize()
{
    if (isInitialized()) return false;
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
    if (!isInitialized()) return;
    Slot* slots = slots_;
    capacity_ = 0;
    slots_ = emptySlots_;
    usedCount_ = 0;
    Hw::deallocate(slots);
    lock_.terminate();
}

uint32_t EntityHandleTable::allocate(Entity* entity)
{
    if (!isInitialized()) return 0;
    // A user-space address fits the word's 48 pointer bits.
    if ((reinterpret_cast<uintptr_t>(entity) & ~kPointerMask) != 0) return 0;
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
        if (slots_[i].word.load(std::memory_order_relaxed) == 0) break;
        ++i;
    }
    uint32_t h = ((g << 16) | i) << 8;
    while (h == 0) {
        g = (g + 1) & 0xFFu;
        h = ((g << 16) | i) << 8;
    }
    slots_[i].word.store(makeWord(entity, h), std::memory_order_release);
    ++usedCount_;
    nextIndex_ = i + 1;
    generation_ = g;
    lock_.unlockRaw();
    return h;
}

void EntityHandleTable::release(uint32_t handle)
{
    if ((handle & kCompareMask) == 0 || !isInitialized()) return;
    const uint32_t i = (handle >> 8) & 0xFFFFu;
    lock_.lockRaw();
    if (i < capacity_) {
        Slot& slot = slots_[i];
        const uint64_t word = slot.word.load(std::memory_order_relaxed);
        if ((word >> kTagShift) == (kInUse | (handle >> 20))) {
            slot.word.store(0, std::memory_order_release);
            --usedCount_;
        }
    }
    lock_.unlockRaw();
}

void EntityHandle::set(const Entity* entity) { value_ = entity ? entity->getHandle().value() : 0; }
