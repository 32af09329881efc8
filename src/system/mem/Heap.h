#pragma once
// The heap family. Every allocation names the heap it comes from; heaps form
// a tree (each takes its memory from a parent), and every block handed out
// carries its owning heap in the word just before it, so any code frees a
// block without knowing its heap (`Hw::deallocate`, `operator delete`).
#include <cstddef>
#include <cstdint>
#include <new>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "system/thread/CriticalSection.h"

namespace Hw {

class cHeap;
class PrivateHeap;

// Memory kinds: 0 ordinary memory; 1 to 3 page-aligned device memory
// (alignment 4096 only in variable heaps); in physical heaps kind 2 places
// the block top-down.
enum : uint32_t {
    kMemoryNormal = 0,
    kMemoryDevice = 1,
    kMemoryTopDown = 2,
    kMemoryDeviceFilled = 3,
};

constexpr uint8_t kFillAllocated = 0xEF;
constexpr uint8_t kFillFreed = 0xEE;
// Largest request any heap considers; larger ones fail at once.
constexpr std::size_t kMaxRequest = std::size_t(1) << 46;

// Fills a block of n bytes (a multiple of 4) with one byte value; small
// blocks are filled in place with 16-byte stores instead of a call.
inline void fillBlock(void* block, uint8_t value, std::size_t n)
{
    char* c = static_cast<char*>(block);
#if defined(__SSE2__)
    if (n >= 16 && n <= 256) {
        // 16-byte stores, the last one overlapping the one before when the
        // size is not a multiple of 16.
        const __m128i v16 = _mm_set1_epi8(static_cast<char>(value));
        std::size_t i = 0;
        for (; i + 64 <= n; i += 64) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(c + i), v16);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(c + i + 16), v16);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(c + i + 32), v16);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(c + i + 48), v16);
            __asm__("" : "+r"(i));  // stays a loop of stores, not a call
        }
        if (i + 32 <= n) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(c + i), v16);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(c + i + 16), v16);
            i += 32;
        }
        if (i + 16 <= n) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(c + i), v16);
            i += 16;
        }
        if (i < n) _mm_storeu_si128(reinterpret_cast<__m128i*>(c + n - 16), v16);
        return;
    }
#endif
    if (n > 16) {
        __builtin_memset(block, value, n);
        return;
    }
    const uint64_t v = 0x0101010101010101ull * value;
    if (n >= 8) {
        __builtin_memcpy(c, &v, 8);
        __builtin_memcpy(c + n - 8, &v, 8);
    } else if (n >= 4) {
        __builtin_memcpy(c, &v, 4);
    }
}

// Sizes given to heaps are rounded up to a multiple of 4.
constexpr std::size_t align4(std::size_t x) { return (x + 3) & ~std::size_t(3); }
// Alignments are rounded up to a multiple of the machine word, so every
// header stays word-aligned; 0 counts as the smallest alignment.
constexpr std::size_t alignWord(std::size_t a)
{
    return a <= sizeof(void*) ? sizeof(void*) : (a + sizeof(void*) - 1) / sizeof(void*) * sizeof(void*);
}
// The next multiple of a at or above x (a need not be a power of two).
inline std::uintptr_t roundUp(std::uintptr_t x, std::size_t a)
{
    if ((a & (a - 1)) == 0) return (x + a - 1) & ~(std::uintptr_t(a) - 1);
    return (x + a - 1) / a * a;
}

// The word before every block: its owning heap, or the mark of the C
// allocator for blocks of the unqualified `operator new`.
inline cHeap* getBlockOwner(const void* block)
{
    return static_cast<cHeap* const*>(block)[-1];
}
// The owner mark of blocks that came from the C allocator. It is not a
// canonical x86-64 address, so it can never be a heap.
constexpr std::uintptr_t kSystemAllocatorOwner = 0xA110C0000000C0DEull;
inline bool isSystemAllocatorBlock(const void* block)
{
    return reinterpret_cast<std::uintptr_t>(getBlockOwner(block)) == kSystemAllocatorOwner;
}

// A block from the C allocator in the program-wide block format (the
// unqualified `operator new` uses it); null when the system has no memory.
void* systemAllocate(std::size_t size, std::size_t alignment);

// Frees a block through the owner word before it; null is ignored. This is
// the deallocator of the containers and of everything allocated with an
// explicit heap.
void deallocate(void* block, uint32_t flags = 0);

// The diagnostic sink for heap messages. Its body is empty: nothing depends
// on it.
void debugPrint(const char* format, ...);

