#pragma once
// Memory of the file layer. Every block the layer takes (loose-file tables,
// the read-request pool, read buffers, the package registry) comes from a
// caller-named heap through these two functions, and every buffer the layer
// hands out (Hw::Dvd::readFile, readFileAsync, file helpers) is given back
// with FileMemory::release.
//
// The default functions ignore the heap and take aligned memory from the C
// runtime. The application installs the heap family's allocate and free
// once, before the file layer starts.
#include <cstddef>

namespace Hw {
class cHeap;

namespace FileMemory {

using AllocFn = void* (*)(cHeap* heap, size_t size, size_t alignment, const char* name);
using FreeFn = void (*)(void* block);

// Installs the pair; null for either restores both defaults.
void setFunctions(AllocFn allocate, FreeFn release);

// Null when the memory cannot be had. The alignment is a power of two (0 and
// values below the pointer size are raised to the pointer size).
void* allocate(cHeap* heap, size_t size, size_t alignment, const char* name);
void release(void* block);

}  // namespace FileMemory
}  // namespace Hw
