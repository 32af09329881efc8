#pragma once
// A general-purpose allocator over one contiguous, page-aligned area that it
// manages itself: an address-ordered list of blocks, first fit, optional
// top-down placement and optional size bins. Free space is the gap after
// each block's used part; a freed block merges into its predecessor.
//
// The first-fit walk skips stretches of the area that cannot hold the
// request: the area is cut into kSegmentCount equal address segments, each
// with its first and last block and an upper bound on its blocks' free
// bytes. The walk still examines, in address order, every block it would
// have examined that could fit, so it picks the same block.
#include "system/mem/Heap.h"

namespace Hw {

class cHeapPhysicalBase : public cHeap {
public:
    // The links every block starts with; the area's first record (the
    // anchor) is just these.
    struct Links {
        Links* prev;         // previous block in address order
        Links* next;         // next block in address order
        std::size_t freeAfter;  // free bytes after this block's used part
        std::size_t used;    // used bytes of this block, header included
        std::size_t kind;    // memory kind
        Links* binPrev;
        Links* binNext;
    };
    struct Header {
        Links links;
        cHeap* owner;
    };
    static constexpr std::size_t kAnchorSize = sizeof(Links);
    static constexpr std::size_t kHeaderSize = sizeof(Header);
    static constexpr int kBinCount = 256;

    ~cHeapPhysicalBase() override;

    bool isCreated() const override { return area_ != nullptr; }
    std::size_t getTotalSize() const override;
    std::size_t getUsedSize() const override;
    // The largest single gap minus a header; with size bins, the largest gap
    // of the highest non-empty bin.
    std::size_t getFreeSize() const override;
    void* getNextBlock(void* block) override;
    std::size_t getBlockSize(const void* block) const override;
    std::size_t getHeaderSize() const override { return kHeaderSize; }
    void enableSizeBins(bool on) override { binning_ = on; }
    bool createChildArea(PrivateHeap** handle, std::size_t size) override;
    void releaseChildArea(PrivateHeap** handle, std::size_t size) override;
    void* alloc(std::size_t size, std::size_t alignment, uint32_t memoryKind, uint32_t flags) override;
    void dealloc(void* block, uint32_t flags) override;

    // Area needed to hold one block of this size and alignment.
    static std::size_t areaForOneBlock(std::size_t size, std::size_t alignment);
    // Both search hints cleared; returns 0.
    int clearHints();
    bool sizeBinsEnabled() const { return binning_; }
    void* getArea() const { return area_; }

protected:
    struct Hint {
        Links* block;
        std::size_t need;
        std::size_t alignment;
    };
    enum { kBottomUp = 0, kTopDown = 1 };

    static Header* headerOf(const void* block)
    {
        return reinterpret_cast<Header*>(const_cast<char*>(static_cast<const char*>(block)) - kHeaderSize);
    }
    static void* userOf(Links* h) { return reinterpret_cast<char*>(h) + kHeaderSize; }
    static int binOf(std::size_t freeBytes) { return freeBytes >> 6 >= 255 ? 255 : static_cast<int>(freeBytes >> 6); }

    // Links h after b in the address list; h becomes the last when b was.
    void insertAfter(Links* b, Links* h);
    void fileInBin(Links* b);
    void removeFromBin(Links* b);
    // Writes the anchor at `at` as the only block of an empty area.
    void writeAnchor(Links* at, std::size_t total);
    void clearState();

    // The segment index over the address list.
    struct Segment {
        Links* first;  // lowest and highest block whose header lies here
        Links* last;
        std::size_t bound;  // no block of the segment has more free bytes
    };
    static constexpr int kSegmentCount = 256;
    // Empties the index and files the anchor (first_ and total_ set).
    void resetIndex();
    int segmentOf(const Links* b) const
    {
        return static_cast<int>((reinterpret_cast<std::uintptr_t>(b) - reinterpret_cast<std::uintptr_t>(first_)) >>
                                segmentShift_);
    }
    void indexInsert(Links* h);
    // Before h leaves the address list (its neighbours still linked).
    void indexRemove(Links* h);
    void indexGrew(Links* b)
    {
        Segment& s = segments_[segmentOf(b)];
        if (b->freeAfter > s.bound) s.bound = b->freeAfter;
    }
    // The first block from `start` towards higher (kUp) or lower addresses
    // that the predicate accepts; blocks with fewer than `need` free bytes
    // are never accepted.
    template <bool kUp, class Fits>
    Links* walk(Links* start, std::size_t need, Fits& fits);

    void* area_ = nullptr;
    Links* first_ = nullptr;
    Links* last_ = nullptr;
    std::size_t total_ = 0;
    std::size_t free_ = 0;
    Hint hints_[2] = {};
    bool binning_ = false;
    Links* bins_[kBinCount] = {};
    Segment segments_[kSegmentCount] = {};
    unsigned segmentShift_ = 0;
};

class cHeapPhysical : public cHeapPhysicalBase {
public:
    cHeapPhysical() = default;
    ~cHeapPhysical() override;

    // False (without a message) when already created or the lock cannot be
    // set up; false when neither the parent nor its fallback can supply a
    // page-aligned area of this size.
    bool create(std::size_t size, cHeap* parent, const char* name);
    void destroy() override;
};

// A physical heap that works in the area of another physical heap. Attach,
// then clear, then use; clearing forgets every block of the source heap
// (which is not told).
class cShareHeapPhysical : public cHeapPhysical {
public:
    cShareHeapPhysical() = default;
    ~cShareHeapPhysical() override;

    bool isCreated() const override { return first_ != nullptr; }
    void destroy() override {}

    bool attach(cHeapPhysical* source, const char* name);
    bool clear();

private:
    cHeapPhysical* source_ = nullptr;
};

}  // namespace Hw
