#pragma once
// A counting semaphore with a maximum count: a release that would raise the
// count past the maximum is refused (and reported), never undefined.
//
// The count lives in an atomic word, so a release and a wait that meet while
// the waiter is still spinning never enter the kernel: a waiter spins for a
// few microseconds before it goes to sleep. The task and job hand-overs rely
// on this to stay cheap when the other side answers quickly.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace Hw {

class Semaphore {
public:
    Semaphore() = default;
    ~Semaphore() { close(); }
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // False when the semaphore already exists or the counts are invalid.
    bool create(int32_t initial, int32_t maximum);
    // Closes the semaphore. Nobody may be waiting on it.
    void close();
    bool isCreated() const { return state_ != nullptr; }

    // Waits until the count is above zero, then takes one. Returns false at
    // once when the semaphore does not exist.
    bool wait();
    // Takes one when the count is above zero; never blocks.
    bool tryWait();
    // Adds one. False when the semaphore does not exist or the count is
    // already at its maximum (the count is then unchanged).
    bool release();

    int32_t count() const;

    // How long a waiter spins before it sleeps, in nanoseconds (0 = never
    // spin). Program-wide.
    static void setSpinNanoseconds(uint32_t ns);
    static uint32_t spinNanoseconds();

private:
    struct State {
        std::atomic<int32_t> count{0};
        std::atomic<int32_t> sleepers{0};
        int32_t maximum = 1;
        std::mutex mutex;
        std::condition_variable cv;
    };
    static bool take(State& s);
    std::unique_ptr<State> state_;
};

}  // namespace Hw
