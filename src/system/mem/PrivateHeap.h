#pragma once
// A growable private heap: the memory source under every variable heap, an
// allocator of its own over the memory it reserves. Small chunks are carved
// from arenas the heap takes from the system a megabyte at a time and kept,
// once freed, on a free list per size class for the next request of that
// class; large ones are mapped on their own (address space only, committed
// as it is touched) and go back to the system as soon as they are freed.
// Destroying the heap returns everything it still holds.
//
// The private heap does no locking: its owner's lock is its only guard.
#include <cstddef>
#include <cstdint>

namespace Hw {

class PrivateHeap {
public:
    // Chunks of this size or more are mapped on their own.
    static constexpr std::size_t kMapThreshold = 256 * 1024;

    PrivateHeap() = default;
    ~PrivateHeap() { releaseAll(); }
    PrivateHeap(const PrivateHeap&) = delete;
    PrivateHeap& operator=(const PrivateHeap&) = delete;

    // Null when the system cannot supply the memory. The result is aligned
    // to 16 bytes.
    void* alloc(std::size_t size);
    // Null is ignored.
    void free(void* p);
    // True when freeing this chunk hands its pages straight back to the
    // system (later touches fault, so filling it first is pointless).
    static bool returnsToSystem(const void* p);

    std::size_t liveChunks() const { return liveChunks_; }
    // Frees every chunk still held.
    void releaseAll();

    static constexpr std::size_t kArenaSize = std::size_t(1) << 20;
    static constexpr int kClassCount = 96;

private:
    struct Chunk {
        Chunk* prev;           // mapped chunks: the list of them; small: unused
        Chunk* next;           // mapped chunks: the list; small, when free: the class's free list
        std::size_t mapBytes;  // bytes mapped for this chunk; 0 for a small chunk
        std::size_t sizeClass;
    };
    static_assert(sizeof(Chunk) % 16 == 0, "chunk header keeps 16-byte alignment");
    struct Arena {
        Arena* next;
        std::size_t reserved;
    };
    static_assert(sizeof(Arena) % 16 == 0, "arena header keeps 16-byte alignment");

    void* allocSmall(std::size_t total);

    Chunk* head_ = nullptr;  // mapped chunks
    Arena* arenas_ = nullptr;
    char* arenaNext_ = nullptr;
    char* arenaEnd_ = nullptr;
    Chunk* freeLists_[kClassCount] = {};
    std::size_t liveChunks_ = 0;
};

// Counter record of the child-heap wrappers: the wrappers raise and lower
// its second word by the size given to the child.
struct HeapCounterRecord {
    int64_t first;
    int64_t second;
};

// Thin wrappers over private heaps. The variable heaps do the same work
// inline; nothing else calls these.
bool win32HeapCreate(PrivateHeap** handle);
void win32HeapDestroy(PrivateHeap* handle);
bool win32HeapCreateChild(PrivateHeap** handle, std::size_t size, uint32_t unused, HeapCounterRecord* counters);
void win32HeapReleaseChild(PrivateHeap* handle, std::size_t size, uint32_t unused, HeapCounterRecord* counters);
void* win32HeapAlloc(PrivateHeap* handle, std::size_t size);
void win32HeapFree(PrivateHeap* handle, void* p);

}  // namespace Hw
