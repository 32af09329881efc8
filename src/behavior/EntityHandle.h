#pragma once
// Entity handles: a 32-bit value naming one slot of the global handle table
// (bits 8-23) with the slot's generation when it was issued (bits 24-31).
// Bits 0-7 are 0 in an issued handle and ignored by every comparison; 0 is
// the null handle. A handle resolves to its entity while the slot's tag
// still equals it; a released or reissued slot makes it resolve to null.
//
// Resolution takes no lock: each slot is one atomic 64-bit word holding the
// entity pointer (bits 0-47), bits 20-31 of the handle it was issued as
// (bits 48-59: the generation, with index bits 20-23 always 0) and an
// in-use bit (60). The slot index is the word's place in the
// table, so a reader needs one load (acquire) to see pointer and tag
// together; a pointer and tag can never be read from two different
// issues of the slot.
#include <atomic>
#include <cstdint>

#include "system/thread/CriticalSection.h"

class Entity;

class EntityHandleTable {
public:
    static constexpr uint32_t kCapacity = 4096;
    static constexpr uint32_t kCompareMask = ~0xFFu;

    EntityHandleTable() = default;
    // The program's table is finalized by the application's clean-up; at
    // exit its heap may already be gone, so destruction frees nothing.
    ~EntityHandleTable() = default;
    EntityHandleTable(const EntityHandleTable&) = delete;
    EntityHandleTable& operator=(const EntityHandleTable&) = delete;

    // Allocates the zero-filled slots on "GLOBAL" (the program's heap when
    // that one does not exist). False when the slots already exist (nothing
    // changes) or the allocation fails.
    bool initialize();
    // Frees the slots; safe to call again.
    void finalize();
    bool isInitialized() const { return slots_ != emptySlots_; }

    // A handle for the entity; 0 when every slot is in use.
    uint32_t allocate(Entity* entity);
    // Frees the handle's slot when the handle is still valid.
    void release(uint32_t handle);
    // The entity of a valid handle; null for a stale, foreign or null one.
    Entity* lookup(uint32_t handle) const
    {
        // Slot indices of 4096 or more (bits 20-23 of the handle) name no
        // slot; before initialize the table resolves nothing.
        // The tag holds bits 20-31 of the handle, whose index bits 20-23 are
        // always 0 in a slot: a handle with any of them set matches nothing.
        // Before initialize every slot is the empty table's zero word.
        const uint64_t word = slots_[(handle >> 8) & (kCapacity - 1)].word.load(std::memory_order_acquire);
        if ((word >> kTagShift) != (kInUse | (handle >> 20))) return nullptr;
        return reinterpret_cast<Entity*>(word & kPointerMask);
    }

    uint32_t capacity() const { return capacity_; }
    uint32_t usedCount() const { return usedCount_; }
    uint32_t generation() const { return generation_; }

    // The program's table.
    static EntityHandleTable& instance() { return global_; }

private:
    static constexpr unsigned kTagShift = 48;
    static constexpr uint64_t kPointerMask = (uint64_t(1) << kTagShift) - 1;
    static constexpr uint64_t kInUse = 0x1000;  // above the handle's bits 20-31
    struct Slot {
        std::atomic<uint64_t> word{0};
    };
    static uint64_t makeWord(const Entity* entity, uint32_t handle)
    {
        return (reinterpret_cast<uintptr_t>(entity) & kPointerMask) | ((kInUse | (handle >> 20)) << kTagShift);
    }

    static EntityHandleTable global_;

    uint32_t capacity_ = 0;
    uint32_t usedCount_ = 0;
    uint32_t nextIndex_ = 0;
    uint32_t generation_ = 0;
    // Zero words that resolve nothing, in place while no table is allocated.
    static Slot emptySlots_[kCapacity];
    Slot* slots_ = emptySlots_;
    Hw::cCriticalSection lock_;
};

class EntityHandle {
public:
    EntityHandle() = default;
    explicit EntityHandle(uint32_t value) : value_(value) {}
    EntityHandle(const EntityHandle&) = default;
    EntityHandle& operator=(const EntityHandle&) = default;

    void reset() { value_ = 0; }
    // The entity's own handle; null for a null pointer.
    void set(const Entity* entity);
    bool operator==(const EntityHandle& other) const { return value_ == other.value_; }
    bool operator!=(const EntityHandle& other) const { return value_ != other.value_; }
    bool isNull() const { return value_ == 0; }
    uint32_t value() const { return value_; }

    // The entity through the program's table; null when stale or null.
    Entity* getEntity() const { return EntityHandleTable::instance().lookup(value_); }

private:
    uint32_t value_ = 0;
};
