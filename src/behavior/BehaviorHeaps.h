#pragma once
// Blocks of the actor framework: from the named heap once it exists, else
// from the program's heap (tests and start-up order). Either frees with
// Hw::deallocate (or delete).
#include <cstddef>
#include <cstring>
#include <new>

#include "system/mem/Heap.h"

inline void* allocateFrom(Hw::cHeap& heap, std::size_t size, std::size_t alignment = 32)
{
    return heap.isCreated() ? heap.allocate(size, alignment) : Hw::systemAllocate(size, alignment);
}

// An actor of class T, zero-filled and constructed on the heap; null when
// the heap is exhausted.
template <class T>
T* createZeroFilled(Hw::cHeap& heap)
{
    void* block = allocateFrom(heap, sizeof(T));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(T));
    return new (block) T;
}

// The create function of an actor class: an actor of class T on the heap
// (the program's heap when null), zero-filled; null when there is no room.
template <class T>
class Behavior* createOnHeap(Hw::cHeap* heap)
{
    if (heap != nullptr) return createZeroFilled<T>(*heap);
    void* block = Hw::systemAllocate(sizeof(T), 32);
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(T));
    return new (block) T;
}
