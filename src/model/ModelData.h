#pragma once
// The shared description of one model file. For now only the count of
// users that hold a reference to it (the pose context keeps one while an
// actor plays motions made for another model).
#include <atomic>
#include <cstdint>

class cModelData {
public:
    cModelData() = default;
    cModelData(const cModelData&) = delete;
    cModelData& operator=(const cModelData&) = delete;

    // Takes a counted reference; false when the count would overflow.
    bool addReference()
    {
        int32_t n = users_.load(std::memory_order_relaxed);
        do {
            if (n == INT32_MAX) return false;
        } while (!users_.compare_exchange_weak(n, n + 1, std::memory_order_acq_rel));
        return true;
    }
    // Gives a reference back; nothing when none is held.
    void releaseReference()
    {
        int32_t n = users_.load(std::memory_order_relaxed);
        do {
            if (n <= 0) return;
        } while (!users_.compare_exchange_weak(n, n - 1, std::memory_order_acq_rel));
    }
    int32_t referenceCount() const { return users_.load(std::memory_order_acquire); }

private:
    std::atomic<int32_t> users_{0};
};
