#pragma once
// Deferred removal of physics objects. Game code never takes an object out
// of the world while the world may be busy: it describes the removal in a
// small job and hands it to the manager, which runs it at once (immediate
// mode, under the physics lock) or keeps a copy until the frame's flush.
//
// Jobs are built by the caller as local objects; the manager never keeps the
// caller's object. A job equal to a queued one (same kind, world and object)
// is accepted and dropped, so every object is removed once.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/physics/PhysicsKit.h"
#include "system/thread/CriticalSection.h"

namespace Hw {
class cHeap;
}

class HkRemoveEntity;
class HkRemovePhantom;
class HkRemovePhysicsSystem;
class HkRemoveEntityBatch;
class HkRemoveRagdoll;

class HkRemoveContainer {
public:
    explicit HkRemoveContainer(phys::World* world) : world(world) {}
    virtual ~HkRemoveContainer() = default;
    // True when the other job removes the same object from the same world.
    virtual bool isSame(const HkRemoveContainer& other) const = 0;
    // A hash of what `isSame` compares: jobs that are the same hash alike.
    virtual std::size_t identity() const = 0;
    // The removal; runs under the physics lock and clears the object field.
    virtual void execute() = 0;
    virtual const HkRemoveEntity* asEntity() const { return nullptr; }
    virtual HkRemoveEntity* asEntity() { return nullptr; }
    virtual const HkRemovePhantom* asPhantom() const { return nullptr; }
    virtual HkRemovePhantom* asPhantom() { return nullptr; }
    virtual const HkRemovePhysicsSystem* asPhysicsSystem() const { return nullptr; }
    virtual HkRemovePhysicsSystem* asPhysicsSystem() { return nullptr; }
    virtual const HkRemoveEntityBatch* asEntityBatch() const { return nullptr; }
    virtual HkRemoveEntityBatch* asEntityBatch() { return nullptr; }
    virtual const HkRemoveRagdoll* asRagdoll() const { return nullptr; }
    virtual HkRemoveRagdoll* asRagdoll() { return nullptr; }
    // A copy of the same kind built in `place` (room for any kind); null
    // when what the copy owns cannot be allocated.
    virtual HkRemoveContainer* cloneInto(void* place) const = 0;

    phys::World* world;
};

// One body. A body of a background, background-attached or map object goes
// back to dynamic when it was keyframed from dynamic, and is woken; a map
// object's body wakes the whole world. In a world, the world drops its
// reference; otherwise the job drops the body's own reference.
class HkRemoveEntity : public HkRemoveContainer {
public:
    HkRemoveEntity(phys::World* world, phys::RigidBody* object) : HkRemoveContainer(world), object(object) {}
    bool isSame(const HkRemoveContainer& other) const override;
    std::size_t identity() const override;
    void execute() override;
    const HkRemoveEntity* asEntity() const override { return this; }
    HkRemoveEntity* asEntity() override { return this; }
    HkRemoveContainer* cloneInto(void* place) const override;
    phys::RigidBody* object;
};

// One phantom: out of its world, or its own reference dropped.
class HkRemovePhantom : public HkRemoveContainer {
public:
    HkRemovePhantom(phys::World* world, phys::Phantom* object) : HkRemoveContainer(world), object(object) {}
    bool isSame(const HkRemoveContainer& other) const override;
    std::size_t identity() const override;
    void execute() override;
    const HkRemovePhantom* asPhantom() const override { return this; }
    HkRemovePhantom* asPhantom() override { return this; }
    HkRemoveContainer* cloneInto(void* place) const override;
    phys::Phantom* object;
};

// A physics system: out of its world, keyframed bodies with a saved motion
// back to dynamic, every body woken; when a body's owner has a map object
// as its second id, the whole world wakes. Then the system lets its members
// go and the job drops the system's reference.
class HkRemovePhysicsSystem : public HkRemoveContainer {
public:
    HkRemovePhysicsSystem(phys::World* world, phys::PhysicsSystem* object) : HkRemoveContainer(world), object(object) {}
    bool isSame(const HkRemoveContainer& other) const override;
    std::size_t identity() const override;
    void execute() override;
    const HkRemovePhysicsSystem* asPhysicsSystem() const override { return this; }
    HkRemovePhysicsSystem* asPhysicsSystem() override { return this; }
    HkRemoveContainer* cloneInto(void* place) const override;
    phys::PhysicsSystem* object;
};

// Several bodies out of the world at once. A queued copy holds its own copy
// of the list, so the caller's array may go away at once.
class HkRemoveEntityBatch : public HkRemoveContainer {
public:
    HkRemoveEntityBatch(phys::World* world, phys::RigidBody* const* object, uint32_t count)
        : HkRemoveContainer(world), object(object), count(count)
    {
    }
    ~HkRemoveEntityBatch() override;
    bool isSame(const HkRemoveContainer& other) const override;
    std::size_t identity() const override;
    void execute() override;
    const HkRemoveEntityBatch* asEntityBatch() const override { return this; }
    HkRemoveEntityBatch* asEntityBatch() override { return this; }
    HkRemoveContainer* cloneInto(void* place) const override;
    phys::RigidBody* const* object;
    uint32_t count;

private:
    phys::RigidBody** owned_ = nullptr;
};

