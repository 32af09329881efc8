#include "system/thread/Semaphore.h"

#include "platform/clock.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace Hw {

namespace {

std::atomic<uint32_t> gSpinNs{20'000};

inline void cpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}

}  // namespace

void Semaphore::setSpinNanoseconds(uint32_t ns) { gSpinNs.store(ns, std::memory_order_relaxed); }
uint32_t Semaphore::spinNanoseconds() { return gSpinNs.load(std::memory_order_relaxed); }

bool Semaphore::create(int32_t initial, int32_t maximum)
{
    if (state_ || maximum <= 0 || initial < 0 || initial > maximum) return false;
    state_ = std::make_unique<State>();
    state_->count.store(initial, std::memory_order_relaxed);
    state_->maximum = maximum;
    return true;
}

void Semaphore::close() { state_.reset(); }

bool Semaphore::take(State& s)
{
    int32_t c = s.count.load(std::memory_order_seq_cst);
    while (c > 0) {
        if (s.count.compare_exchange_weak(c, c - 1, std::memory_order_seq_cst)) return true;
    }
    return false;
}

bool Semaphore::wait()
{
    State* s = state_.get();
    if (!s) return false;
    if (take(*s)) return true;

    // Spin briefly: the other side of a hand-over usually answers within
    // microseconds, and a sleep costs a kernel round trip on both sides.
    const uint32_t spinNs = gSpinNs.load(std::memory_order_relaxed);
    if (spinNs != 0) {
        const uint64_t deadline = platform::clockTicks() + spinNs;
        for (uint32_t i = 1;; ++i) {
            if (s->count.load(std::memory_order_relaxed) > 0 && take(*s)) return true;
            cpuRelax();
            if ((i & 63) == 0 && platform::clockTicks() >= deadline) break;
        }
    }

    std::unique_lock<std::mutex> lock(s->mutex);
    s->sleepers.fetch_add(1, std::memory_order_seq_cst);
    while (!take(*s)) s->cv.wait(lock);
    s->sleepers.fetch_sub(1, std::memory_order_relaxed);
    return true;
}

bool Semaphore::tryWait()
{
    State* s = state_.get();
    if (!s) return false;
    return take(*s);
}

bool Semaphore::release()
{
    State* s = state_.get();
    if (!s) return false;
    int32_t c = s->count.load(std::memory_order_relaxed);
    do {
        if (c >= s->maximum) return false;
    } while (!s->count.compare_exchange_weak(c, c + 1, std::memory_order_seq_cst));
    // A sleeper announces itself before its last look at the count, so
    // either it sees our count or we see it here and wake it.
    if (s->sleepers.load(std::memory_order_seq_cst) > 0) {
        { std::lock_guard<std::mutex> lock(s->mutex); }
        s->cv.notify_one();
    }
    return true;
}

int32_t Semaphore::count() const
{
    if (!state_) return 0;
    return state_->count.load(std::memory_order_acquire);
}

}  // namespace Hw