// Faults the heaps detect and that a developer must see (a work heap that
// cannot be created, a heap destroyed while it still has children, a block
// freed to the wrong heap) are reported through this handler. The default
// writes the text to standard error; null restores it.
using HeapErrorHandler = void (*)(const char* message);
void setHeapErrorHandler(HeapErrorHandler handler);
void reportHeapError(const char* format, ...) __attribute__((format(printf, 1, 2)));

class cHeap : public cLockedResource {
public:
    cHeap() = default;
    virtual ~cHeap();
    cHeap(const cHeap&) = delete;
    cHeap& operator=(const cHeap&) = delete;

    // Returns the heap to its just-created state (fixed: every block free;
    // one-time: the reset). The others do nothing.
    virtual void initialize() {}
    // Gives the heap's memory back and deletes the lock.
    virtual void destroy() = 0;
    virtual bool isCreated() const = 0;
    virtual std::size_t getTotalSize() const = 0;
    virtual std::size_t getUsedSize() const = 0;
    virtual std::size_t getFreeSize() const = 0;
    // Iteration over live blocks: null asks for the first; null at the end.
    virtual void* getNextBlock(void* block) { (void)block; return nullptr; }
    virtual std::size_t getBlockSize(const void* block) const { (void)block; return 0; }
    virtual std::size_t getHeaderSize() const { return 0; }
    virtual std::size_t getChildHeapsSize() const { return 0; }
    // Size bins of the physical kind; called before create.
    virtual void enableSizeBins(bool on) { (void)on; }
    // Hands a child variable heap its own private heap, and takes it back.
    virtual bool createChildArea(PrivateHeap** handle, std::size_t size) = 0;
    virtual void releaseChildArea(PrivateHeap** handle, std::size_t size) = 0;
    // The user pointer, or null. Flags are passed through; no kind reads them.
    virtual void* alloc(std::size_t size, std::size_t alignment, uint32_t memoryKind, uint32_t flags) = 0;
    // Null is ignored.
    virtual void dealloc(void* block, uint32_t flags) = 0;

    void setFallbackHeap(cHeap* heap) { fallback_ = heap; }
    void clearFallbackHeap() { fallback_ = nullptr; }
    cHeap* getFallbackHeap() const { return fallback_; }
    void setName(const char* name) { name_ = name; }
    const char* getName() const { return name_ ? name_ : ""; }
    cHeap* getParentHeap() const { return parent_; }
    cHeap* getFirstChildHeap() const { return firstChild_; }
    cHeap* getNextSiblingHeap() const { return nextSibling_; }

    // alloc on this heap; when that fails and a fallback is set, once on the
    // fallback (whose own fallback is not tried).
    void* allocate(std::size_t size, std::size_t alignment, uint32_t memoryKind = kMemoryNormal, uint32_t flags = 0);
    // dealloc on the block's owner, whichever heap it is called on.
    void free(void* block, uint32_t flags = 0) { deallocate(block, flags); }

protected:
    // Queries take the lock too; they are const, the lock is not.
    cCriticalSection& queryLock() const { return const_cast<cCriticalSection&>(cs_); }
    using QueryGuard = ScopedLock<cCriticalSection>;

    void appendToParent(cHeap* parent);
    void unlinkFromParent();
    // True when the heap may go: a heap that still has children is reported
    // and kept, so nothing is left pointing into freed memory.
    bool checkNoChildren();
    // True (and nothing reported) when the block's owner word names this heap.
    bool checkOwner(const void* block);
    void clearLinks();

    cHeap* fallback_ = nullptr;
    cHeap* parent_ = nullptr;
    cHeap* nextSibling_ = nullptr;
    cHeap* firstChild_ = nullptr;
    const char* name_ = nullptr;
};

}  // namespace Hw

// Object allocation from a heap: 32-byte aligned (or the type's alignment
// when larger), retried once on the heap's fallback; null when both fail.
// Free with `delete` (any form) or `Hw::deallocate`.
void* operator new(std::size_t size, Hw::cHeap* heap) noexcept;
void* operator new[](std::size_t size, Hw::cHeap* heap) noexcept;
void* operator new(std::size_t size, std::align_val_t alignment, Hw::cHeap* heap) noexcept;
void* operator new[](std::size_t size, std::align_val_t alignment, Hw::cHeap* heap) noexcept;
// Called only when a constructor throws.
void operator delete(void* block, Hw::cHeap* heap) noexcept;
void operator delete[](void* block, Hw::cHeap* heap) noexcept;
void operator delete(void* block, std::align_val_t alignment, Hw::cHeap* heap) noexcept;
void operator delete[](void* block, std::align_val_t alignment, Hw::cHeap* heap) noexcept;
