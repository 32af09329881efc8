#pragma once
// Blocks that a caller asks for from a named heap (the XML reader's parent
// table, the images of the XML writer). Every such allocation of this layer
// goes through these two calls, so that the heap family takes them over in
// one place; until then the blocks come from the system allocator and the
// heap only tells that the caller asked for one.
#include <cstddef>

namespace Hw {
class cHeap;
}

namespace lib {

// A block of `size` bytes aligned to `alignment` (a power of two); null when
// there is no heap or no memory.
void* heapAllocate(Hw::cHeap* heap, size_t size, size_t alignment);
// Frees a block of heapAllocate; null is ignored.
void heapFree(void* block);

}  // namespace lib
