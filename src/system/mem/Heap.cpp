#include "system/mem/Heap.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace Hw {

namespace {

void defaultHeapErrorHandler(const char* message) { std::fprintf(stderr, "%s\n", message); }

std::atomic<HeapErrorHandler> g_heapErrorHandler{&defaultHeapErrorHandler};

}  // namespace

void debugPrint(const char*, ...) {}

void setHeapErrorHandler(HeapErrorHandler handler)
{
    g_heapErrorHandler.store(handler ? handler : &defaultHeapErrorHandler, std::memory_order_release);
}

void reportHeapError(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    g_heapErrorHandler.load(std::memory_order_acquire)(text);
}

cHeap::~cHeap() = default;

void* cHeap::allocate(std::size_t size, std::size_t alignment, uint32_t memoryKind, uint32_t flags)
{
    void* p = alloc(size, alignment, memoryKind, flags);
    if (!p && fallback_) p = fallback_->alloc(size, alignment, memoryKind, flags);
    return p;
}

void cHeap::appendToParent(cHeap* parent)
{
    parent_ = parent;
    nextSibling_ = nullptr;
    if (!parent) return;
    ScopedLock<cHeap> guard(*parent);
    cHeap** link = &parent->firstChild_;
    while (*link) link = &(*link)->nextSibling_;
    *link = this;
}

void cHeap::unlinkFromParent()
{
    if (parent_) {
        ScopedLock<cHeap> guard(*parent_);
        for (cHeap** link = &parent_->firstChild_; *link; link = &(*link)->nextSibling_) {
            if (*link == this) {
                *link = nextSibling_;
                break;
            }
        }
    }
    nextSibling_ = nullptr;
}

bool cHeap::checkNoChildren()
{
    if (!firstChild_) return true;
    reportHeapError("ASSERT:heap \"%s\" destroyed while its child heap \"%s\" still exists; the heap is kept",
                    getName(), firstChild_->getName());
    return false;
}

bool cHeap::checkOwner(const void* block)
{
    if (getBlockOwner(block) == this) return true;
    reportHeapError("ASSERT:block %p freed to heap \"%s\" but it does not belong to it; ignored", block, getName());
    return false;
}

void cHeap::clearLinks()
{
    parent_ = nullptr;
    nextSibling_ = nullptr;
    firstChild_ = nullptr;
}

}  // namespace Hw
