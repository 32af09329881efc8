#pragma once
// Small helpers for objects that live on a named heap: a singleton created
// on the heap its caller names, and a block of bytes taken from a heap. Both
// free through the block's owner word, so they need not remember the heap.
#include <cstddef>
#include <cstdint>

#include "system/mem/Heap.h"

template <class T>
class HeapSingleton {
public:
    // Creates the instance on the heap; true when it exists afterwards
    // (false when the heap is missing or out of memory).
    static bool create(Hw::cHeap* heap)
    {
        if (instance_) return true;
        instance_ = new (heap) T();
        return instance_ != nullptr;
    }
    static void destroy()
    {
        delete instance_;
        instance_ = nullptr;
    }
    static T* get() { return instance_; }

private:
    static inline T* instance_ = nullptr;
};

// A block of `size` bytes from a heap, freed by release (or at the next create).
class HeapBlock {
public:
    bool create(Hw::cHeap* heap, std::size_t size)
    {
        if (block_) return true;
        block_ = heap ? heap->allocate(size, 32) : nullptr;
        return block_ != nullptr;
    }
    void release()
    {
        Hw::deallocate(block_);
        block_ = nullptr;
    }
    bool exists() const { return block_ != nullptr; }
    void* data() const { return block_; }

private:
    void* block_ = nullptr;
};
