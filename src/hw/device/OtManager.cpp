#include "hw/device/OtManager.h"

#include "system/job/WorkerGroup.h"
#include "system/mem/Heap.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <thread>

namespace Hw {

namespace {

std::atomic<uint32_t> gDrawPhase{0};

// Registration rounds of every table: a thread's lane choice holds only for
// the round it was made in.
std::atomic<uint64_t> gRounds{1};

// The lane a thread took in a round, and the last slot it got.
struct LaneChoice {
    uint64_t round = 0;
    uint32_t lane = 0;
    uint32_t last = 0;
    bool any = false;  // a slot was taken this round
};
thread_local LaneChoice tLane;

constexpr uint32_t kNoLane = 0xFFFFFFFFu;
constexpr uint64_t kSlotMask = (uint64_t(1) << 40) - 1;
constexpr uint64_t kPublishing = uint64_t(1) << 40;

inline uint32_t nextOf(uint64_t block) { return static_cast<uint32_t>(block); }
inline uint32_t endOf(uint64_t block) { return static_cast<uint32_t>(block >> 32); }
inline uint64_t makeBlock(uint32_t next, uint32_t end) { return uint64_t(end) << 32 | next; }

inline void relax(uint32_t& spins)
{
    if (++spins < 64) {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    } else {
        std::this_thread::yield();
    }
}

// A zeroed array of n elements from the heap; an empty request gives null
// and succeeds.
template <class T>
bool allocArray(T*& out, std::size_t n, cHeap* heap)
{
    out = nullptr;
    if (n == 0) return true;
    if (n > kMaxRequest / sizeof(T)) return false;
    void* block = ::operator new[](n * sizeof(T), heap);
    if (!block) return false;
    out = static_cast<T*>(block);
    std::uninitialized_value_construct_n(out, n);
    return true;
}

template <class T>
void freeArray(T*& block)
{
    deallocate(block);
    block = nullptr;
}

// Fewer items than this are sorted by insertion rather than by radix passes.
constexpr uint32_t kSmallChunk = 48;

inline uint32_t keyOf(uint64_t item) { return static_cast<uint32_t>(item >> 32); }
inline uint32_t slotOf(uint64_t item) { return static_cast<uint32_t>(item); }

void insertionSort(uint64_t* items, uint32_t n)
{
    for (uint32_t i = 1; i < n; ++i) {
        uint64_t v = items[i];
        uint32_t j = i;
        for (; j > 0 && items[j - 1] > v; --j) items[j] = items[j - 1];
        items[j] = v;
    }
}

// Sorts (key << 32 | slot) items that arrive with equal keys in ascending
// slot order by stable byte passes over the key; a pass whose byte is the same for every
// item is skipped. Returns the array that holds the result.
uint64_t* radixSortByKey(uint64_t* items, uint64_t* spare, uint32_t n)
{
    uint32_t counts[4][256];
    std::memset(counts, 0, sizeof counts);
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t key = keyOf(items[i]);
        ++counts[0][key & 255];
        ++counts[1][key >> 8 & 255];
        ++counts[2][key >> 16 & 255];
        ++counts[3][key >> 24];
    }
    uint64_t* in = items;
    uint64_t* out = spare;
    for (uint32_t pass = 0; pass < 4; ++pass) {
        const uint32_t shift = 32 + 8 * pass;
        uint32_t* c = counts[pass];
        if (c[in[0] >> shift & 255] == n) continue;
        uint32_t sum = 0;
        for (uint32_t d = 0; d < 256; ++d) {
            uint32_t k = c[d];
            c[d] = sum;
            sum += k;
        }
        for (uint32_t i = 0; i < n; ++i) {
            uint64_t v = in[i];
            out[c[v >> shift & 255]++] = v;
        }
        std::swap(in, out);
    }
    return in;
}

// Sorts items that arrive with equal keys in ascending slot order into
// (key, slot) order; returns the array that holds the result.
uint64_t* sortByKey(uint64_t* items, uint64_t* spare, uint32_t n)
{
    if (n < kSmallChunk) {
        insertionSort(items, n);
        return items;
    }
    return radixSortByKey(items, spare, n);
}

}  // namespace

