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

}  // namespace

void* PrivateHeap::alloc(std::size_t size)
{
    if (size > (std::size_t(1) << 47)) return nullptr;
    const std::size_t total = size + sizeof(Chunk);
    Chunk* c;
    std::size_t mapBytes = 0;
    if (total >= kMapThreshold) {
        const std::size_t page = pageSize();
        mapBytes = (total + page - 1) / page * page;
        void* m = mmap(nullptr, mapBytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (m == MAP_FAILED) return nullptr;
        c = static_cast<Chunk*>(m);
    } else {
        c = static_cast<Chunk*>(std::malloc(total));
        if (!c) return nullptr;
    }
    c->prev = nullptr;
    c->next = head_;
    c->mapBytes = mapBytes;
    c->reserved = 0;
    if (head_) head_->prev = c;
    head_ = c;
    ++liveChunks_;
    return c + 1;
}

void PrivateHeap::free(void* p)
{
    if (!p) return;
    Chunk* c = static_cast<Chunk*>(p) - 1;
    if (c->prev) c->prev->next = c->next;
    else head_ = c->next;
    if (c->next) c->next->prev = c->prev;
    --liveChunks_;
    if (c->mapBytes) munmap(c, c->mapBytes);
    else std::free(c);
}

bool PrivateHeap::returnsToSystem(const void* p)
{
    return p && (static_cast<const Chunk*>(p) - 1)->mapBytes != 0;
}

void PrivateHeap::releaseAll()
{
    while (head_) free(head_ + 1);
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
