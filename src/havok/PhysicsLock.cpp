#include "havok/PhysicsLock.h"

#include "system/thread/CriticalSection.h"

namespace {

// The one physics critical section. It lives for the whole run and is taken
// in its raw form, so it works before and after any set-up.
Hw::cCriticalSection& section()
{
    static Hw::cCriticalSection cs;
    return cs;
}

thread_local PhysicsLock::ThreadDepths tDepths;
// Whether the first level of each scope entered the section itself (not
// under the step hold), so the last level leaves exactly what it took.
thread_local bool tGlobalEntered = false;
thread_local bool tWorldEntered = false;

// One scope's depth: its first level enters the section unless the thread
// holds the step hold, and its last level leaves what the first entered.
void enterScope(uint32_t& depth, bool& entered)
{
    if (depth == 0 && tDepths.stepHold == 0) {
        section().lockRaw();
        entered = true;
    }
    ++depth;
}

void leaveScope(uint32_t& depth, bool& entered)
{
    if (depth == 0) return;
    if (--depth == 0 && entered) {
        entered = false;
        section().unlockRaw();
    }
}

}  // namespace

void GlobalLockScope::enter() { enterScope(tDepths.global, tGlobalEntered); }
void GlobalLockScope::leave() { leaveScope(tDepths.global, tGlobalEntered); }

bool WorldLockGuard::enterCounted()
{
    if (tDepths.global != 0) return false;
    enterScope(tDepths.world, tWorldEntered);
    return true;
}

void WorldLockGuard::leaveCounted() { leaveScope(tDepths.world, tWorldEntered); }

void WorldLockGuard::leave()
{
    if (tDepths.global != 0) return;
    leaveCounted();
}

namespace PhysicsLock {

ThreadDepths threadDepths() { return tDepths; }

void beginStepHold()
{
    // Scopes the thread already holds keep their own entry; the hold adds one.
    section().lockRaw();
    ++tDepths.stepHold;
}

void endStepHold()
{
    if (tDepths.stepHold == 0) return;
    --tDepths.stepHold;
    section().unlockRaw();
}

bool isHeldByThisThread() { return tDepths.global != 0 || tDepths.world != 0 || tDepths.stepHold != 0; }

}  // namespace PhysicsLock