bool cOtManagerBase::create(const _OT_DESC* desc, cHeap* heap)
{
    release();
    if (!desc || !heap) return false;
    if (desc->layerCount > kMaxLayers || desc->subLayerCount > kMaxSubLayers || desc->capacity > 0x7FFFFFFFu)
        return false;
    desc_ = *desc;
    const std::size_t cells = cellCount();
    const std::size_t capacity = desc_.capacity;
    bool ok = true;
    // Blocks small enough that the threads' unused tails stay a small part
    // of a buffer.
    blockSize_ = std::clamp<uint32_t>(desc_.capacity / 512, 1, kMaxBlock);
    for (Buffer& b : buffers_) {
        ok = ok && allocArray(b.scratch, desc_.scratchSize, heap);
        ok = ok && allocArray(b.entries, capacity + spare(), heap);
    }
    ok = ok && allocArray(standIns_, spare(), heap);
    ok = ok && allocArray(gaps_, gapRoom(), heap);
    ok = ok && allocArray(chunks_, kMaxParts, heap);
    ok = ok && allocArray(chunkCells_, kMaxParts * cells, heap);
    ok = ok && allocArray(bucketKeys_, kMaxParts, heap);
    ok = ok && allocArray(bucketLists_, kMaxParts, heap);
    ok = ok && allocArray(sortKeys_, 4 * capacity, heap);
    ok = ok && allocArray(mask_, cells, heap);
    ok = ok && allocArray(laneBlock_, kLanes + 1, heap);
    if (ok) {
        const uintptr_t at = (reinterpret_cast<uintptr_t>(laneBlock_) + 63) & ~uintptr_t(63);
        lanes_ = reinterpret_cast<Lane*>(at);
    }
    if (!ok) {
        release();
        return false;
    }
    nextIndex_ = 0;
    created_ = true;
    return true;
}

void cOtManagerBase::release()
{
    for (Buffer& b : buffers_) {
        freeArray(b.scratch);
        freeArray(b.entries);
        b.scratchFill = 0;
        b.count = b.top = 0;
        b.round = 0;
        b.reserved.store(0, std::memory_order_relaxed);
        b.overflow.store(0, std::memory_order_relaxed);
        b.lanesUsed.store(0, std::memory_order_relaxed);
    }
    freeArray(laneBlock_);
    lanes_ = nullptr;
    freeArray(standIns_);
    freeArray(gaps_);
    gapCount_ = standInsSeen_ = 0;
    blockSize_ = 1;
    freeArray(chunks_);
    freeArray(chunkCells_);
    freeArray(bucketKeys_);
    freeArray(bucketLists_);
    freeArray(sortKeys_);
    freeArray(mask_);
    nextIndex_ = 0;
    building_.store(nullptr, std::memory_order_release);
    chunkCount_ = bucketCount_ = 0;
    cursor_.store(0, std::memory_order_relaxed);
    chunksDone_.store(0, std::memory_order_relaxed);
    bucketsReady_.store(0, std::memory_order_relaxed);
    drawHead_ = nullptr;
    drawBuffer_ = -1;
    desc_ = _OT_DESC{0, 0, 0, 0};
    created_ = false;
}

void cOtManagerBase::swapBuffer()
{
    if (!created_) return;
    Buffer& b = buffers_[nextIndex_];
    // The list sorted two frames ago lives in this buffer: it is gone now.
    if (drawBuffer_ == static_cast<int32_t>(nextIndex_)) {
        drawHead_ = nullptr;
        drawBuffer_ = -1;
    }
    b.scratchFill = 0;
    b.count = b.top = 0;
    gapCount_ = standInsSeen_ = 0;
    b.round = gRounds.fetch_add(1, std::memory_order_relaxed);
    b.reserved.store(0, std::memory_order_relaxed);
    b.overflow.store(0, std::memory_order_relaxed);
    const uint32_t used = std::min(b.lanesUsed.load(std::memory_order_relaxed), kLanes);
    for (uint32_t i = 0; i < used; ++i) lanes_[i].block.store(0, std::memory_order_relaxed);
    b.lanesUsed.store(0, std::memory_order_relaxed);
    building_.store(&b, std::memory_order_release);
    nextIndex_ = 1 - nextIndex_;
}

