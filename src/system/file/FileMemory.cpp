#include "system/file/FileMemory.h"

namespace Hw::FileMemory {

void* allocate(cHeap* heap, size_t size, size_t alignment, const char* /*name*/)
{
    if (alignment & (alignment - 1)) return nullptr;
    if (size == 0) size = 1;
    return heap ? heap->allocate(size, alignment) : Hw::systemAllocate(size, alignment);
}

}  // namespace Hw::FileMemory
