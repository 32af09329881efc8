#include "hw/device/LinearBuffer.h"

namespace Hw {

namespace {
// Pieces are aligned relative to the block, which is aligned to this.
constexpr size_t kBlockAlignment = 64;
}

void LinearBuffer::create(size_t bytes)
{
    destroy();
    if (bytes == 0) return;
    block_ = std::make_unique<std::byte[]>(bytes + kBlockAlignment);
    auto raw = reinterpret_cast<uintptr_t>(block_.get());
    base_ = block_.get() + ((kBlockAlignment - raw % kBlockAlignment) % kBlockAlignment);
    capacity_ = bytes;
    used_.store(0, std::memory_order_release);
}

void LinearBuffer::destroy()
{
    block_.reset();
    base_ = nullptr;
    capacity_ = 0;
    used_.store(0, std::memory_order_release);
}

void* LinearBuffer::alloc(size_t size, size_t alignment)
{
    if (!base_ || alignment == 0 || (alignment & (alignment - 1)) != 0 || alignment > kBlockAlignment) return nullptr;
    size_t old = used_.load(std::memory_order_relaxed);
    for (;;) {
        size_t start = (old + alignment - 1) & ~(alignment - 1);
        if (start > capacity_ || size > capacity_ - start) return nullptr;
        if (used_.compare_exchange_weak(old, start + size, std::memory_order_acq_rel)) return base_ + start;
    }
}

}  // namespace Hw