bool cOtManagerBase::OtAddWork(uint32_t layer, uint32_t subLayer, uint32_t pass, uint32_t priority,
                               OtCallback callback, void* argument)
{
    if (!created_ || !callback || layer >= desc_.layerCount || subLayer >= desc_.subLayerCount ||
        pass >= kPassCount || priority >= kPriorityLimit)
        return false;
    Buffer* b = building_.load(std::memory_order_acquire);
    if (!b) return false;
    const uint32_t cell = layer * desc_.subLayerCount + subLayer;
    if (mask_[cell].load(std::memory_order_relaxed) != 0) return true;

    uint32_t n;
    if (!takeSlot(*b, n)) return false;

    _OT_ENTRY& e = b->entries[n];
    e.key = makeKey(layer, subLayer, pass, priority);
    e.sequence = n;
    e.callback = callback;
    e.argument = argument;
    e.next = nullptr;
    return true;
}

bool cOtManagerBase::updateLayerMask()
{
    if (!created_) return false;
    for (uint32_t layer = 0; layer < desc_.layerCount; ++layer)
        for (uint32_t sub = 0; sub < desc_.subLayerCount; ++sub)
            mask_[layer * desc_.subLayerCount + sub].store(isLayerMasked(layer, sub), std::memory_order_relaxed);
    return true;
}

bool cOtManagerBase::takeSlot(Buffer& b, uint32_t& slot)
{
    LaneChoice& choice = tLane;
    if (choice.round != b.round) {
        const uint32_t lane = b.lanesUsed.fetch_add(1, std::memory_order_acq_rel);
        choice = LaneChoice{b.round, lane < kLanes ? lane : kNoLane, 0, false};
    }
    const uint32_t limit = slotLimit();
    if (choice.lane != kNoLane) {
        // The thread's own block: its line is touched by no other thread
        // until the buffer runs out of blocks.
        Lane& lane = lanes_[choice.lane];
        uint64_t block = lane.block.load(std::memory_order_relaxed);
        if (nextOf(block) < endOf(block)) {
            block = lane.block.fetch_add(1, std::memory_order_relaxed);
            if (nextOf(block) < endOf(block)) {
                slot = nextOf(block);
                choice.last = slot;
                choice.any = true;
                return true;
            }
        }
    }
    // A new block (one slot for a thread without a lane) from the shared
    // counter, marked as publishing until the lane shows it, so that a
    // thread finding the buffer full can wait for it.
    const uint64_t want = choice.lane != kNoLane ? blockSize_ : 1;
    if ((b.reserved.load(std::memory_order_relaxed) & kSlotMask) < limit) {
        const uint64_t taken = b.reserved.fetch_add(want + kPublishing, std::memory_order_acq_rel);
        const uint64_t first = taken & kSlotMask;
        if (first < limit) {
            slot = static_cast<uint32_t>(first);
            if (choice.lane != kNoLane) {
                const uint32_t end = static_cast<uint32_t>(std::min<uint64_t>(first + want, limit));
                lanes_[choice.lane].block.store(makeBlock(slot + 1, end), std::memory_order_relaxed);
            }
            b.reserved.fetch_sub(kPublishing, std::memory_order_release);
            choice.last = slot;
            choice.any = true;
            return true;
        }
        b.reserved.fetch_sub(kPublishing, std::memory_order_release);
    }
    return takeSpareSlot(b, slot);
}

