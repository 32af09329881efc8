#include "system/thread/Semaphore.h"

#include <climits>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/clock.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the count is the low half of the word");

namespace Hw {

namespace {

constexpr uint64_t kOneSleeper = uint64_t{1} << 32;

// A worker that finished its job waits for the next run; the run usually
// follows within microseconds, while a sleep and a wake cost tens of them and
// a group whose workers fall asleep stays slow. So a waiter spins for up to
// 100 us before it sleeps.
std::atomic<uint32_t> gSpinNs{100'000};

inline int32_t countOf(uint64_t word) { return static_cast<int32_t>(static_cast<uint32_t>(word)); }
inline uint32_t sleepersOf(uint64_t word) { return static_cast<uint32_t>(word >> 32); }

inline void cpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}

// The futex is the count half of the word.
inline uint32_t* futexWord(std::atomic<uint64_t>& word) { return reinterpret_cast<uint32_t*>(&word); }

void futexWait(std::atomic<uint64_t>& word)
{
    ::syscall(SYS_futex, futexWord(word), FUTEX_WAIT_PRIVATE, 0u, nullptr, nullptr, 0);
}

void futexWakeOne(std::atomic<uint64_t>& word)
{
    ::syscall(SYS_futex, futexWord(word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

}  // namespace

void Semaphore::setSpinNanoseconds(uint32_t ns) { gSpinNs.store(ns, std::memory_order_relaxed); }
uint32_t Semaphore::spinNanoseconds() { return gSpinNs.load(std::memory_order_relaxed); }

bool Semaphore::create(int32_t initial, int32_t maximum)
{
    if (isCreated() || maximum <= 0 || initial < 0 || initial > maximum) return false;
    maximum_ = maximum;
    word_.store(static_cast<uint32_t>(initial), std::memory_order_relaxed);
    created_.store(true, std::memory_order_release);
    return true;
}

void Semaphore::close()
{
    created_.store(false, std::memory_order_release);
    word_.store(0, std::memory_order_relaxed);
    maximum_ = 0;
}

bool Semaphore::take()
{
    uint64_t w = word_.load(std::memory_order_relaxed);
    while (countOf(w) > 0) {
        if (word_.compare_exchange_weak(w, w - 1, std::memory_order_acquire, std::memory_order_relaxed))
            return true;
    }
    return false;
}

bool Semaphore::wait()
{
    if (!isCreated()) return false;
    if (take()) return true;

    // Spin briefly: the other side of a hand-over usually answers within
    // microseconds, and a sleep costs a kernel round trip on both sides.
    const uint32_t spinNs = gSpinNs.load(std::memory_order_relaxed);
    if (spinNs != 0) {
        const uint64_t deadline = platform::clockTicks() + spinNs;
        for (uint32_t i = 1;; ++i) {
            if (countOf(word_.load(std::memory_order_relaxed)) > 0 && take()) return true;
            cpuRelax();
            if ((i & 63) == 0 && platform::clockTicks() >= deadline) break;
        }
    }

    // Take a count, or announce a sleeper while the count is 0.
    uint64_t w = word_.load(std::memory_order_relaxed);
    for (;;) {
        if (countOf(w) > 0) {
            if (word_.compare_exchange_weak(w, w - 1, std::memory_order_acquire, std::memory_order_relaxed))
                return true;
        } else if (word_.compare_exchange_weak(w, w + kOneSleeper, std::memory_order_relaxed)) {
            break;
        }
    }
    // Sleep while the count is 0; a release in between makes the futex
    // return at once.
    for (;;) {
        futexWait(word_);
        w = word_.load(std::memory_order_relaxed);
        while (countOf(w) > 0) {
            if (word_.compare_exchange_weak(w, w - 1 - kOneSleeper, std::memory_order_acquire,
                                            std::memory_order_relaxed))
                return true;
        }
    }
}

bool Semaphore::tryWait()
{
    if (!isCreated()) return false;
    return take();
}

bool Semaphore::release()
{
    if (!isCreated()) return false;
    const int32_t maximum = maximum_;
    uint64_t w = word_.load(std::memory_order_relaxed);
    do {
        if (countOf(w) >= maximum) return false;
    } while (!word_.compare_exchange_weak(w, w + 1, std::memory_order_acq_rel, std::memory_order_relaxed));
    // Only the address is used from here on: the woken waiter may already
    // have closed the semaphore.
    if (sleepersOf(w) != 0) futexWakeOne(word_);
    return true;
}

int32_t Semaphore::count() const
{
    if (!isCreated()) return 0;
    return countOf(word_.load(std::memory_order_acquire));
}

}  // namespace Hw
