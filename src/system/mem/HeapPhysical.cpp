#include "system/mem/HeapPhysical.h"

#include <cstring>

namespace Hw {

cHeapPhysicalBase::~cHeapPhysicalBase() = default;

std::size_t cHeapPhysicalBase::getTotalSize() const
{
    QueryGuard guard(queryLock());
    return total_;
}

std::size_t cHeapPhysicalBase::getUsedSize() const
{
    QueryGuard guard(queryLock());
    return total_ - free_;
}

std::size_t cHeapPhysicalBase::getFreeSize() const
{
    QueryGuard guard(queryLock());
    std::size_t largest = 0;
    if (binning_) {
        for (int bin = kBinCount - 1; bin >= 0; --bin) {
            if (!bins_[bin]) continue;
            for (Links* b = bins_[bin]; b; b = b->binNext)
                if (b->freeAfter > largest) largest = b->freeAfter;
            break;
        }
    } else {
        for (Links* b = first_; b; b = b->next)
            if (b->freeAfter > largest) largest = b->freeAfter;
    }
    return largest < kHeaderSize ? 0 : largest - kHeaderSize;
}

void* cHeapPhysicalBase::getNextBlock(void* block)
{
    ScopedLock<cHeapPhysicalBase> guard(*this);
    if (!first_) return nullptr;
    Links* h = block ? headerOf(block)->links.next : first_->next;
    return h ? userOf(h) : nullptr;
}

std::size_t cHeapPhysicalBase::getBlockSize(const void* block) const
{
    return block ? headerOf(block)->links.used : 0;
}

bool cHeapPhysicalBase::createChildArea(PrivateHeap**, std::size_t)
{
    debugPrint("物理ヒープ内に仮想ヒープを作成しようとしました。");
    return false;
}

void cHeapPhysicalBase::releaseChildArea(PrivateHeap**, std::size_t)
{
    debugPrint("物理ヒープ内の仮想ヒープを開放しようとしました。");
}

std::size_t cHeapPhysicalBase::areaForOneBlock(std::size_t size, std::size_t alignment)
{
    const std::size_t a = alignWord(alignment);
    return roundUp(roundUp(kAnchorSize + kHeaderSize, a) + align4(size), a);
}

int cHeapPhysicalBase::clearHints()
{
    hints_[kBottomUp] = Hint{};
    hints_[kTopDown] = Hint{};
    return 0;
}

void cHeapPhysicalBase::insertAfter(Links* b, Links* h)
{
    h->prev = b;
    h->next = b->next;
    if (b->next) b->next->prev = h;
    b->next = h;
    if (last_ == b) last_ = h;
}

void cHeapPhysicalBase::fileInBin(Links* b)
{
    Links*& head = bins_[binOf(b->freeAfter)];
    b->binPrev = nullptr;
    b->binNext = head;
    if (head) head->binPrev = b;
    head = b;
}

void cHeapPhysicalBase::removeFromBin(Links* b)
{
    if (b->binPrev) b->binPrev->binNext = b->binNext;
    else {
        Links*& head = bins_[binOf(b->freeAfter)];
        if (head == b) head = b->binNext;
    }
    if (b->binNext) b->binNext->binPrev = b->binPrev;
    b->binPrev = b->binNext = nullptr;
}

void cHeapPhysicalBase::resetIndex()
{
    segmentShift_ = 6;
    while (((total_ - 1) >> segmentShift_) >= static_cast<std::size_t>(kSegmentCount)) ++segmentShift_;
    for (Segment& s : segments_) s = Segment{};
    if (first_) indexInsert(first_);
}

void cHeapPhysicalBase::indexInsert(Links* h)
{
    Segment& s = segments_[segmentOf(h)];
    if (!s.first || h < s.first) s.first = h;
    if (!s.last || h > s.last) s.last = h;
    if (h->freeAfter > s.bound) s.bound = h->freeAfter;
}

void cHeapPhysicalBase::indexRemove(Links* h)
{
    const int at = segmentOf(h);
    Segment& s = segments_[at];
    if (s.first == h) s.first = h->next && segmentOf(h->next) == at ? h->next : nullptr;
    if (s.last == h) s.last = h->prev && segmentOf(h->prev) == at ? h->prev : nullptr;
}

template <bool kUp, class Fits>
cHeapPhysicalBase::Links* cHeapPhysicalBase::walk(Links* b, std::size_t need, Fits& fits)
{
    // Towards higher addresses a segment is entered at its first block and
    // left after its last; towards lower ones the other way round.
    auto step = [](Links* l) { return kUp ? l->next : l->prev; };
    auto entry = [](const Segment& s) { return kUp ? s.first : s.last; };
    auto exit = [](const Segment& s) { return kUp ? s.last : s.first; };
    constexpr int kStep = kUp ? 1 : -1;
    while (b) {
        const int at = segmentOf(b);
        Segment& s = segments_[at];
        if (s.bound < need) {
            b = step(exit(s));  // nothing here can fit
        } else {
            const bool whole = b == entry(s);
            std::size_t largest = 0;
            for (; b && segmentOf(b) == at; b = step(b)) {
                if (b->freeAfter >= need && fits(b)) return b;
                if (b->freeAfter > largest) largest = b->freeAfter;
            }
            if (whole) s.bound = largest;  // every block of the segment was seen
        }
        if (!b) return nullptr;
        // The segments between hold no block; skip those that cannot fit.
        int next = segmentOf(b);
        while (next >= 0 && next < kSegmentCount && (!entry(segments_[next]) || segments_[next].bound < need))
            next += kStep;
        if (next < 0 || next >= kSegmentCount) return nullptr;
        b = entry(segments_[next]);
    }
    return nullptr;
}

void cHeapPhysicalBase::writeAnchor(Links* at, std::size_t total)
{
    at->prev = nullptr;
    at->next = nullptr;
    at->freeAfter = total - kAnchorSize;
    at->used = kAnchorSize;
    at->kind = 0;
    at->binPrev = nullptr;
    at->binNext = nullptr;
    first_ = last_ = at;
    total_ = total;
    free_ = total - kAnchorSize;
    clearHints();
    for (Links*& head : bins_) head = nullptr;
    if (binning_) fileInBin(at);
    resetIndex();
}

void cHeapPhysicalBase::clearState()
{
    area_ = nullptr;
    first_ = last_ = nullptr;
    total_ = free_ = 0;
    clearHints();
    for (Links*& head : bins_) head = nullptr;
}

void* cHeapPhysicalBase::alloc(std::size_t size, std::size_t alignment, uint32_t memoryKind, uint32_t)
{
    if (size > kMaxRequest || alignment > kMaxRequest) return nullptr;
    const std::size_t need = align4(size) + kHeaderSize;
    const std::size_t a = alignWord(alignment);
    const bool topDown = memoryKind == kMemoryTopDown;

    ScopedLock<cHeapPhysicalBase> guard(*this);
    if (!first_) return nullptr;

    std::size_t gap = 0;
    std::uintptr_t user = 0;
    auto fits = [&](Links* b) {
        const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(b) + b->used;
        user = roundUp(start + kHeaderSize, a);
        gap = user - kHeaderSize - start;
        return b->freeAfter >= gap + need;
    };

    Links* found = nullptr;
    bool moveUp = topDown;
    if (binning_) {
        moveUp = true;
        std::size_t start = ((need + a) >> 6) + 1;
        for (int bin = start > 255 ? 255 : static_cast<int>(start); bin < kBinCount && !found; ++bin) {
            if (bin < 255) {
                if (bins_[bin] && fits(bins_[bin])) found = bins_[bin];
            } else {
                for (Links* b = bins_[bin]; b; b = b->binNext)
                    if (fits(b)) {
                        found = b;
                        break;
                    }
            }
        }
    } else {
        const Hint& hint = hints_[topDown ? kTopDown : kBottomUp];
        const bool useHint = hint.block && need >= hint.need && a >= hint.alignment;
        found = topDown ? walk<false>(useHint ? hint.block : last_, need, fits)
                        : walk<true>(useHint ? hint.block : first_, need, fits);
    }
    if (!found) return nullptr;

    Links* b = found;
    const std::size_t move = moveUp ? (b->freeAfter - gap - need) / a * a : 0;
    Header* h = reinterpret_cast<Header*>(user + move - kHeaderSize);
    if (binning_) removeFromBin(b);
    insertAfter(b, &h->links);
    h->links.freeAfter = b->freeAfter - (gap + move) - need;
    h->links.used = need;
    h->links.kind = memoryKind;
    h->links.binPrev = h->links.binNext = nullptr;
    h->owner = this;
    b->freeAfter = gap + move;
    indexInsert(&h->links);
    if (binning_) {
        fileInBin(b);
        fileInBin(&h->links);
    }
    free_ -= need;
    hints_[topDown ? kTopDown : kBottomUp] = Hint{b, need, a};
    return userOf(&h->links);
}

void cHeapPhysicalBase::dealloc(void* block, uint32_t)
{
    if (!block || !checkOwner(block)) return;
    Header* h = headerOf(block);
    // The user part is the caller's until the block is unlinked.
    const std::size_t used = h->links.used;
    std::memset(block, kFillFreed, used - kHeaderSize);
    ScopedLock<cHeapPhysicalBase> guard(*this);
    // The hints may name this block or rely on space it frees.
    clearHints();
    Links* pred = h->links.prev;
    if (last_ == &h->links) last_ = pred;
    free_ += used;
    if (binning_) {
        removeFromBin(&h->links);
        removeFromBin(pred);
    }
    indexRemove(&h->links);
    pred->freeAfter += h->links.freeAfter + used;
    pred->next = h->links.next;
    if (h->links.next) h->links.next->prev = pred;
    indexGrew(pred);
    if (binning_) fileInBin(pred);
    std::memset(static_cast<void*>(h), kFillFreed, kHeaderSize);
}

// Physical heap with its own area.

cHeapPhysical::~cHeapPhysical()
{
    cHeapPhysical::destroy();
    clearLinks();
    cs_.terminate();
}

bool cHeapPhysical::create(std::size_t size, cHeap* parent, const char* name)
{
    if (area_ || first_ || !parent) return false;
    if (size < kAnchorSize || size > kMaxRequest || !cs_.initialize(true)) return false;
    void* area = parent->allocate(size, 4096, kMemoryDevice, 0);
    if (!area) {
        cs_.terminate();
        debugPrint("[Hw::cHeapPhysical(%s)] ヒープの作成に失敗しました。", name ? name : "");
        return false;
    }
    area_ = area;
    name_ = name;
    appendToParent(parent);
    writeAnchor(static_cast<Links*>(area), size);
    return true;
}

void cHeapPhysical::destroy()
{
    if (!area_) return;
    if (!checkNoChildren()) return;
    unlinkFromParent();
    parent_ = nullptr;
    void* area = area_;
    clearState();
    deallocate(area, 0);
    cs_.terminate();
}

// Shared physical heap.

cShareHeapPhysical::~cShareHeapPhysical()
{
    source_ = nullptr;
    clearState();
    clearLinks();
    cs_.terminate();
}

bool cShareHeapPhysical::attach(cHeapPhysical* source, const char* name)
{
    if (!source || !source->isCreated() || !cs_.initialize(true)) return false;
    source_ = source;
    binning_ = false;
    first_ = last_ = static_cast<Links*>(source->getArea());
    total_ = source->getTotalSize();
    free_ = total_ - kAnchorSize;
    clearHints();
    resetIndex();
    name_ = name;
    return true;
}

bool cShareHeapPhysical::clear()
{
    ScopedLock<cShareHeapPhysical> guard(*this);
    if (!first_ || !total_) return true;
    Links* anchor = first_;
    writeAnchor(anchor, total_);
    std::memset(reinterpret_cast<char*>(anchor) + kAnchorSize, kFillFreed, total_ - kAnchorSize);
    return true;
}

}  // namespace Hw