// The counter is spent: one slot that another thread's block left over.
// It is used as it is when it lies above this thread's last slot; otherwise
// the entry goes past the limit, so that the thread's own entries stay in
// order, and the slot it stands for becomes a gap.
bool cOtManagerBase::takeSpareSlot(Buffer& b, uint32_t& slot)
{
    LaneChoice& choice = tLane;
    for (uint32_t spins = 0;; relax(spins)) {
        const uint32_t used = std::min(b.lanesUsed.load(std::memory_order_acquire), kLanes);
        for (uint32_t i = 0; i < used; ++i) {
            std::atomic<uint64_t>& word = lanes_[i].block;
            uint64_t block = word.load(std::memory_order_relaxed);
            while (nextOf(block) < endOf(block)) {
                block = word.fetch_add(1, std::memory_order_relaxed);
                if (nextOf(block) >= endOf(block)) break;
                slot = nextOf(block);
                if (choice.any && slot < choice.last) {
                    const uint32_t past = b.overflow.fetch_add(1, std::memory_order_relaxed);
                    standIns_[past] = slot;
                    slot = slotLimit() + past;
                }
                choice.last = slot;
                choice.any = true;
                return true;
            }
        }
        // Full, unless a block just taken is still on its way to its lane.
        if ((b.reserved.load(std::memory_order_acquire) >> 40) == 0) return false;
    }
}

// Between frames: adds the lanes' unused tails and the slots that entries
// past the limit stand for to the gaps, and counts the entries held. The
// record holds the tails of one collection and every stand-in (at most
// spare() of them until the gaps are closed); tails of an earlier
// collection (registering went on after a sort) are closed up at once, and
// then true tells that entries moved.
bool cOtManagerBase::collectGaps(Buffer& b)
{
    const uint32_t used = std::min(b.lanesUsed.load(std::memory_order_acquire), kLanes);
    const uint32_t past = b.overflow.load(std::memory_order_acquire);
    const uint64_t reserved = b.reserved.load(std::memory_order_acquire) & kSlotMask;
    const uint32_t before = gapCount_;
    for (uint32_t i = 0; i < used; ++i) {
        const uint64_t block = lanes_[i].block.load(std::memory_order_relaxed);
        lanes_[i].block.store(0, std::memory_order_relaxed);
        const uint32_t first = std::min(nextOf(block), endOf(block));
        if (first < endOf(block)) gaps_[gapCount_++] = uint64_t(first) << 32 | endOf(block);
    }
    for (; standInsSeen_ < past; ++standInsSeen_)
        gaps_[gapCount_++] = uint64_t(standIns_[standInsSeen_]) << 32 | (standIns_[standInsSeen_] + 1);
    if (used > 0) {
        b.lanesUsed.store(0, std::memory_order_relaxed);
        b.round = gRounds.fetch_add(1, std::memory_order_relaxed);
    }
    if (gapCount_ != before) std::sort(gaps_, gaps_ + gapCount_);
    b.top = static_cast<uint32_t>(std::min<uint64_t>(reserved, slotLimit())) + past;
    uint32_t missing = 0;
    for (uint32_t g = 0; g < gapCount_; ++g) missing += static_cast<uint32_t>(gaps_[g]) - static_cast<uint32_t>(gaps_[g] >> 32);
    b.count = b.top - missing;
    if (gapCount_ <= kLanes + standInsSeen_) return false;
    closeGaps(b);
    return true;
}

// Moves the entries after each gap down, keeping the slot order, and
// renumbers what moved; registering goes on from the end.
void cOtManagerBase::closeGaps(Buffer& b)
{
    if (gapCount_ > 0) {
        _OT_ENTRY* entries = b.entries;
        uint32_t to = static_cast<uint32_t>(gaps_[0] >> 32);
        for (uint32_t g = 0; g < gapCount_; ++g) {
            const uint32_t from = static_cast<uint32_t>(gaps_[g]);
            const uint32_t stop = g + 1 < gapCount_ ? static_cast<uint32_t>(gaps_[g + 1] >> 32) : b.top;
            for (uint32_t i = from; i < stop; ++i, ++to) {
                entries[to] = entries[i];
                entries[to].sequence = to;
            }
        }
        b.top = b.count = to;
    }
    gapCount_ = 0;
    standInsSeen_ = 0;
    b.overflow.store(0, std::memory_order_relaxed);
    b.reserved.store(b.top, std::memory_order_relaxed);
}

