#include "system/container/Allocators.h"

#include "system/mem/ResourceHeaps.h"

namespace sys {

void* GlobalAllocator::allocate(std::size_t bytes, std::size_t alignment) const
{
    return g_GlobalHeap.allocate(bytes, alignment, Hw::kMemoryNormal, 0);
}

Hw::cHeap* GlobalAllocator::getHeap() const { return &g_GlobalHeap; }

}  // namespace sys
