#pragma once
// The array family: one interface with three ways of owning storage.
//  - `lib::StaticArray`: N elements inside the object; never grows.
//  - `lib::AllocatedArray`: storage taken once from a heap; never grows.
//  - `lib::DynamicArray`: grows through its allocator (32 elements first,
//    then doubling).
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#include "system/container/AllocatorProxy.h"
#include "system/container/Allocators.h"

namespace lib {

template <class T>
class Array {
public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    // Forgets the storage; frees and destroys nothing.
    virtual ~Array()
    {
        storage_ = nullptr;
        size_ = 0;
        capacity_ = 0;
    }
    Array(const Array&) = delete;
    Array& operator=(const Array&) = delete;

    virtual uint32_t getCapacity() const { return capacity_; }

    // False when there is no storage or the array is full.
    virtual bool pushBack(const T& element)
    {
        if (!storage_ || size_ >= capacity_) return false;
        new (&storage_[size_]) T(element);
        ++size_;
        return true;
    }

    // Inserts before position and returns it; returns end() without
    // inserting when there is no storage, the array is full or the position
    // is not within the array.
    virtual T* insert(T* position, const T& element)
    {
        if (!storage_ || size_ >= capacity_ || position < begin() || position > end()) return end();
        if (position == end()) {
            new (end()) T(element);
        } else {
            T copy(element);  // the element may live in this array
            new (end()) T(std::move(storage_[size_ - 1]));
            for (T* p = end() - 1; p > position; --p) *p = std::move(*(p - 1));
            *position = std::move(copy);
        }
        ++size_;
        return position;
    }

    // Exchanges storage, size and capacity. Refused (false) when either
    // array keeps its elements inside the object.
    virtual bool swap(Array& other)
    {
        if (&other == this) return true;
        if (hasInlineStorage() || other.hasInlineStorage()) return false;
        std::swap(storage_, other.storage_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
        return true;
    }

    virtual void reserve(uint32_t count) { (void)count; }

    // Removes the element at position, moving the later ones down one
    // place; returns the position (end() for a position outside the
    // elements, nothing removed).
    T* erase(T* position)
    {
        if (!storage_ || position < begin() || position >= end()) return end();
        for (T* p = position; p + 1 < end(); ++p) *p = std::move(*(p + 1));
        storage_[size_ - 1].~T();
        --size_;
        return position;
    }

    uint32_t size() const { return size_; }
    // The recorded capacity (getCapacity answers the limit, which a
    // DynamicArray does not have).
    uint32_t capacity() const { return capacity_; }
    bool empty() const { return size_ == 0; }
    T& operator[](uint32_t i) { return storage_[i]; }
    const T& operator[](uint32_t i) const { return storage_[i]; }
    T* data() { return storage_; }
    const T* data() const { return storage_; }
    T* begin() { return storage_; }
    T* end() { return storage_ + size_; }
    const T* begin() const { return storage_; }
    const T* end() const { return storage_ + size_; }

    // Destroys every element; the storage stays.
    void clear()
    {
        destroyElements();
        size_ = 0;
    }

protected:
    Array() = default;
    Array(T* storage, uint32_t capacity) : storage_(storage), capacity_(capacity) {}

    virtual bool hasInlineStorage() const { return false; }
    void destroyElements()
    {
        if constexpr (!std::is_trivially_destructible_v<T>)
            for (uint32_t i = 0; i < size_; ++i) storage_[i].~T();
    }

    T* storage_ = nullptr;
    uint32_t size_ = 0;
    uint32_t capacity_ = 0;
};

template <class T, uint32_t N>
class StaticArray : public Array<T> {
public:
    StaticArray() : Array<T>(reinterpret_cast<T*>(buffer_), N) {}
    ~StaticArray() override { this->destroyElements(); }

protected:
    bool hasInlineStorage() const override { return true; }

private:
    alignas(T) unsigned char buffer_[sizeof(T) * N];
};

template <class T>
class AllocatedArray : public Array<T> {
public:
    AllocatedArray() = default;
    ~AllocatedArray() override { releaseStorage(); }

    // Releases any storage, then takes room for count elements from the
    // heap through a new allocator handle. False when that fails.
    bool allocate(uint32_t count, Hw::cHeap* heap)
    {
        releaseStorage();
        allocator_ = helper::AllocatorProxy::forHeap(heap);
        if (allocator_.empty()) return false;
        void* p = allocator_.allocate(static_cast<std::size_t>(count) * sizeof(T));
        if (!p) {
            allocator_.release();
            return false;
        }
        this->storage_ = static_cast<T*>(p);
        this->capacity_ = count;
        this->size_ = 0;
        return true;
    }

    const helper::AllocatorProxy& getAllocator() const { return allocator_; }

private:
    void releaseStorage()
    {
        this->destroyElements();
        if (this->storage_) allocator_.deallocate(this->storage_);
        this->storage_ = nullptr;
        this->size_ = 0;
        this->capacity_ = 0;
        allocator_.release();
    }

    helper::AllocatorProxy allocator_;
};

template <class T, class Allocator = sys::GlobalAllocator>
class DynamicArray : public Array<T> {
public:
    static constexpr uint32_t kFirstRoom = 32;
    static constexpr uint32_t kUnlimited = 0xFFFFFFFFu;

    DynamicArray() = default;
    explicit DynamicArray(const Allocator& allocator) : allocator_(allocator) {}
    ~DynamicArray() override
    {
        this->destroyElements();
        if (this->storage_) allocator_.deallocate(this->storage_);
        this->storage_ = nullptr;
        this->size_ = 0;
        this->capacity_ = 0;
    }

    // No fixed limit.
    uint32_t getCapacity() const override { return kUnlimited; }

    bool pushBack(const T& element) override
    {
        if (this->size_ >= this->capacity_) {
            if (this->storage_ && &element >= this->begin() && &element < this->end()) {
                T copy(element);  // growing moves the element
                grow();
                return Array<T>::pushBack(copy);
            }
            grow();
        }
        return Array<T>::pushBack(element);
    }

    T* insert(T* position, const T& element) override
    {
        if (this->size_ >= this->capacity_ && position >= this->begin() && position <= this->end()) {
            const auto index = static_cast<uint32_t>(position - this->begin());
            T copy(element);
            grow();
            return Array<T>::insert(this->begin() + index, copy);
        }
        return Array<T>::insert(position, element);
    }

    // Nothing when the capacity already reaches count; else room for at
    // least 32 elements is taken (nothing happens when the allocator cannot
    // give it), the elements move over and the capacity becomes count.
    void reserve(uint32_t count) override
    {
        if (this->capacity_ >= count) return;
        const uint32_t room = count < kFirstRoom ? kFirstRoom : count;
        T* fresh = static_cast<T*>(allocator_.allocate(static_cast<std::size_t>(room) * sizeof(T), 32));
        if (!fresh) return;
        for (uint32_t i = 0; i < this->size_; ++i) new (&fresh[i]) T(std::move_if_noexcept(this->storage_[i]));
        this->destroyElements();
        if (this->storage_) allocator_.deallocate(this->storage_);
        this->storage_ = fresh;
        this->capacity_ = count;
    }

    const Allocator& getAllocator() const { return allocator_; }

private:
    void grow()
    {
        const uint32_t c = this->capacity_;
        if (c == 0) reserve(kFirstRoom);
        else if (c <= 0x7FFFFFFFu) reserve(c * 2);
    }

    Allocator allocator_;
};

}  // namespace lib