cOtManagerBase::Buffer* cOtManagerBase::closedUpBuilding() const
{
    auto* self = const_cast<cOtManagerBase*>(this);
    Buffer* b = building_.load(std::memory_order_acquire);
    if (!b) return nullptr;
    bool moved = self->collectGaps(*b);
    if (gapCount_ > 0) {
        self->closeGaps(*b);
        moved = true;
    }
    // A list sorted with the gaps in place is sorted again over the moved
    // entries (the same order).
    if (moved && drawBuffer_ == static_cast<int32_t>(b - buffers_)) self->sortWork(nullptr, 0);
    return b;
}

bool cOtManagerBase::claim(uint32_t limit, uint32_t& index)
{
    int32_t c = cursor_.load(std::memory_order_relaxed);
    for (;;) {
        if (c < 0 || static_cast<uint32_t>(c) >= limit) return false;
        if (cursor_.compare_exchange_weak(c, c + 1, std::memory_order_acq_rel)) {
            index = static_cast<uint32_t>(c);
            return true;
        }
    }
}

void cOtManagerBase::groupChunk(Chunk& chunk)
{
    _OT_ENTRY* entries = building_.load(std::memory_order_relaxed)->entries;
    uint64_t* items = sortKeys_ + chunk.first;
    const uint32_t subs = desc_.subLayerCount;
    std::fill(chunk.cells, chunk.cells + cellCount(), 0u);
    // Items carry the slot, which orders entries as their sequence does;
    // past a gap the sequence becomes the entry's place among those held.
    uint32_t slot = chunk.slot;
    uint32_t gap = chunk.gap;
    for (uint32_t i = 0; i < chunk.count; ++i, ++slot) {
        for (; gap < gapCount_ && slot >= static_cast<uint32_t>(gaps_[gap] >> 32); ++gap)
            slot = std::max(slot, static_cast<uint32_t>(gaps_[gap]));
        _OT_ENTRY& e = entries[slot];
        if (gap > 0) e.sequence = chunk.first + i;
        const uint32_t key = e.key;
        items[i] = static_cast<uint64_t>(key) << 32 | slot;
        ++chunk.cells[(key >> 30) * subs + (key >> 23 & 127u)];
    }
    if (chunk.count < kSmallChunk) {
        insertionSort(items, chunk.count);
        chunk.grouped = items;
        return;
    }
    // A stable pass by cell: the merge sorts each bucket's entries fully, so
    // the chunk only needs them grouped by cell, in slot order within a cell.
    uint32_t start[kMaxLayers * kMaxSubLayers];
    uint32_t sum = 0;
    for (uint32_t cell = 0, n = cellCount(); cell < n; ++cell) {
        start[cell] = sum;
        sum += chunk.cells[cell];
    }
    uint64_t* grouped = sortKeys_ + desc_.capacity + chunk.first;
    for (uint32_t i = 0; i < chunk.count; ++i) {
        const uint32_t key = keyOf(items[i]);
        grouped[start[(key >> 30) * subs + (key >> 23 & 127u)]++] = items[i];
    }
    chunk.grouped = grouped;
}

