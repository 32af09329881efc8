#include "lib/memory/HeapAlloc.h"

#include <cstdlib>

namespace lib {

void* heapAllocate(Hw::cHeap* heap, size_t size, size_t alignment)
{
    if (heap == nullptr) return nullptr;
    if (alignment < sizeof(void*)) alignment = sizeof(void*);
    const size_t rounded = (size + alignment - 1) / alignment * alignment;
    return std::aligned_alloc(alignment, rounded == 0 ? alignment : rounded);
}

void heapFree(void* block)
{
    std::free(block);
}

}  // namespace lib
