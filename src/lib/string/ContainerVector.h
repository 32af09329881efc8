#pragma once
// A minimal vector whose storage comes from a heap it was given.
//
// Storage grows only to exactly the size needed: an insertion that does not
// fit allocates one new block of exactly the new count (32-byte aligned) from
// the heap, moves the elements before the insertion point, the inserted ones
// and those after it into it, and frees the old block. When the heap cannot
// supply the block the insertion answers false and the vector is unchanged.
// Clearing keeps the block; destruction frees it. The data pointer is null
// while nothing was ever stored.
//
// A vector can also be handed storage that it does not own (`borrow`): a
// region of a larger block whose owner frees it, such as a parsed document's
// node pool. It is used like the vector's own block but never freed by the
// vector; an insertion that does not fit moves the elements into a block of
// the vector's own, as above.
//
// Counts are kept in 31 bits: an insertion that would pass kMaxCount
// elements answers false.
//
// Elements are moved with their move constructor, which must not throw.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "system/mem/Heap.h"

template <class T>
class cContainerVector {
    static_assert(std::is_nothrow_move_constructible_v<T>, "elements are relocated by moving");

public:
    static constexpr size_t kMaxCount = 0x7FFFFFFF;

    explicit cContainerVector(Hw::cHeap* heap) : heap_(heap) {}
    // Borrowing `count` constructed elements at storage (see borrow).
    cContainerVector(Hw::cHeap* heap, T* storage, size_t count)
        : heap_(heap), begin_(storage), size_(uint32_t(count)), capacity_(uint32_t(count)),
          borrowed_(storage != nullptr)
    {
    }
    cContainerVector(const cContainerVector&) = delete;
    cContainerVector& operator=(const cContainerVector&) = delete;
    // Takes the other's storage and heap; the other is left empty.
    cContainerVector(cContainerVector&& other) noexcept
        : heap_(other.heap_), begin_(other.begin_), size_(other.size_), capacity_(other.capacity_),
          borrowed_(other.borrowed_)
    {
        other.forget();
    }
    cContainerVector& operator=(cContainerVector&& other) noexcept
    {
        if (this != &other) {
            release();
            heap_ = other.heap_;
            begin_ = other.begin_;
            size_ = other.size_;
            capacity_ = other.capacity_;
            borrowed_ = other.borrowed_;
            other.forget();
        }
        return *this;
    }
    ~cContainerVector()
    {
        if (begin_ == nullptr) return;
        destroyRange(begin_, end());
        if (!borrowed_) Hw::deallocate(begin_);
    }

    Hw::cHeap* heap() const { return heap_; }
    size_t size() const { return size_; }
    size_t capacity() const { return capacity_; }
    bool empty() const { return size_ == 0; }
    // True when the storage is a region that another owner frees.
    bool isBorrowed() const { return borrowed_; }
    T* begin() { return begin_; }
    T* end() { return begin_ + size_; }
    const T* begin() const { return begin_; }
    const T* end() const { return begin_ + size_; }
    T* data() { return begin_; }
    const T* data() const { return begin_; }
    T& operator[](size_t i) { return begin_[i]; }
    const T& operator[](size_t i) const { return begin_[i]; }

    // Destroys the elements; the block stays.
    void clear()
    {
        destroyRange(begin_, end());
        size_ = 0;
    }

    // Gives up the current elements and block, then takes the `count`
    // constructed elements at storage as the contents, storage and capacity
    // together. The vector never frees storage; the elements are destroyed
    // as usual.
    void borrow(T* storage, size_t count)
    {
        release();
        begin_ = storage;
        size_ = capacity_ = uint32_t(count);
        borrowed_ = true;
    }

