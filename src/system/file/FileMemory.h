#pragma once
// Memory of the file layer. Every block the layer takes (loose-file tables,
// the read-request pool, read buffers, the package registry) comes from the
// heap the caller names; with no heap named it comes from the C allocator
// in the program-wide block format. Every buffer the layer hands out
// (Hw::Dvd::readFile, readFileAsync, the file helpers) is freed with
// Hw::deallocate (or FileMemory::release, the same thing).
#include <cstddef>

#include "system/mem/Heap.h"

namespace Hw::FileMemory {

// Null when the memory cannot be had. The alignment is a power of two.
void* allocate(cHeap* heap, size_t size, size_t alignment, const char* name);
inline void release(void* block) { Hw::deallocate(block); }

}  // namespace Hw::FileMemory
