#pragma once
// A pool of equal-sized blocks carved out of one area taken from a parent
// heap. O(1) both ways; the most recently freed block is reused first.
#include "system/mem/Heap.h"

namespace Hw {

class cHeapFixed : public cHeap {
public:
    // Block header: previous and next block in its list, then the owner.
    // The free list is a stack linked through `next`; a free block's
    // `prev` points to itself, which tells free blocks from used ones.
    struct Header {
        Header* prev;
        Header* next;
        cHeap* owner;
    };
    static constexpr std::size_t kHeaderSize = sizeof(Header);

    cHeapFixed() = default;
    ~cHeapFixed() override;

    // False when already created, when the lock cannot be set up, or when
    // neither the parent nor its fallback can supply the area.
    bool create(std::size_t blockSize, uint32_t count, std::size_t alignment, cHeap* parent, const char* name);

    void initialize() override;
    void destroy() override;
    bool isCreated() const override { return area_ != nullptr; }
    std::size_t getTotalSize() const override { return areaSize_; }
    std::size_t getUsedSize() const override;
    std::size_t getFreeSize() const override;
    // Used blocks in address order: the first for null, null after the
    // last. A block freed during the walk still leads to the one after it.
    void* getNextBlock(void* block) override;
    bool createChildArea(PrivateHeap** handle, std::size_t size) override;
    void releaseChildArea(PrivateHeap** handle, std::size_t size) override;
    void* alloc(std::size_t size, std::size_t alignment, uint32_t memoryKind, uint32_t flags) override;
    void dealloc(void* block, uint32_t flags) override;

    // A block of the heap's own size and alignment, retried once on the
    // fallback heap. Where the heap's type is known these two are the fast
    // path: no virtual call, no size checks.
    void* allocateBlock();
    // Frees a block of this heap (any other block goes to its own owner).
    void freeBlock(void* block);
    uint32_t getBlockCount() const { return blockCount_; }
    uint32_t getUsedBlockCount() const;
    bool canAllocate(std::size_t size, uint32_t n) const;
    std::size_t getBlockStride() const { return stride_; }
    std::size_t getBlockAlignment() const { return blockAlign_; }

private:
    static Header* headerOf(void* block) { return reinterpret_cast<Header*>(static_cast<char*>(block) - kHeaderSize); }
    static void* userOf(Header* h) { return reinterpret_cast<char*>(h) + kHeaderSize; }

    void* takeBlock();
    void giveBlock(void* block);
    void* allocateFromFallback();

    void* area_ = nullptr;
    std::size_t areaSize_ = 0;
    std::size_t blockSize_ = 0;
    uint32_t blockCount_ = 0;
    std::size_t blockAlign_ = 0;
    uint32_t freeCount_ = 0;
    Header* freeHead_ = nullptr;
    Header* usedHead_ = nullptr;
    std::size_t stride_ = 0;
    Header* firstHeader_ = nullptr;
};

// The fast path is inline: a lock, a few list links and the fills.
inline void* cHeapFixed::takeBlock()
{
    Header* h;
    {
        ScopedLock<cHeapFixed> guard(*this);
        h = freeHead_;
        if (!h) return nullptr;
        freeHead_ = h->next;
        h->prev = nullptr;
        h->next = usedHead_;
        if (usedHead_) usedHead_->prev = h;
        usedHead_ = h;
        --freeCount_;
    }
    void* user = userOf(h);
    fillBlock(user, kFillAllocated, blockSize_);
    return user;
}

inline void cHeapFixed::giveBlock(void* block)
{
    fillBlock(block, kFillFreed, blockSize_);
    Header* h = headerOf(block);
    ScopedLock<cHeapFixed> guard(*this);
    Header* prev = h->prev;
    if (prev == h) return;  // already free
    Header* next = h->next;
    if (prev) prev->next = next;
    else usedHead_ = next;
    if (next) next->prev = prev;
    // Two word stores: the next take reads `next` alone, and a load that
    // covers part of a wider store waits for it to complete.
    Header* const head = freeHead_;
    h->prev = h;
    freeHead_ = h;
    h->next = head;
    ++freeCount_;
}

inline void* cHeapFixed::allocateBlock()
{
    if (area_)
        if (void* p = takeBlock()) return p;
    return allocateFromFallback();
}

inline void cHeapFixed::freeBlock(void* block)
{
    if (block && getBlockOwner(block) == this) giveBlock(block);
    else deallocate(block);
}

}  // namespace Hw
