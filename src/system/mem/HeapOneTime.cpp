#include "system/mem/HeapOneTime.h"

namespace Hw {

cHeapOneTime::~cHeapOneTime()
{
    cHeapOneTime::destroy();
    clearLinks();
    cs_.terminate();
}

bool cHeapOneTime::create(std::size_t size, cHeap* parent, const char* name)
{
    if (area_ || !parent || size > kMaxRequest || !cs_.initialize(true)) return false;
    void* area = parent->allocate(size, 32, kMemoryNormal, 0);
    if (!area) {
        cs_.terminate();
        debugPrint("[Hw::cHeapOneTime(%s)] ヒープの作成に失敗しました。", name ? name : "");
        return false;
    }
    area_ = static_cast<char*>(area);
    areaEnd_ = area_ + size;
    areaSize_ = size;
    name_ = name;
    initialize();
    return true;
}

void cHeapOneTime::initialize()
{
    ScopedLock<cHeapOneTime> guard(*this);
    cursor_ = area_;
    firstBlock_ = lastBlock_ = nullptr;
    free_ = areaSize_;
}

void cHeapOneTime::destroy()
{
    if (area_) {
        void* area = area_;
        area_ = nullptr;
        deallocate(area, 0);
    }
    areaEnd_ = cursor_ = nullptr;
    areaSize_ = free_ = 0;
    firstBlock_ = lastBlock_ = nullptr;
    cs_.terminate();
}

std::size_t cHeapOneTime::getTotalSize() const
{
    QueryGuard guard(queryLock());
    return areaSize_;
}

std::size_t cHeapOneTime::getUsedSize() const
{
    QueryGuard guard(queryLock());
    return areaSize_ - free_;
}

std::size_t cHeapOneTime::getFreeSize() const
{
    QueryGuard guard(queryLock());
    return free_ < kHeaderSize ? 0 : free_;
}

void* cHeapOneTime::getNextBlock(void* block)
{
    ScopedLock<cHeapOneTime> guard(*this);
    Header* h = block ? headerOf(block)->next : firstBlock_;
    return h ? userOf(h) : nullptr;
}

bool cHeapOneTime::createChildArea(PrivateHeap**, std::size_t)
{
    debugPrint("ワンタイムヒープ内に仮想ヒープを作成しようとしました。");
    return false;
}

void cHeapOneTime::releaseChildArea(PrivateHeap**, std::size_t)
{
    debugPrint("ワンタイムヒープ内の仮想ヒープを開放しようとしました。");
}

void* cHeapOneTime::alloc(std::size_t size, std::size_t alignment, uint32_t memoryKind, uint32_t)
{
    if (memoryKind != kMemoryNormal || size > kMaxRequest || alignment > kMaxRequest) return nullptr;
    const std::size_t a = alignWord(alignment);
    const std::size_t userSize = align4(size);
    ScopedLock<cHeapOneTime> guard(*this);
    if (!area_) return nullptr;
    const std::uintptr_t user = roundUp(reinterpret_cast<std::uintptr_t>(cursor_) + kHeaderSize, a);
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(areaEnd_);
    if (user > end || end - user < userSize) return nullptr;
    Header* h = headerOf(reinterpret_cast<void*>(user));
    h->prev = lastBlock_;
    h->next = nullptr;
    h->blockSize = userSize + kHeaderSize;
    h->owner = this;
    if (lastBlock_) lastBlock_->next = h;
    else firstBlock_ = h;
    lastBlock_ = h;
    cursor_ = reinterpret_cast<char*>(user + userSize);
    free_ = static_cast<std::size_t>(areaEnd_ - cursor_);
    return reinterpret_cast<void*>(user);
}

void cHeapOneTime::dealloc(void* block, uint32_t)
{
    if (!block || !checkOwner(block)) return;
    Header* h = headerOf(block);
    ScopedLock<cHeapOneTime> guard(*this);
    if (h->prev) h->prev->next = h->next;
    else firstBlock_ = h->next;
    if (h->next) h->next->prev = h->prev;
    else lastBlock_ = h->prev;
    h->prev = h->next = nullptr;
}

}  // namespace Hw
