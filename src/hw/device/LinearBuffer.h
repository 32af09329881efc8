#pragma once
// The frame's work memory: one block handed out front to back by an atomic
// bump pointer, so several threads take pieces at once; reset empties it.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace Hw {

class LinearBuffer {
public:
    LinearBuffer() = default;
    LinearBuffer(const LinearBuffer&) = delete;
    LinearBuffer& operator=(const LinearBuffer&) = delete;

    // Takes a block of `bytes` (any previous block is dropped).
    void create(size_t bytes);
    void destroy();
    bool isCreated() const { return base_ != nullptr; }

    // `size` bytes aligned to `alignment` (a power of two); null when the
    // buffer does not exist or has no room left.
    void* alloc(size_t size, size_t alignment);
    void reset() { used_.store(0, std::memory_order_release); }

    size_t capacity() const { return capacity_; }
    size_t used() const { return used_.load(std::memory_order_acquire); }

private:
    std::unique_ptr<std::byte[]> block_;
    std::byte* base_ = nullptr;
    size_t capacity_ = 0;
    std::atomic<size_t> used_{0};
};

}  // namespace Hw