void cOtManagerBase::mergeBucket(uint32_t bucket)
{
    _OT_ENTRY* entries = building_.load(std::memory_order_relaxed)->entries;
    // The bucket's entries form one run of each chunk, whose entries are
    // grouped by cell in ascending order: from the first key at or above its
    // boundary to the first at or above the next one.
    const uint64_t low = bucket == 0 ? 0 : static_cast<uint64_t>(bucketKeys_[bucket]) << 32;
    const bool last = bucket + 1 == bucketCount_;
    const uint64_t high = last ? 0 : static_cast<uint64_t>(bucketKeys_[bucket + 1]) << 32;
    // Gathered in chunk order, the runs hold equal keys in ascending slot
    // order (each chunk's slots are below the next chunk's, and a cell keeps
    // its slot order), so a stable sort by key gives the (key, slot) order.
    // The bucket's place in the gather area is the number of entries below
    // its boundary.
    const uint64_t* from[kMaxParts];
    const uint64_t* to[kMaxParts];
    uint32_t offset = 0;
    uint32_t count = 0;
    uint32_t runs = 0;
    for (uint32_t c = 0; c < chunkCount_; ++c) {
        const uint64_t* first = chunks_[c].grouped;
        const uint64_t* stop = first + chunks_[c].count;
        from[runs] = std::lower_bound(first, stop, low);
        to[runs] = last ? stop : std::lower_bound(from[runs], stop, high);
        offset += static_cast<uint32_t>(from[runs] - first);
        if (from[runs] == to[runs]) continue;
        count += static_cast<uint32_t>(to[runs] - from[runs]);
        ++runs;
    }
    uint64_t* gather = sortKeys_ + 2 * static_cast<std::size_t>(desc_.capacity) + offset;
    uint64_t* dst = gather;
    for (uint32_t r = 0; r < runs; ++r) dst = std::copy(from[r], to[r], dst);
    const uint64_t* sorted = sortByKey(gather, gather + desc_.capacity, count);
    _OT_ENTRY* head = nullptr;
    _OT_ENTRY* tail = nullptr;
    for (uint32_t i = 0; i < count; ++i) {
        _OT_ENTRY* e = entries + slotOf(sorted[i]);
        if (tail)
            tail->next = e;
        else
            head = e;
        tail = e;
    }
    if (tail) tail->next = nullptr;
    bucketLists_[bucket] = BucketList{head, tail};
}

// Chunks first, then buckets, through the one cursor. The worker that
// finishes the last chunk chooses the bucket boundaries; a worker holding a
// bucket waits for them. Every chunk is claimed before any bucket, so
// whatever a bucket waits for is being done by a running worker (or was
// done already when the jobs run one after another).
void cOtManagerBase::sortJob(uint32_t, uintptr_t table)
{
    auto* self = reinterpret_cast<cOtManagerBase*>(table);
    const uint32_t chunks = self->chunkCount_;
    uint32_t c;
    while (self->claim(chunks + kMaxParts, c)) {
        if (c < chunks) {
            self->groupChunk(self->chunks_[c]);
            if (self->chunksDone_.fetch_add(1, std::memory_order_acq_rel) + 1 == chunks) {
                self->chooseBuckets();
                self->bucketsReady_.store(1, std::memory_order_release);
            }
            continue;
        }
        for (uint32_t spins = 0; !self->bucketsReady_.load(std::memory_order_acquire); relax(spins)) {
        }
        if (c - chunks >= self->bucketCount_) return;
        self->mergeBucket(c - chunks);
    }
}

// Bucket boundaries: runs of whole cells of about count / buckets entries.
void cOtManagerBase::chooseBuckets()
{
    uint32_t count = 0;
    for (uint32_t j = 0; j < chunkCount_; ++j) count += chunks_[j].count;
    const uint32_t buckets = count > kMaxParts ? kMaxParts : 1;
    const uint32_t per = count / buckets;
    const uint32_t subs = desc_.subLayerCount;
    const uint32_t cells = cellCount();
    uint32_t acc = 0;
    uint32_t found = 0;
    for (uint32_t cell = 0; cell < cells && found < buckets; ++cell) {
        uint32_t c = 0;
        for (uint32_t j = 0; j < chunkCount_; ++j) c += chunks_[j].cells[cell];
        if (c == 0) continue;
        if (acc > 0 && acc + c <= per) {
            acc += c;
        } else {
            bucketKeys_[found++] = makeKey(cell / subs, cell % subs, 0, 0);
            acc = c;
        }
    }
    bucketCount_ = found;
}