// A ragdoll: its own teardown belongs to its owner; the job only forgets it.
class HkRemoveRagdoll : public HkRemoveContainer {
public:
    HkRemoveRagdoll(phys::World* world, void* object) : HkRemoveContainer(world), object(object) {}
    bool isSame(const HkRemoveContainer& other) const override;
    std::size_t identity() const override;
    void execute() override { object = nullptr; }
    const HkRemoveRagdoll* asRagdoll() const override { return this; }
    HkRemoveRagdoll* asRagdoll() override { return this; }
    HkRemoveContainer* cloneInto(void* place) const override;
    void* object;
};

class HkRemoveManager {
public:
    static constexpr uint32_t kCapacity = 2048;

    // The singleton on "HAVOK"; false when it cannot be allocated.
    static bool create();
    static void destroy();
    static HkRemoveManager* getInstance();

    virtual ~HkRemoveManager() = default;
    // The queue's storage, from the heap; a failed allocation leaves no
    // queue (every queued add then runs the job at once when it can).
    virtual void initialize(Hw::cHeap* heap) = 0;
    virtual void finalize() = 0;
    // Each runs the job (immediate mode), queues a copy, or finds it queued:
    // true then. False when the job could be neither run nor queued.
    virtual bool addRagdoll(HkRemoveRagdoll& job) = 0;
    virtual bool addEntityBatch(HkRemoveEntityBatch& job) = 0;
    virtual bool addPhysicsSystem(HkRemovePhysicsSystem& job) = 0;
    virtual bool addPhantom(HkRemovePhantom& job) = 0;
    virtual bool addEntity(HkRemoveEntity& job) = 0;
    // The flush: runs and deletes every queued job, oldest first, under the
    // physics lock.
    virtual void execute() = 0;
    // Nests: on counts up, off counts down.
    virtual void setImmediate(bool on) = 0;
    virtual bool isImmediate() const = 0;
    virtual uint32_t getQueuedCount() const = 0;
};

class HkRemoveManagerImplement : public HkRemoveManager {
public:
    HkRemoveManagerImplement();
    ~HkRemoveManagerImplement() override;
    void initialize(Hw::cHeap* heap) override;
    void finalize() override;
    bool addRagdoll(HkRemoveRagdoll& job) override { return add(job); }
    bool addEntityBatch(HkRemoveEntityBatch& job) override { return add(job); }
    bool addPhysicsSystem(HkRemovePhysicsSystem& job) override { return add(job); }
    bool addPhantom(HkRemovePhantom& job) override { return add(job); }
    bool addEntity(HkRemoveEntity& job) override { return add(job); }
    void execute() override;
    void setImmediate(bool on) override;
    bool isImmediate() const override { return immediate_.load(std::memory_order_acquire) > 0; }
    uint32_t getQueuedCount() const override;

private:
    // Queued jobs live in slots of the queue's own storage.
    static constexpr std::size_t kSlotSize =
        std::max({sizeof(HkRemoveEntity), sizeof(HkRemovePhantom), sizeof(HkRemovePhysicsSystem),
                  sizeof(HkRemoveEntityBatch), sizeof(HkRemoveRagdoll)});
    struct alignas(alignof(std::max_align_t)) Slot {
        unsigned char bytes[kSlotSize];
    };
    enum class Queued { kDone, kFull, kFailed };
    // The duplicate test's table: open addressing over twice the queue's
    // capacity, each entry a queued job and its identity, so that adding and
    // taking a job allocate nothing.
    struct Entry {
        std::size_t identity;
        HkRemoveContainer* job;
    };
    static constexpr uint32_t kTableSize = 2 * kCapacity;
    static uint32_t homeOf(std::size_t identity);
    // The queued job that `isSame` the given one, or null.
    HkRemoveContainer* findQueued(const HkRemoveContainer& job, std::size_t identity) const;
    void insertQueued(HkRemoveContainer* job, std::size_t identity);
    void eraseQueued(HkRemoveContainer* job);
    bool add(HkRemoveContainer& job);
    Queued tryQueue(HkRemoveContainer& job);
    // The queue's jobs, flushed from `head_` on; appended at `count_`.
    std::atomic<int32_t> immediate_{0};
    mutable Hw::cCriticalSection lock_;
    HkRemoveContainer** jobs_ = nullptr;
    Slot* slots_ = nullptr;
    uint32_t capacity_ = 0;
    uint32_t head_ = 0;
    uint32_t count_ = 0;
    std::atomic<bool> fullLogged_{false};
    // The jobs from `head_` to `count_` again, for the duplicate test; kept
    // in step with them under `lock_`.
    Entry* table_ = nullptr;
};
