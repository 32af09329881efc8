#pragma once
#include <cstdint>
#include <new>
#include <utility>

#include "system/mem/Heap.h"

namespace lib {

// A fixed array whose storage is allocated once from a heap (or attached
// from outside, then not freed).
template <class T>
class OwnedFixedArray {
public:
    OwnedFixedArray() = default;
    ~OwnedFixedArray() { release(); }
    OwnedFixedArray(const OwnedFixedArray&) = delete;
    OwnedFixedArray& operator=(const OwnedFixedArray&) = delete;

    // Room for n elements from the heap; refused when storage exists.
    bool allocate(uint32_t n, Hw::cHeap* heap)
    {
        if (storage_ || !heap) return false;
        void* p = heap->allocate(sizeof(T) * static_cast<std::size_t>(n), 32, Hw::kMemoryNormal, 0);
        if (!p) return false;
        storage_ = static_cast<T*>(p);
        capacity_ = n;
        count_ = 0;
        owns_ = true;
        return true;
    }
    // Uses storage that someone else owns; refused when storage exists.
    bool attach(T* storage, uint32_t capacity)
    {
        if (storage_ || !storage) return false;
        storage_ = storage;
        capacity_ = capacity;
        count_ = 0;
        owns_ = false;
        return true;
    }
    void release()
    {
        for (uint32_t i = 0; i < count_; ++i) storage_[i].~T();
        count_ = 0;
        if (owns_) Hw::deallocate(storage_, 0);
        owns_ = false;
        storage_ = nullptr;
        capacity_ = 0;
    }

    bool pushBack(const T& element)
    {
        if (!storage_ || count_ >= capacity_) return false;
        new (&storage_[count_]) T(element);
        ++count_;
        return true;
    }
    // Moves the later elements down one place; returns the position (end()
    // for a position outside the elements).
    T* erase(T* position)
    {
        if (position < storage_ || position >= storage_ + count_) return storage_ + count_;
        for (T* p = position; p + 1 < storage_ + count_; ++p) *p = std::move(*(p + 1));
        storage_[count_ - 1].~T();
        --count_;
        return position;
    }

    uint32_t size() const { return count_; }
    uint32_t capacity() const { return capacity_; }
    bool ownsStorage() const { return owns_; }
    T& operator[](uint32_t i) { return storage_[i]; }
    const T& operator[](uint32_t i) const { return storage_[i]; }
    T* begin() { return storage_; }
    T* end() { return storage_ + count_; }

private:
    T* storage_ = nullptr;
    uint32_t capacity_ = 0;
    uint32_t count_ = 0;
    bool owns_ = false;
};

}  // namespace lib
