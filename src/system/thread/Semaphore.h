#pragma once
// A counting semaphore with a maximum count: a release that would raise the
// count past the maximum is refused (and reported), never undefined.
//
// The count and the number of sleeping waiters share one atomic word. A
// waiter spins for a few microseconds before it sleeps, so a hand-over whose
// other side answers quickly never enters the kernel; a release touches the
// semaphore's memory only in its one compare-and-exchange, so the waiter may
// close or free the semaphore as soon as its wait returns.
#include <atomic>
#include <cstdint>

namespace Hw {

class Semaphore {
public:
    Semaphore() = default;
    ~Semaphore() = default;
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // False when the semaphore already exists or the counts are invalid.
    bool create(int32_t initial, int32_t maximum);
    // Closes the semaphore. Nobody may be waiting on it.
    void close();
    bool isCreated() const { return created_.load(std::memory_order_acquire); }

    // Waits until the count is above zero, then takes one. Returns false at
    // once when the semaphore does not exist.
    bool wait();
    // Takes one when the count is above zero; never blocks.
    bool tryWait();
    // Adds one. False when the semaphore does not exist or the count is
    // already at its maximum (the count is then unchanged).
    bool release();

    int32_t count() const;

    static constexpr uint32_t kDefaultSpinNs = 10'000;
    // How long a waiter spins before it sleeps, in nanoseconds (0 = never
    // spin). Program-wide.
    static void setSpinNanoseconds(uint32_t ns);
    static uint32_t spinNanoseconds();

private:
    bool take();

    // Low 32 bits: the count; high 32 bits: sleeping waiters.
    std::atomic<uint64_t> word_{0};
    int32_t maximum_ = 0;
    std::atomic<bool> created_{false};
};

}  // namespace Hw
