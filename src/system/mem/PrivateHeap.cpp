#include "system/mem/PrivateHeap.h"

#include <cstdlib>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

namespace Hw {

namespace {

std::size_t pageSize()
{
    static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return size;
}

// Size classes of small chunks (header included): steps of 16 bytes up to
// 1 KiB, then four steps per power of two up to the mapping threshold.
struct SizeClass {
    int index;
    std::size_t size;
};

inline SizeClass sizeClassOf(std::size_t total)
{
    if (total <= 1024) {
        const std::size_t i = (total - 1) >> 4;
        return {static_cast<int>(i), (i + 1) << 4};
    }
    const int k = 63 - __builtin_clzll(static_cast<unsigned long long>(total - 1));  // 10 .. 17
    const std::size_t q = (total - 1) >> (k - 2);                                     // 4 .. 7
    return {64 + (k - 10) * 4 + static_cast<int>(q - 4), (q + 1) << (k - 2)};
}

}  // namespace

void* PrivateHeap::allocSmall(std::size_t total)
{
    const SizeClass sc = sizeClassOf(total);
    Chunk* c = freeLists_[sc.index];
    if (c) {
        freeLists_[sc.index] = c->next;
    } else {
        if (static_cast<std::size_t>(arenaEnd_ - arenaNext_) < sc.size) {
            // The arenas come from the C allocator, so leak checkers see into them.
            auto* arena = static_cast<Arena*>(std::malloc(kArenaSize));
            if (!arena) return nullptr;
            arena->next = arenas_;
            arena->reserved = 0;
            arenas_ = arena;
            arenaNext_ = reinterpret_cast<char*>(arena + 1);
            arenaEnd_ = reinterpret_cast<char*>(arena) + kArenaSize;
        }
        c = reinterpret_cast<Chunk*>(arenaNext_);
        arenaNext_ += sc.size;
        c->mapBytes = 0;
        c->sizeClass = static_cast<std::size_t>(sc.index);
    }
    c->prev = nullptr;
    c->next = nullptr;
    ++liveChunks_;
    return c + 1;
}

void* PrivateHeap::alloc(std::size_t size)
{
    if (size > (std::size_t(1) << 47)) return nullptr;
    const std::size_t total = size + sizeof(Chunk);
    if (total < kMapThreshold) return allocSmall(total);
    const std::size_t page = pageSize();
    const std::size_t mapBytes = (total + page - 1) / page * page;
    void* m = mmap(nullptr, mapBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (m == MAP_FAILED) return nullptr;
    Chunk* c = static_cast<Chunk*>(m);
    c->prev = nullptr;
    c->next = head_;
    c->mapBytes = mapBytes;
    c->sizeClass = 0;
    if (head_) head_->prev = c;
    head_ = c;
    ++liveChunks_;
    return c + 1;
}

void PrivateHeap::free(void* p)
{
    if (!p) return;
    Chunk* c = static_cast<Chunk*>(p) - 1;
    --liveChunks_;
    if (c->mapBytes == 0) {
        c->next = freeLists_[c->sizeClass];
        freeLists_[c->sizeClass] = c;
        return;
    }
    if (c->prev) c->prev->next = c->next;
    else head_ = c->next;
    if (c->next) c->next->prev = c->prev;
    munmap(c, c->mapBytes);
}

bool PrivateHeap::returnsToSystem(const void* p)
{
    return p && (static_cast<const Chunk*>(p) - 1)->mapBytes != 0;
}

void PrivateHeap::releaseAll()
{
    while (head_) free(head_ + 1);
    while (arenas_) {
        Arena* next = arenas_->next;
        std::free(arenas_);
        arenas_ = next;
    }
    arenaNext_ = arenaEnd_ = nullptr;
    for (Chunk*& list : freeLists_) list = nullptr;
    liveChunks_ = 0;
}

bool win32HeapCreate(PrivateHeap** handle)
{
    if (!handle) return false;
    *handle = new (std::nothrow) PrivateHeap();
    return *handle != nullptr;
}

void win32HeapDestroy(PrivateHeap* handle) { delete handle; }

bool win32HeapCreateChild(PrivateHeap** handle, std::size_t size, uint32_t, HeapCounterRecord* counters)
{
    if (!win32HeapCreate(handle)) return false;
    if (counters) counters->second -= static_cast<int64_t>(size);
    return true;
}

void win32HeapReleaseChild(PrivateHeap* handle, std::size_t size, uint32_t, HeapCounterRecord* counters)
{
    if (counters) counters->second += static_cast<int64_t>(size);
    win32HeapDestroy(handle);
}

void* win32HeapAlloc(PrivateHeap* handle, std::size_t size) { return handle ? handle->alloc(size) : nullptr; }

void win32HeapFree(PrivateHeap* handle, void* p)
{
    if (handle) handle->free(p);
}

}  // namespace Hw
