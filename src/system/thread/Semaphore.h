#pragma once
// A counting semaphore with a maximum count: a release that would raise the
// count past the maximum is refused (and reported), never undefined.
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

private:
    struct State {
        std::mutex mutex;
        std::condition_variable cv;
        int32_t count = 0;
        int32_t maximum = 1;
    };
    std::unique_ptr<State> state_;
};

}  // namespace Hw
