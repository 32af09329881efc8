#pragma once
// The allocator objects through which containers reach the heaps. Both
// allocate with `Hw::cHeap::allocate` (memory kind 0), so the heap's
// fallback applies, and free with `Hw::deallocate`.
#include <cstddef>

#include "system/mem/Heap.h"

namespace sys {

// Allocates from the application's "GLOBAL" heap.
class GlobalAllocator {
public:
    void* allocate(std::size_t bytes, std::size_t alignment = 32) const;
    void deallocate(void* block) const { Hw::deallocate(block, 0); }
    Hw::cHeap* getHeap() const;
};

// Allocates from the heap it holds; without one it allocates nothing.
class AllocatorByHeap {
public:
    AllocatorByHeap() = default;
    explicit AllocatorByHeap(Hw::cHeap* heap) : heap_(heap) {}

    void* allocate(std::size_t bytes, std::size_t alignment = 32) const
    {
        return heap_ ? heap_->allocate(bytes, alignment, Hw::kMemoryNormal, 0) : nullptr;
    }
    void deallocate(void* block) const { Hw::deallocate(block, 0); }
    Hw::cHeap* getHeap() const { return heap_; }
    void setHeap(Hw::cHeap* heap) { heap_ = heap; }

private:
    Hw::cHeap* heap_ = nullptr;
};

}  // namespace sys