void cOtManagerBase::sortWork(WorkerGroup* group, int32_t workers)
{
    drawHead_ = nullptr;
    drawBuffer_ = -1;
    chunkCount_ = bucketCount_ = 0;
    if (!created_) return;
    Buffer* b = building_.load(std::memory_order_acquire);
    if (!b) return;
    collectGaps(*b);
    const uint32_t count = b->count;
    if (count == 0) return;

    // Chunks of an even number of entries, at most six, each counted and
    // grouped by cell by one worker; then the buckets, each merged by one
    // worker; all in one run of the group.
    const uint32_t cells = cellCount();
    uint32_t k = count;
    if (count > kMaxParts) k = ((count + kMaxParts - 1) / kMaxParts + 1) & ~1u;
    uint32_t skipped = 0;
    uint32_t gap = 0;
    for (uint32_t first = 0; first < count && chunkCount_ < kMaxParts; first += k, ++chunkCount_) {
        // The chunk's first slot: its place plus the gaps before it.
        for (; gap < gapCount_ && static_cast<uint32_t>(gaps_[gap] >> 32) <= first + skipped; ++gap)
            skipped += static_cast<uint32_t>(gaps_[gap]) - static_cast<uint32_t>(gaps_[gap] >> 32);
        chunks_[chunkCount_] = Chunk{first,   first + skipped, gap, std::min(k, count - first),
                                     nullptr, chunkCells_ + chunkCount_ * cells};
    }
    cursor_.store(0, std::memory_order_relaxed);
    chunksDone_.store(0, std::memory_order_relaxed);
    bucketsReady_.store(0, std::memory_order_relaxed);
    const uintptr_t self = reinterpret_cast<uintptr_t>(this);
    if (group && workers >= 1 && chunkCount_ >= 2) {
        group->setJob(&sortJob, self, -1);
        group->runParallel(workers);
    }
    // Whatever the workers left (a group that is not set up runs nothing)
    // is done here.
    sortJob(0, self);

    _OT_ENTRY* tail = nullptr;
    for (uint32_t j = 0; j < bucketCount_; ++j) {
        const BucketList& list = bucketLists_[j];
        if (!list.head) continue;
        if (tail)
            tail->next = list.head;
        else
            drawHead_ = list.head;
        tail = list.tail;
    }
    drawBuffer_ = static_cast<int32_t>(b - buffers_);
}

void cOtManagerBase::draw()
{
    if (!created_) return;
    for (_OT_ENTRY* e = drawHead_; e;) {
        _OT_ENTRY* next = e->next;
        if (e->callback) {
            _OT_INFO info{static_cast<uint8_t>(e->key >> 30), static_cast<uint8_t>(e->key >> 23 & 127u),
                          e->key & 0xFFFFFu};
            e->callback(&info, e->argument);
        }
        e = next;
    }
}

int32_t cOtManagerBase::buildingIndex() const
{
    const Buffer* b = building_.load(std::memory_order_acquire);
    return b ? static_cast<int32_t>(b - buffers_) : -1;
}

const _OT_ENTRY* cOtManagerBase::buildingEntries() const
{
    const Buffer* b = closedUpBuilding();
    return b ? b->entries : nullptr;
}

uint32_t cOtManagerBase::buildingCount() const
{
    const Buffer* b = closedUpBuilding();
    return b ? b->count : 0;
}

void drawOtWork(_OT_INFO* info, void* work)
{
    if (work) static_cast<cOtWork*>(work)->draw(info);
}

void beginDrawPhase() { gDrawPhase.store(1, std::memory_order_release); }

uint32_t endDrawPhase()
{
    gDrawPhase.store(0, std::memory_order_release);
    return 1;
}

bool isDrawPhase() { return gDrawPhase.load(std::memory_order_acquire) != 0; }

}  // namespace Hw
