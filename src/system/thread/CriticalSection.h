#pragma once
// The engine's lock: a recursive lock that may exist unset, and is then a
// no-op, so code that runs before set-up or after clean-up can call it.
#include <atomic>
#include <mutex>

namespace Hw {

class cCriticalSection {
public:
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
        if (isInitialized()) mutex_.lock();
    }
    void unlock()
    {
        if (isInitialized()) mutex_.unlock();
    }

    // The raw form, for program-wide locks that live for the whole run:
    // always locks, whether set up or not.
    void lockRaw() { mutex_.lock(); }
    void unlockRaw() { mutex_.unlock(); }

private:
    std::recursive_mutex mutex_;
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
