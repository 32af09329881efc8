#pragma once
// The two waiting primitives under the engine's semaphores and worker groups:
// a bounded spin on a condition, then a sleep on a 32-bit word in the kernel.
#include <atomic>
#include <cstdint>

#include "platform/clock.h"

namespace Hw {

inline void cpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Spins until `ready()` holds or `ns` nanoseconds have passed (0: one look).
template <class Ready>
bool spinFor(uint32_t ns, Ready ready)
{
    if (ready()) return true;
    if (ns == 0) return false;
    const uint64_t deadline = platform::clockTicks() + ns;
    for (uint32_t i = 1;; ++i) {
        cpuRelax();
        if (ready()) return true;
        if ((i & 31) == 0 && platform::clockTicks() >= deadline) return false;
    }
}

// Like spinFor, for waits that may last long, and which give up early when
// the waiter finds it was taken off the processor while it spun (a look at
// the clock that comes `preemptedNs` after the one before): on a machine
// with more runnable threads than processors a spinner only delays the
// threads it waits for, and a sleeper is woken ahead of busy threads.
// Returns 1 when ready, 0 when the time ran out, -1 when pre-empted.
template <class Ready>
int lingerFor(uint32_t ns, uint32_t preemptedNs, Ready ready)
{
    if (ready()) return 1;
    if (ns == 0) return 0;
    uint64_t last = platform::clockTicks();
    const uint64_t deadline = last + ns;
    for (uint32_t i = 1;; ++i) {
        cpuRelax();
        if (ready()) return 1;
        if ((i & 15) == 0) {
            const uint64_t now = platform::clockTicks();
            if (now >= deadline) return 0;
            if (now - last >= preemptedNs) return ready() ? 1 : -1;
            last = now;
        }
    }
}

// How long one waiter spins before it sleeps, learnt from its own waits.
// A wait that ended within the ceiling would have been caught by spinning
// long enough, so the budget covers twice that wait and then decays slowly
// while waits stay short; a wait past the ceiling halves it, down to the
// floor. A waiter whose other side answers within microseconds keeps
// spinning; one that waits a frame for its next turn soon spins only the
// floor before it sleeps. Once the waiter finds that it lost its processor
// to another thread (the machine has more runnable threads than
// processors), it spins only the floor for a while: there a spinner takes
// processor time from the very threads it waits for. The owner alone reads
// and writes it.
struct SpinBudget {
    static constexpr uint64_t kContendedHoldNs = 20'000'000;

    uint32_t ns = 0;
    uint64_t holdUntil = 0;    // clock ticks; till then the floor only
    uint64_t preemptions = 0;  // the owner's count at its last look

    // The spin for the next wait, kept within [floor, ceiling] (0 when the
    // floor is 0: spinning is off).
    uint32_t next(uint32_t floor, uint32_t ceiling, uint64_t now) const
    {
        if (floor == 0) return 0;
        if (ceiling < floor || now < holdUntil) ceiling = floor;
        return ns < floor ? floor : ns > ceiling ? ceiling : ns;
    }
    void learn(uint64_t waitedNs, uint32_t floor, uint32_t ceiling)
    {
        if (ceiling < floor) ceiling = floor;
        if (waitedNs <= ceiling) {
            const uint64_t decayed = ns - ns / 8;
            const uint64_t want = waitedNs * 2 > decayed ? waitedNs * 2 : decayed;
            ns = static_cast<uint32_t>(want > ceiling ? ceiling : want);
        } else {
            ns /= 2;
        }
        if (ns < floor) ns = floor;
    }
    // The owner lost its processor to another thread: floor only for a while.
    void contended(uint32_t floor, uint64_t now)
    {
        ns = floor;
        holdUntil = now + kContendedHoldNs;
    }
    // After a wait that slept: whether the owner was pre-empted since the
    // last look (one system call), and if so, the same as contended.
    void lookForPreemption(uint32_t floor, uint64_t now)
    {
        const uint64_t count = platform::threadPreemptions();
        if (count == preemptions) return;
        preemptions = count;
        contended(floor, now);
    }
};

// Sleeps while the word holds `expected` (returns at once when it does not;
// may return spuriously).
void futexWait(const void* word, uint32_t expected);
// Wakes up to `count` sleepers of the word.
void futexWake(const void* word, int count);

}  // namespace Hw
