// Program-wide allocation and free.
//
// Every block in the program carries its owner in the word before it, so a
// single `operator delete` frees blocks of any heap and blocks of the C
// allocator alike:
//  - `operator new (size, heap)` takes the block from the heap (32-byte
//    aligned, one retry on the heap's fallback, null when both fail);
//  - the unqualified `operator new` (library code, containers of the
//    standard library, test frameworks) takes its block from the C allocator
//    with a two-word header {start of the C block, system mark}. It never
//    depends on a heap, so it works before the heaps exist, after they are
//    destroyed and during static construction and destruction.
// All forms of new and delete live in this one file: whenever the heap
// family is linked, the whole replacement comes with it.
#include "system/mem/Heap.h"

#include <cstdlib>
#include <new>

namespace {

constexpr std::size_t kSystemHeader = 2 * sizeof(void*);

void* systemAlloc(std::size_t size, std::size_t alignment) noexcept
{
    if (alignment < kSystemHeader) alignment = kSystemHeader;
    if (size > Hw::kMaxRequest) return nullptr;
    // malloc gives 16-byte alignment; a larger one needs room to move up.
    const std::size_t extra = alignment > alignof(std::max_align_t) ? alignment : 0;
    char* raw = static_cast<char*>(std::malloc(size + kSystemHeader + extra));
    if (!raw) return nullptr;
    char* user = reinterpret_cast<char*>(Hw::roundUp(reinterpret_cast<std::uintptr_t>(raw) + kSystemHeader, alignment));
    reinterpret_cast<void**>(user)[-2] = raw;
    reinterpret_cast<std::uintptr_t*>(user)[-1] = Hw::kSystemAllocatorOwner;
    return user;
}

void* systemAllocOrThrow(std::size_t size, std::size_t alignment)
{
    for (;;) {
        if (void* p = systemAlloc(size, alignment)) return p;
        std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

void* heapAlloc(std::size_t size, std::size_t alignment, Hw::cHeap* heap) noexcept
{
    if (!heap) return nullptr;
    return heap->allocate(size, alignment < 32 ? 32 : alignment, Hw::kMemoryNormal, 0);
}

}  // namespace

namespace Hw {

void* systemAllocate(std::size_t size, std::size_t alignment) { return systemAlloc(size, alignment); }

void deallocate(void* block, uint32_t flags)
{
    if (!block) return;
    if (isSystemAllocatorBlock(block)) {
        std::free(static_cast<void**>(block)[-2]);
        return;
    }
    getBlockOwner(block)->dealloc(block, flags);
}

}  // namespace Hw

// Heap forms.
void* operator new(std::size_t size, Hw::cHeap* heap) noexcept { return heapAlloc(size, 32, heap); }
void* operator new[](std::size_t size, Hw::cHeap* heap) noexcept { return heapAlloc(size, 32, heap); }
void* operator new(std::size_t size, std::align_val_t alignment, Hw::cHeap* heap) noexcept
{
    return heapAlloc(size, static_cast<std::size_t>(alignment), heap);
}
void* operator new[](std::size_t size, std::align_val_t alignment, Hw::cHeap* heap) noexcept
{
    return heapAlloc(size, static_cast<std::size_t>(alignment), heap);
}
void operator delete(void* block, Hw::cHeap*) noexcept { Hw::deallocate(block, 0); }
void operator delete[](void* block, Hw::cHeap*) noexcept { Hw::deallocate(block, 0); }
void operator delete(void* block, std::align_val_t, Hw::cHeap*) noexcept { Hw::deallocate(block, 0); }
void operator delete[](void* block, std::align_val_t, Hw::cHeap*) noexcept { Hw::deallocate(block, 0); }

// The replaceable global forms.
void* operator new(std::size_t size) { return systemAllocOrThrow(size, __STDCPP_DEFAULT_NEW_ALIGNMENT__); }
void* operator new[](std::size_t size) { return systemAllocOrThrow(size, __STDCPP_DEFAULT_NEW_ALIGNMENT__); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return systemAlloc(size, __STDCPP_DEFAULT_NEW_ALIGNMENT__);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return systemAlloc(size, __STDCPP_DEFAULT_NEW_ALIGNMENT__);
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return systemAllocOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return systemAllocOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return systemAlloc(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return systemAlloc(size, static_cast<std::size_t>(alignment));
}

void operator delete(void* block) noexcept { Hw::deallocate(block, 0); }
void operator delete[](void* block) noexcept { Hw::deallocate(block, 0); }
void operator delete(void* block, std::size_t) noexcept { Hw::deallocate(block, 0); }
void operator delete[](void* block, std::size_t) noexcept { Hw::deallocate(block, 0); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Hw::deallocate(block, 0); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Hw::deallocate(block, 0); }
void operator delete(void* block, std::align_val_t) noexcept { Hw::deallocate(block, 0); }
void operator delete[](void* block, std::align_val_t) noexcept { Hw::deallocate(block, 0); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { Hw::deallocate(block, 0); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { Hw::deallocate(block, 0); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { Hw::deallocate(block, 0); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { Hw::deallocate(block, 0); }
