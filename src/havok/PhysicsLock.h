#pragma once
// The physics lock: one re-entrant critical section over every call into the
// physics kit, taken through two per-thread scopes.
//
//  - `GlobalLockScope`: writes to kit objects and their user data, world
//    changes, and steps that change kit objects.
//  - `WorldLockGuard`: kit queries and pure reads. It does nothing while its
//    thread holds the global scope.
//
// The lock is always on: the kit is not thread-safe, so no mode switches it
// off. The thread that steps the world takes the step hold for the whole
// step; its own scopes then only count, while every other thread's scope
// waits until the hold ends.
#include <cstdint>

class GlobalLockScope {
public:
    GlobalLockScope() { enter(); }
    ~GlobalLockScope() { leave(); }
    GlobalLockScope(const GlobalLockScope&) = delete;
    GlobalLockScope& operator=(const GlobalLockScope&) = delete;

    static void enter();
    // A leave without a matching enter is ignored.
    static void leave();
};

class WorldLockGuard {
public:
    // The guard remembers whether its enter counted, so it leaves correctly
    // even when the thread's global scope ended in between.
    WorldLockGuard() : counted_(enterCounted()) {}
    ~WorldLockGuard()
    {
        if (counted_) leaveCounted();
    }
    WorldLockGuard(const WorldLockGuard&) = delete;
    WorldLockGuard& operator=(const WorldLockGuard&) = delete;

    // Nothing while the thread's global depth is non-zero.
    static void enter() { (void)enterCounted(); }
    static void leave();

private:
    static bool enterCounted();
    static void leaveCounted();
    bool counted_;
};

namespace PhysicsLock {

// The calling thread's lock record.
struct ThreadDepths {
    uint32_t global = 0;
    uint32_t world = 0;
    uint32_t stepHold = 0;
};
ThreadDepths threadDepths();

// The step hold: entered by the stepping thread before the kit step and left
// after it (re-entrant on that thread).
void beginStepHold();
void endStepHold();
// True while the calling thread holds the physics lock in any form.
bool isHeldByThisThread();

class StepHoldScope {
public:
    StepHoldScope() { beginStepHold(); }
    ~StepHoldScope() { endStepHold(); }
    StepHoldScope(const StepHoldScope&) = delete;
    StepHoldScope& operator=(const StepHoldScope&) = delete;
};

}  // namespace PhysicsLock
