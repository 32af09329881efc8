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

// Sleeps while the word holds `expected` (returns at once when it does not;
// may return spuriously).
void futexWait(const void* word, uint32_t expected);
// Wakes up to `count` sleepers of the word.
void futexWake(const void* word, int count);

}  // namespace Hw
