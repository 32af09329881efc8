#pragma once
// A pool of elements of one type over a fixed heap, with a lock.
#include <new>
#include <utility>

#include "system/mem/HeapFixed.h"
#include "system/thread/CriticalSection.h"

template <class T>
class FixedElementFactory {
public:
    FixedElementFactory() = default;
    FixedElementFactory(const FixedElementFactory&) = delete;
    FixedElementFactory& operator=(const FixedElementFactory&) = delete;

    // Frees the block, deletes the lock, frees every live element's block
    // back to the pool (no element destructor runs) and destroys the pool.
    ~FixedElementFactory()
    {
        if (block_) {
            Hw::deallocate(block_, 0);
            block_ = nullptr;
        }
        lock_.terminate();
        if (pool_.isCreated()) freeAll();
        pool_.destroy();
    }

    // Creates the pool with room for count elements on the parent heap.
    bool initialize(uint32_t count, Hw::cHeap* parent, const char* name)
    {
        if (!pool_.create(sizeof(T), count, alignof(T) < 32 ? 32 : alignof(T), parent, name)) return false;
        lock_.initialize();
        return true;
    }

    template <class... Args>
    T* create(Args&&... args)
    {
        Hw::ScopedLock<Hw::cCriticalSection> guard(lock_);
        void* p = pool_.allocateBlock();
        return p ? new (p) T(std::forward<Args>(args)...) : nullptr;
    }

    void destroy(T* element)
    {
        if (!element) return;
        Hw::ScopedLock<Hw::cCriticalSection> guard(lock_);
        element->~T();
        pool_.freeBlock(element);
    }

    // Frees every live block of the pool (the next one is fetched before
    // each free); no element destructor runs.
    void freeAll()
    {
        void* block = pool_.getNextBlock(nullptr);
        while (block) {
            void* next = pool_.getNextBlock(block);
            ::operator delete(block);
            block = next;
        }
    }

    Hw::cHeapFixed& getPool() { return pool_; }
    // A block from any heap that the factory frees at its end.
    void setBlock(void* block) { block_ = block; }
    void* getBlock() const { return block_; }

private:
    Hw::cHeapFixed pool_;
    void* block_ = nullptr;
    Hw::cCriticalSection lock_;
};
