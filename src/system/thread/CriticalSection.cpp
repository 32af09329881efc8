#include "system/thread/CriticalSection.h"

#include <linux/membarrier.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Hw {

bool processBarrierReady()
{
    static const bool ready = [] {
        const long commands = ::syscall(__NR_membarrier, MEMBARRIER_CMD_QUERY, 0, 0);
        if (commands < 0 || (commands & MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0) return false;
        return ::syscall(__NR_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
    }();
    return ready;
}

void processBarrier() { ::syscall(__NR_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0); }

void cCriticalSection::settleBias(const void* me)
{
    const void* owner = biasOwner_.load(std::memory_order_relaxed);
    if (owner == me) return;
    if (owner == nullptr) {
        // The first thread here takes the bias, when the process can end
        // one safely; otherwise the lock is an ordinary one from now on.
        if (processBarrierReady()) biasOwner_.store(me, std::memory_order_relaxed);
        else shared_.store(true, std::memory_order_relaxed);
        return;
    }
    // Another thread owns the bias: mark the lock shared, make that mark
    // and the owner's entries ordered, then wait until the owner is out.
    shared_.store(true, std::memory_order_seq_cst);
    processBarrier();
    for (uint32_t round = 0; biasDepth_.load(std::memory_order_acquire) != 0; ++round) {
        if (round < 1000) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        } else {
            ::sched_yield();
        }
    }
    biasOwner_.store(nullptr, std::memory_order_relaxed);
}

}  // namespace Hw
