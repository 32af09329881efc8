#pragma once
// The string system: one shared, reference-counted record per CRC-32 value of
// a text, in a locked table, on the "sys::String" heap; and the small
// "sys::MetaParam" heap that holds serializable-value objects.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <new>

#include "system/mem/HeapVariable.h"
#include "system/thread/CriticalSection.h"

namespace sys {

class StringSystem {
public:
    // One heap block: this header, then the text and its terminating zero.
    struct Record {
        uint32_t hash;
        uint32_t refCount;
        const char* text;  // the record's own copy, right after the header
    };

    static constexpr size_t kStringHeapSize = 314400;
    static constexpr size_t kMetaParamHeapSize = 157200;
    static constexpr const char* kStringHeapName = "sys::String";
    static constexpr const char* kMetaParamHeapName = "sys::MetaParam";

    // The one string system. It lives for the whole run (it is never
    // destroyed, so hashed strings released late at exit stay harmless).
    static StringSystem& instance();

    // Creates the "sys::String" heap on the global heap. False when it
    // already exists or cannot be created.
    bool setup();
    // Frees every record regardless of its count, empties the table and
    // destroys the heap.
    void shutdown();
    bool isSetup() const { return stringHeapExists_; }

    // A 4-byte aligned block of the "sys::String" heap; null without the heap.
    void* allocateString(size_t size);
    // Returns a block to the heap; nothing without the heap.
    void freeString(void* block);

    bool setupMetaParam();
    void shutdownMetaParam();
    bool isMetaParamSetup() const { return metaParamHeapExists_; }
    // A 32-byte aligned block of the "sys::MetaParam" heap; null without it.
    void* allocateMetaParam(size_t size);
    void freeMetaParam(void* block);

    // The record of `hash`, shared (count + 1) when present, else a new one
    // holding `length` bytes of `text`; null when it cannot be allocated. A
    // present record is shared without comparing the texts (stored data
    // relies on hash identity); a different text is reported as a collision.
    Record* intern(uint32_t hash, const char* text, uint32_t length);
    // Count - 1; the last release unlinks and frees the record. False for null
    // and while the table is empty (after shutdown).
    bool release(Record* record);
    // Count + 1 (copying a hashed string).
    void addRef(Record* record);

    // Diagnostics and tests.
    size_t recordCount();
    uint32_t collisionCount() const { return collisions_; }

    // Backs the archives' strings with the "sys::String" heap (for example
    // lib::DynamicArray<char, Allocator>). Blocks are 4-byte aligned whatever
    // the container asks for: they hold characters.
    struct Allocator {
        using Record = StringSystem::Record;
        static void* allocate(size_t size, size_t alignment = 4)
        {
            (void)alignment;
            return instance().allocateString(size);
        }
        static void deallocate(void* block) { instance().freeString(block); }
        static Record* intern(uint32_t hash, const char* text, uint32_t length)
        {
            return instance().intern(hash, text, length);
        }
        static bool release(Record* r) { return instance().release(r); }
        static void addRef(Record* r) { instance().addRef(r); }
    };

    template <class T>
    struct StdAllocator {
        using value_type = T;
        StdAllocator() = default;
        template <class U>
        StdAllocator(const StdAllocator<U>&) noexcept
        {
        }
        T* allocate(size_t n)
        {
            void* p = instance().allocateString(n * sizeof(T));
            if (p == nullptr) throw std::bad_alloc();
            return static_cast<T*>(p);
        }
        void deallocate(T* p, size_t) noexcept { instance().freeString(p); }
        template <class U>
        bool operator==(const StdAllocator<U>&) const noexcept
        {
            return true;
        }
    };

private:
    StringSystem();
    void clearTable();

    Hw::cCriticalSection lock_;
    std::map<uint32_t, Record*> table_;
    Hw::cHeapVariable stringHeap_;
    Hw::cHeapVariable metaParamHeap_;
    std::atomic<bool> stringHeapExists_{false};
    std::atomic<bool> metaParamHeapExists_{false};
    uint32_t collisions_ = 0;
};

}  // namespace sys
