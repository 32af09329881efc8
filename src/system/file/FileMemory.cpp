#include "system/file/FileMemory.h"

#include <atomic>
#include <cstdlib>

namespace Hw::FileMemory {

namespace {

void* defaultAllocate(cHeap*, size_t size, size_t alignment, const char*)
{
    void* block = nullptr;
    if (::posix_memalign(&block, alignment, size ? size : 1) != 0) return nullptr;
    return block;
}

void defaultRelease(void* block) { std::free(block); }

std::atomic<AllocFn> gAllocate{defaultAllocate};
std::atomic<FreeFn> gRelease{defaultRelease};

}  // namespace

void setFunctions(AllocFn allocate, FreeFn release)
{
    if (!allocate || !release) {
        allocate = defaultAllocate;
        release = defaultRelease;
    }
    gAllocate.store(allocate);
    gRelease.store(release);
}

void* allocate(cHeap* heap, size_t size, size_t alignment, const char* name)
{
    if (alignment < sizeof(void*)) alignment = sizeof(void*);
    if (alignment & (alignment - 1)) return nullptr;
    return gAllocate.load()(heap, size, alignment, name);
}

void release(void* block)
{
    if (block) gRelease.load()(block);
}

}  // namespace Hw::FileMemory
