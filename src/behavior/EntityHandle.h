#pragma once
// Entity handles: a 32-bit value naming one slot of the global handle table
// (bits 8-23) with the slot's generation when it was issued (bits 24-31).
// Bits 0-7 are 0 in an issued handle and ignored by every comparison; 0 is
// the null handle. A handle resolves to its entity while the slot's tag
// still equals it; a released or reissued slot makes it resolve to null.
//
// Resolution takes no lock: each slot holds its tag and entity pointer as
// atomics. The writer stores the pointer, then the tag (release); a reader
// loads the tag (acquire), the pointer, and the tag again, and only trusts
// the pointer when both tag reads agree with the handle.
#include <atomic>
#include <cstdint>

#include "system/thread/CriticalSection.h"

class Entity;

class EntityHandleTable {
public:
    static constexpr uint32_t kCapacity = 4096;
    static constexpr uint32_t kCompareMask = ~0xFFu;
    // Index bits that a slot of this table never has.
    static constexpr uint32_t kOutsideMask = ((0xFFFFu & ~(kCapacity - 1)) << 8);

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
    bool isInitialized() const { return slots_ != nullptr; }

    // A handle for the entity; 0 when every slot is in use.
    uint32_t allocate(Entity* entity);
    // Frees the handle's slot when the handle is still valid.
    void release(uint32_t handle);
    // The entity of a valid handle; null for a stale, foreign or null one.
    Entity* lookup(uint32_t handle) const
    {
        // Slot indices of 4096 or more (bits 20-23 of the handle) name no
        // slot; before initialize the table resolves nothing.
        if ((handle & kOutsideMask) != 0 || slots_ == nullptr) return nullptr;
        const Slot& slot = slots_[(handle >> 8) & (kCapacity - 1)];
        const uint32_t tag = slot.tag.load(std::memory_order_acquire);
        if (((tag ^ handle) & kCompareMask) != 0) return nullptr;
        Entity* entity = slot.entity.load(std::memory_order_acquire);
        if (slot.tag.load(std::memory_order_relaxed) != tag) return nullptr;
        return entity;
    }

    uint32_t capacity() const { return capacity_; }
    uint32_t usedCount() const { return usedCount_; }
    uint32_t generation() const { return generation_; }

    // The program's table.
    static EntityHandleTable& instance() { return global_; }

private:
    struct Slot {
        std::atomic<uint32_t> tag{0};
        std::atomic<Entity*> entity{nullptr};
    };

    static EntityHandleTable global_;

    uint32_t capacity_ = 0;
    uint32_t usedCount_ = 0;
    uint32_t nextIndex_ = 0;
    uint32_t generation_ = 0;
    Slot* slots_ = nullptr;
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
