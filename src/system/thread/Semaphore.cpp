#include "system/thread/Semaphore.h"

#include <climits>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "system/thread/Futex.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the count is the low half of the word");

namespace Hw {

namespace {

constexpr uint64_t kOneSleeper = uint64_t{1} << 32;

// A hand-over whose other side answers within a few microseconds is caught
// by spinning; anything longer sleeps, so an idle thread costs no CPU.
std::atomic<uint32_t> gSpinNs{Semaphore::kDefaultSpinNs};

inline int32_t countOf(uint64_t word) { return static_cast<int32_t>(static_cast<uint32_t>(word)); }
inline uint32_t sleepersOf(uint64_t word) { return static_cast<uint32_t>(word >> 32); }

}  // namespace

void futexWait(const void* word, uint32_t expected)
{
    ::syscall(SYS_futex, word, FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

void futexWake(const void* word, int count)
{
    ::syscall(SYS_futex, word, FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
}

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
    if (spinFor(gSpinNs.load(std::memory_order_relaxed),
                [&] { return countOf(word_.load(std::memory_order_relaxed)) > 0 && take(); }))
        return true;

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
        futexWait(&word_, 0);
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
    if (sleepersOf(w) != 0) futexWake(&word_, 1);
    return true;
}

int32_t Semaphore::count() const
{
    if (!isCreated()) return 0;
    return countOf(word_.load(std::memory_order_acquire));
}

}  // namespace Hw
