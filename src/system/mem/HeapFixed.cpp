#include "system/mem/HeapFixed.h"

#include <cstring>

namespace Hw {

cHeapFixed::~cHeapFixed()
{
    cHeapFixed::destroy();
    clearLinks();
    cs_.terminate();
}

bool cHeapFixed::create(std::size_t blockSize, uint32_t count, std::size_t alignment, cHeap* parent, const char* name)
{
    if (area_ || !parent || blockSize > kMaxRequest || !cs_.initialize(true)) {
        debugPrint("[Hw::cHeapFixed(%s)] ヒープの作成に失敗しました。", name ? name : "");
        return false;
    }
    const std::size_t a = alignWord(alignment);
    const std::size_t size = align4(blockSize);
    const std::size_t stride = roundUp(size + kHeaderSize, a);
    const std::size_t areaSize = stride * count + a;
    void* area = parent->allocate(areaSize, a, kMemoryNormal, 0);
    if (!area) {
        cs_.terminate();
        debugPrint("[Hw::cHeapFixed(%s)] ヒープの作成に失敗しました。", name ? name : "");
        return false;
    }
    area_ = area;
    areaSize_ = areaSize;
    blockSize_ = size;
    blockAlign_ = a;
    stride_ = stride;
    const std::uintptr_t firstUser = roundUp(reinterpret_cast<std::uintptr_t>(area) + kHeaderSize, a);
    firstHeader_ = reinterpret_cast<Header*>(firstUser - kHeaderSize);
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(area) + areaSize;
    blockCount_ = static_cast<uint32_t>((end - reinterpret_cast<std::uintptr_t>(firstHeader_)) / stride);
    name_ = name;
    initialize();
    return true;
}

void cHeapFixed::initialize()
{
    if (!area_) return;
    ScopedLock<cHeapFixed> guard(*this);
    char* at = reinterpret_cast<char*>(firstHeader_);
    freeHead_ = blockCount_ ? firstHeader_ : nullptr;
    for (uint32_t i = 0; i < blockCount_; ++i, at += stride_) {
        Header* h = reinterpret_cast<Header*>(at);
        h->prev = h;  // free
        h->next = i + 1 < blockCount_ ? reinterpret_cast<Header*>(at + stride_) : nullptr;
        h->owner = this;
    }
    usedHead_ = nullptr;
    freeCount_ = blockCount_;
}

void cHeapFixed::destroy()
{
    if (area_) {
        void* area = area_;
        area_ = nullptr;
        deallocate(area, 0);
    }
    areaSize_ = 0;
    blockSize_ = 0;
    blockCount_ = 0;
    blockAlign_ = 0;
    stride_ = 0;
    firstHeader_ = nullptr;
    freeHead_ = nullptr;
    usedHead_ = nullptr;
    freeCount_ = 0;
    cs_.terminate();
}

std::size_t cHeapFixed::getUsedSize() const
{
    QueryGuard guard(queryLock());
    return stride_ * (blockCount_ - freeCount_);
}

std::size_t cHeapFixed::getFreeSize() const
{
    QueryGuard guard(queryLock());
    return freeCount_ ? blockSize_ : 0;
}

uint32_t cHeapFixed::getUsedBlockCount() const
{
    QueryGuard guard(queryLock());
    return blockCount_ - freeCount_;
}

bool cHeapFixed::canAllocate(std::size_t size, uint32_t n) const
{
    QueryGuard guard(queryLock());
    return size <= blockSize_ && freeCount_ >= n;
}

void* cHeapFixed::getNextBlock(void* block)
{
    ScopedLock<cHeapFixed> guard(*this);
    if (!area_) return nullptr;
    char* const first = reinterpret_cast<char*>(firstHeader_);
    std::size_t i = 0;
    if (block) {
        // The block after this one in the area; the block itself may have
        // been freed since it was handed out.
        const std::ptrdiff_t offset = reinterpret_cast<char*>(headerOf(block)) - first;
        if (offset < 0 || std::size_t(offset) % stride_ != 0 || std::size_t(offset) / stride_ >= blockCount_)
            return nullptr;
        i = std::size_t(offset) / stride_ + 1;
    }
    for (; i < blockCount_; ++i) {
        Header* h = reinterpret_cast<Header*>(first + i * stride_);
        if (h->prev != h) return userOf(h);
    }
    return nullptr;
}

bool cHeapFixed::createChildArea(PrivateHeap**, std::size_t)
{
    debugPrint("固定長ヒープ内に仮想ヒープを作成しようとしました。");
    return false;
}

void cHeapFixed::releaseChildArea(PrivateHeap**, std::size_t)
{
    debugPrint("固定長ヒープ内の仮想ヒープを開放しようとしました。");
}

void* cHeapFixed::alloc(std::size_t size, std::size_t alignment, uint32_t memoryKind, uint32_t)
{
    if (memoryKind != kMemoryNormal || !area_ || align4(size) > blockSize_) return nullptr;
    const std::size_t a = alignWord(alignment);
    if ((blockAlign_ & (blockAlign_ - 1)) == 0 ? (a & (blockAlign_ - 1)) != 0 : a % blockAlign_ != 0) return nullptr;
    return takeBlock();
}

void cHeapFixed::dealloc(void* block, uint32_t)
{
    if (!block || !checkOwner(block)) return;
    giveBlock(block);
}

void* cHeapFixed::allocateFromFallback()
{
    return fallback_ ? fallback_->alloc(blockSize_, blockAlign_, kMemoryNormal, 0) : nullptr;
}

}  // namespace Hw
