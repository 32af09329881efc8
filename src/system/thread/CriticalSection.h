#pragma once
// The engine's lock: a recursive lock that may exist unset, and is then a
// no-op, so code that runs before set-up or after clean-up can call it.
//
// A thread that finds the lock taken spins (4000 rounds) before it sleeps;
// the uncontended paths are one atomic instruction each way.
#include <atomic>
#include <cstdint>

namespace Hw {

class cCriticalSection {
public:
    static constexpr int kSpinCount = 4000;

    cCriticalSection() = default;
    ~cCriticalSection() = default;
    cCriticalSection(const cCriticalSection&) = delete;
    cCriticalSection& operator=(const cCriticalSection&) = delete;

    // False when already set up (the lock keeps working).
    bool initialize()
    {
        bool expected = false;
        return initialised_.compare_exchange_strong(expected, true, std::memory_order_acq_rel);
    }
    void terminate() { initialised_.store(false, std::memory_order_release); }
    bool isInitialized() const { return initialised_.load(std::memory_order_acquire); }

    // Enter and leave; nothing happens while the lock is not set up. A thread
    // may enter again while it holds the lock.
    void lock()
    {
        if (isInitialized()) lockRaw();
    }
    void unlock()
    {
        if (isInitialized()) unlockRaw();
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
