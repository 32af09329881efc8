#pragma once
// Frame-lifetime memory: pieces of the current prim heap (see PrimHeap.h),
// handed out by an atomic bump so several threads take pieces at once, and
// recycled wholesale when the heap pair swaps.
#include <cstddef>

namespace Hw {

class cPrimHeap;

struct LinearBuffer {
    // `size` bytes at an offset aligned to `alignment` (a power of two); null
    // without a heap or memory, or when it does not fit.
    static void* alloc(cPrimHeap* heap, size_t size, size_t alignment);
};

}  // namespace Hw