    // Inserts `count` copies of the elements at `source` (which must not lie
    // inside this vector) before position `at`.
    bool insert(size_t at, const T* source, size_t count)
    {
        return insertWith(at, count, [&](T* to) {
            if constexpr (std::is_trivially_copyable_v<T>) {
                std::memcpy(static_cast<void*>(to), source, count * sizeof(T));
            } else {
                for (size_t i = 0; i < count; ++i) new (to + i) T(source[i]);
            }
        });
    }
    // Inserts `count` copies of one value before position `at`.
    bool insertFill(size_t at, size_t count, const T& value)
    {
        return insertWith(at, count, [&](T* to) {
            for (size_t i = 0; i < count; ++i) new (to + i) T(value);
        });
    }
    // Inserts one element, taken by moving.
    bool insertMoved(size_t at, T&& value)
    {
        return insertWith(at, 1, [&](T* to) { new (to) T(std::move(value)); });
    }
    bool pushBack(const T& value) { return insert(size(), &value, 1); }
    bool pushBackMoved(T&& value) { return insertMoved(size(), std::move(value)); }

    // Removes `count` elements from position `at`; the later ones move down,
    // order kept. The block stays.
    void erase(size_t at, size_t count)
    {
        const size_t n = size();
        if (at >= n) return;
        if (count > n - at) count = n - at;
        if (count == 0) return;
        T* first = begin_ + at;
        T* last = first + count;
        T* e = end();
        if constexpr (std::is_trivially_copyable_v<T>) {
            std::memmove(static_cast<void*>(first), last, size_t(e - last) * sizeof(T));
        } else {
            for (T* p = first; last != e; ++p, ++last) *p = std::move(*last);
        }
        destroyRange(e - count, e);
        size_ = uint32_t(n - count);
    }

    // Inserts `count` elements before position `at`, constructed in place by
    // construct(first) into uninitialised storage (it must not throw).
    template <class Construct>
    bool insertConstructed(size_t at, size_t count, Construct construct)
    {
        return insertWith(at, count, construct);
    }

private:
    static void destroyRange(T* first, T* last)
    {
        if constexpr (!std::is_trivially_destructible_v<T>)
            for (T* p = first; p != last; ++p) p->~T();
    }

    // Moves [first, last) into uninitialised storage at `to`.
    static void relocate(T* first, T* last, T* to)
    {
        if constexpr (std::is_trivially_copyable_v<T>) {
            if (first != last) std::memcpy(static_cast<void*>(to), first, size_t(last - first) * sizeof(T));
        } else {
            for (T* p = first; p != last; ++p, ++to) {
                new (to) T(std::move(*p));
                p->~T();
            }
        }
    }

    template <class Construct>
    bool insertWith(size_t at, size_t count, Construct construct)
    {
        const size_t n = size();
        if (at > n) at = n;
        if (count == 0) return true;
        if (count > kMaxCount - n || count > (size_t(-1) / sizeof(T)) - n) return false;
        if (n + count <= capacity()) {
            // Room in the block: open a gap at `at` from the back.
            T* gap = begin_ + at;
            if constexpr (std::is_trivially_copyable_v<T>) {
                std::memmove(static_cast<void*>(gap + count), gap, (n - at) * sizeof(T));
            } else {
                for (T* p = end(); p != gap;) {
                    --p;
                    new (p + count) T(std::move(*p));
                    p->~T();
                }
            }
            construct(gap);
            size_ = uint32_t(n + count);
            return true;
        }
        if (heap_ == nullptr) return false;
        T* block = static_cast<T*>(heap_->allocate((n + count) * sizeof(T), alignof(T) > 32 ? alignof(T) : 32));
        if (block == nullptr) return false;
        relocate(begin_, begin_ + at, block);
        construct(block + at);
        relocate(begin_ + at, end(), block + at + count);
        if (begin_ != nullptr && !borrowed_) Hw::deallocate(begin_);
        begin_ = block;
        size_ = capacity_ = uint32_t(n + count);
        borrowed_ = false;
        return true;
    }

    void forget()
    {
        begin_ = nullptr;
        size_ = capacity_ = 0;
        borrowed_ = false;
    }

    void release()
    {
        if (begin_ == nullptr) return;
        destroyRange(begin_, end());
        if (!borrowed_) Hw::deallocate(begin_);
        forget();
    }

    Hw::cHeap* heap_;
    T* begin_ = nullptr;
    uint32_t size_ = 0;
    uint32_t capacity_ : 31 = 0;
    uint32_t borrowed_ : 1 = false;
};
