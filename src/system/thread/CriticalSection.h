#pragma once
// The engine's lock: a recursive lock that may exist unset, and is then a
// no-op, so code that runs before set-up or after clean-up can call it.
//
// A thread that finds the lock taken spins (4000 rounds) before it sleeps;
// the uncontended paths are one atomic instruction each way.
//
// A lock set up as biased (the heaps' locks) belongs, once taken, to the
// first thread that took it: while no other thread has ever taken it, that
// thread enters and leaves with plain loads and stores. The first other
// thread to take it ends the bias for good: it marks the lock shared, has
// every running thread of the process pass a memory barrier, and waits for
// the owner to leave; from then on everyone takes the ordinary lock.
#include <atomic>
#include <cstdint>

namespace Hw {

// Whether biased locks can be used in this process (the kernel offers a
// process-wide memory barrier; registered on the first call).
bool processBarrierReady();
// Every running thread of the process passes a full memory barrier.
void processBarrier();

class cCriticalSection {
public:
    static constexpr int kSpinCount = 4000;

    cCriticalSection() = default;
    ~cCriticalSection() = default;
    cCriticalSection(const cCriticalSection&) = delete;
    cCriticalSection& operator=(const cCriticalSection&) = delete;

    // False when already set up (the lock keeps working). A biased lock is
    // one no thread owns yet.
    bool initialize(bool biased = false)
    {
        bool expected = false;
        if (!initialised_.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) return false;
        biasOwner_.store(nullptr, std::memory_order_relaxed);
        biasDepth_.store(0, std::memory_order_relaxed);
        shared_.store(!biased, std::memory_order_release);
        return true;
    }
    void terminate()
    {
        biasOwner_.store(nullptr, std::memory_order_relaxed);
        initialised_.store(false, std::memory_order_release);
    }
    bool isInitialized() const { return initialised_.load(std::memory_order_acquire); }

    // Enter and leave; nothing happens while the lock is not set up. A thread
    // may enter again while it holds the lock.
    void lock()
    {
        if (!isInitialized()) return;
        const void* me = self();
        if (biasOwner_.load(std::memory_order_relaxed) == me) {
            const uint32_t depth = biasDepth_.load(std::memory_order_relaxed);
            if (depth != 0) {
                biasDepth_.store(depth + 1, std::memory_order_relaxed);
                return;
            }
            // Announce the entry, then look whether the bias still holds; a
            // thread ending it makes this pair ordered with its own.
            biasDepth_.store(1, std::memory_order_relaxed);
            std::atomic_signal_fence(std::memory_order_seq_cst);
            if (!shared_.load(std::memory_order_acquire)) return;
            biasDepth_.store(0, std::memory_order_release);
        }
        lockRaw();
        if (!shared_.load(std::memory_order_relaxed)) settleBias(me);
    }
    void unlock()
    {
        if (!isInitialized()) return;
        if (biasOwner_.load(std::memory_order_relaxed) == self()) {
            const uint32_t depth = biasDepth_.load(std::memory_order_relaxed);
            if (depth != 0) {
                biasDepth_.store(depth - 1, std::memory_order_release);
                return;
            }
        }
        unlockRaw();
    }

    // The raw form, for program-wide locks that live for the whole run:
    // always locks, whether set up or not.
    void lockRaw()
    {
        const void* me = self();
        if (owner_.load(std::memory_order_relaxed) == me) {
            ++depth_;
            return;
        }
        uint32_t expected = kFree;
        if (!state_.compare_exchange_strong(expected, kHeld, std::memory_order_acquire, std::memory_order_relaxed))
            lockContended();
        owner_.store(me, std::memory_order_relaxed);
        depth_ = 1;
    }
    void unlockRaw()
    {
        if (--depth_ != 0) return;
        owner_.store(nullptr, std::memory_order_relaxed);
        if (state_.exchange(kFree, std::memory_order_release) == kHeldWithWaiters) state_.notify_one();
    }

private:
    enum : uint32_t { kFree = 0, kHeld = 1, kHeldWithWaiters = 2 };

    // Under the ordinary lock of a lock not yet shared: the first thread
    // takes the bias, any other ends it.
    void settleBias(const void* me);

    // A per-thread address that identifies the calling thread.
    static const void* self()
    {
        static thread_local char tag;
        return &tag;
    }

    void lockContended()
    {
        for (int spin = 0; spin < kSpinCount; ++spin) {
            uint32_t expected = kFree;
            if (state_.load(std::memory_order_relaxed) == kFree &&
                state_.compare_exchange_weak(expected, kHeld, std::memory_order_acquire, std::memory_order_relaxed))
                return;
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
        // Mark the lock as waited on, then sleep until it is free.
        while (state_.exchange(kHeldWithWaiters, std::memory_order_acquire) != kFree)
            state_.wait(kHeldWithWaiters, std::memory_order_relaxed);
    }

    std::atomic<uint32_t> state_{kFree};
    std::atomic<const void*> owner_{nullptr};
    uint32_t depth_ = 0;  // touched only by the holder
    std::atomic<bool> initialised_{false};
    // The bias: its owner (null until taken), the owner's depth inside the
    // lock (written by the owner only), and whether the bias has ended (or
    // the lock was never biased).
    std::atomic<bool> shared_{true};
    std::atomic<const void*> biasOwner_{nullptr};
    std::atomic<uint32_t> biasDepth_{0};
};

// Objects with an embedded lock offer lock/unlock through this base.
class cLockedResource {
public:
    void lock() { cs_.lock(); }
    void unlock() { cs_.unlock(); }
    cCriticalSection& criticalSection() { return cs_; }

protected:
    cCriticalSection cs_;
};

// Scope guard over any object with lock() and unlock().
template <class L>
class ScopedLock {
public:
    explicit ScopedLock(L& l) : l_(l) { l_.lock(); }
    ~ScopedLock() { l_.unlock(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    L& l_;
};

}  // namespace Hw
