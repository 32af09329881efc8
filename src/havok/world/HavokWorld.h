#pragma once
// The program's one physics world. It brings the kit's memory up on the
// program's heaps, creates and destroys every physics manager in a fixed
// order, steps the world once per frame between the game's update passes,
// and offers a few world-wide services.
//
// Order of start-up: thread-memory lock, the memory adaptor as the kit's
// allocator, the removal manager, the system-group manager, the data
// manager, the cast manager. A scene: the world, its collision filter, the
// wind, rigid-body and phantom managers, the removal queue, the character
// controllers, the effect collision materials, the cast manager switched on,
// the user-data listeners, one step. Tear-down runs the other way.
//
// The kit steps on the calling thread (Bullet's single-threaded world); the
// physics lock stays on. The step holds the lock from `step` to
// `finishStep`; contacts and overlaps the step found are dispatched after
// the native step, before the hold ends.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/physics/PhysicsKit.h"
#include "system/math/Types.h"
#include "system/thread/CriticalSection.h"

namespace Hw {
class cHeap;
}

// The kit's blocks on the program's heaps: blocks of at most 128 bytes from
// "HAVOKSMALL", larger ones from "HAVOK" (with its fallback), then "GLOBAL".
class HavokMallocAllocator {
public:
    static constexpr std::size_t kSmallLimit = 128;
    static constexpr std::size_t kAlignment = 16;

    // The program's heaps; another set for tests.
    HavokMallocAllocator();
    HavokMallocAllocator(Hw::cHeap* small, Hw::cHeap* large, Hw::cHeap* last) : small_(small), large_(large), last_(last) {}

    // Null when every heap fails; only blocks given are counted.
    void* blockAllocate(std::size_t size);
    // Null is ignored.
    void blockFree(void* block, std::size_t size);
    uint64_t getBytesInUse() const { return inUse_.load(std::memory_order_relaxed); }
    uint64_t getPeakBytesInUse() const { return peak_.load(std::memory_order_relaxed); }

private:
    Hw::cHeap* small_;
    Hw::cHeap* large_;
    Hw::cHeap* last_;
    std::atomic<uint64_t> inUse_{0};
    std::atomic<uint64_t> peak_{0};
};

// A task thread's registration with the kit's memory. Registration is
// possible only while the kit's memory is up; attach and detach bracket a
// slice of work that may touch the kit. Bullet keeps no per-thread memory,
// so a registration is bookkeeping only.
class cHavokThreadWork {
public:
    cHavokThreadWork() = default;
    ~cHavokThreadWork() { unregisterThread(); }
    cHavokThreadWork(const cHavokThreadWork&) = delete;
    cHavokThreadWork& operator=(const cHavokThreadWork&) = delete;

    // False before the kit's memory is up or when registered already.
    bool registerThread();
    void unregisterThread();
    void attach();
    void detach();
    bool isRegistered() const { return registered_ != 0; }

    // The calling thread's attached work, or null.
    static cHavokThreadWork* current();
    static uint32_t registeredCount();

private:
    uint32_t registered_ = 0;
};

namespace Hw {
class cFilePackage;
}

class HavokWorld {
public:
    static constexpr float kFrameTime = 0.016666668f;
    static constexpr float kGravityScale = 0.10204081f;  // 1 / 9.8
    static constexpr float kWorldHalfExtent = 2000.0f;
    static constexpr float kBoundsExtent = 1900.0f;
    static constexpr float kCollisionTolerance = 0.01f;
    // Solver passes of the world; a stack of boxes stands with these.
    static constexpr int32_t kSolverIterations = 4;

    // The managers built later and their per-frame work. Every entry may be
    // null and then does nothing (a create entry then succeeds).
    struct Hooks {
        bool (*createCollisionFilter)(phys::World* world) = nullptr;  // null: the group filter
        bool (*createWindManager)() = nullptr;
        void (*destroyWindManager)() = nullptr;
        float (*timeRate)() = nullptr;  // the global time rate; null: 1.0
    };
    static void setHooks(const Hooks& hooks);
    // The common package the effect collision table is read from at scene
    // start (null: an empty table).
    static void setCommonPackage(const Hw::cFilePackage* package);
    static const Hooks& getHooks();

    // False when the kit's memory or a manager cannot be brought up.
    static bool initialize();
    static void finalize();
    // False when the world or its filter cannot be made; the managers after
    // the failing step are not created, and `stopScene` is still safe.
    static bool startScene();
    static bool stopScene();

    // The frame's physics work, in the frame's order.
    static void updateQueries();
    static void updateCharacters();
    static void sweepConstraints();
    static void flushRemovals();
    static void setImmediateRemoval(bool on);
    static bool isImmediateRemoval();
    // One step of rate x 1/60 s under the physics lock, held until
    // `finishStep`. A rate of 0 or one that is not finite steps nothing.
    static void step(float timeRate);
    static void finishStep();

    // The frame's physics sequence: the queries, immediate removal on and
    // the flush, the constraint sweep, the characters, `releasePass`, the
    // step, immediate removal off. A paused frame skips the queries, the
    // characters and the step.
    static void runFrame(bool paused, float timeRate, void (*releasePass)(void*), void* context = nullptr);
    // The step time (and its inverse) without a step; for tools and tests.
    static void setStepTime(float seconds);

    // Wakes every sleeping body of the world.
    static void wakeAllSleeping();
    // Every body whose centre of mass lies within the radius of the centre
    // is pushed away from it by `strength` at the centre point.
    static void applyRadialImpulse(float strength, const Hw::cVec3& centre, float radius);
    // The same selection; every body receives the impulse at the centre.
    static void applyImpulseInRadius(const Hw::cVec3& impulse, const Hw::cVec3& centre, float radius);
    // Inside the world's bounds shrunk by the margin (the floor below).
    static bool isInsideBounds(const Hw::cVec3& point, float margin);

    // A system group for an object (the shared one for 0x9xxxx ids); null
    // without the manager or when all are handed out.
    static uint32_t* allocateSystemGroup(uint32_t objectId);
    // Gives the group back and clears the handle.
    static void releaseSystemGroup(uint32_t*& handle);

    static phys::World* getWorld();
    static float getStepTime();
    static float getInverseStepTime();
    static bool isMultithreaded() { return false; }
    static bool isMemoryReady();
    static bool isStepping();
    static Hw::cVec4 getGravityDirection();
    static Hw::cVec4 getNegatedGravityDirection();
    static float getFloor() { return -kBoundsExtent; }
    static HavokMallocAllocator& getAllocator();
    // Native steps taken since start-up (a zero-time step does not count).
    static uint64_t getStepCount();
    // Kit bytes in use when the scene began (what `stopScene` checks).
    static std::size_t getSceneBaseline();
};
