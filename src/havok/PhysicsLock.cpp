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

}  // namespace

void GlobalLockScope::enter()
{
    if (tDepths.global == 0 && tDepths.stepHold == 0) {
        section().lockRaw();
        tGlobalEntered = true;
    }
    ++tDepths.global;
}

void GlobalLockScope::leave()
{
    if (tDepths.global == 0) return;
    if (--tDepths.global == 0 && tGlobalEntered) {
        tGlobalEntered = false;
        section().unlockRaw();
    }
}

bool WorldLockGuard::enterCounted()
{
    if (tDepths.global != 0) return false;
    if (tDepths.world == 0 && tDepths.stepHold == 0) {
        section().lockRaw();
        tWorldEntered = true;
    }
    ++tDepths.world;
    return true;
}

void WorldLockGuard::leaveCounted()
{
    if (tDepths.world == 0) return;
    if (--tDepths.world == 0 && tWorldEntered) {
        tWorldEntered = false;
        section().unlockRaw();
    }
}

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
