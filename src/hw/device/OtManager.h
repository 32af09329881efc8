#pragma once
// The ordering table: every piece of drawing is queued as an entry with a
// 32-bit sort key (layer, sub-layer, pass, priority), a callback and one
// argument. Entries are registered from any thread during a frame's update
// into the building buffer, sorted once at the frame's end over the job
// workers, and drawn in ascending (key, registration slot) order during the
// next frame while the update registers into the other buffer.
//
// Frame order: swapBuffer → registrations (any thread) → draw of the list
// sorted at the end of the previous frame (beside the update) → sortWork.
// The swap, the sort and updateLayerMask run while no registration is in
// flight.
#include <atomic>
#include <cstdint>

#include "hw/device/OtWork.h"

namespace Hw {

class cHeap;
class WorkerGroup;

// Creation descriptor.
struct _OT_DESC {
    uint32_t scratchSize;    // bytes of the per-buffer scratch block
    uint32_t capacity;       // entries per buffer (at most capacity - 1 are held)
    uint32_t layerCount;     // at most 4
    uint32_t subLayerCount;  // 0 to 127
};

using OtCallback = void (*)(_OT_INFO* info, void* argument);

// One registered item.
struct _OT_ENTRY {
    uint32_t key;
    uint32_t sequence;  // the slot obtained at registration
    OtCallback callback;
    void* argument;
    _OT_ENTRY* next;  // the following entry in draw order
};

class cOtManagerBase {
public:
    // Sort key: layer in bits 30-31, sub-layer 23-29, pass 20-22, priority 0-19.
    static constexpr uint32_t kMaxLayers = 4;
    static constexpr uint32_t kMaxSubLayers = 127;
    static constexpr uint32_t kPassCount = 3;
    static constexpr uint32_t kPriorityLimit = 0xFFFFF;  // first refused priority
    // The sort works in at most this many chunks and buckets.
    static constexpr uint32_t kMaxParts = 6;
    // Registering threads that get blocks of slots of their own per frame;
    // further threads take one slot at a time from the shared counter.
    static constexpr uint32_t kLanes = 32;
    static constexpr uint32_t kMaxBlock = 64;

    static constexpr uint32_t makeKey(uint32_t layer, uint32_t subLayer, uint32_t pass, uint32_t priority)
    {
        return layer << 30 | (subLayer & 127u) << 23 | (pass & 7u) << 20 | (priority & 0xFFFFFu);
    }

    cOtManagerBase() = default;
    virtual ~cOtManagerBase() { release(); }
    cOtManagerBase(const cOtManagerBase&) = delete;
    cOtManagerBase& operator=(const cOtManagerBase&) = delete;

    // Non-zero for the cells whose drawing is switched off; read into the
    // mask table by updateLayerMask.
    virtual uint32_t isLayerMasked(uint32_t layer, uint32_t subLayer) = 0;

    // Releases whatever the table held, then allocates both buffers and all
    // sort work areas from the heap. False (table left empty) for more than
    // four layers, more than 127 sub-layers, a capacity beyond the entry
    // counter's range, or a failed allocation.
    bool create(const _OT_DESC* desc, cHeap* heap);
    // Frees everything and clears every field.
    void release();
    bool isCreated() const { return created_; }

    // Frame start: empties the buffer that the next swap selects and makes
    // it the building buffer. A draw list that pointed into it is dropped.
    void swapBuffer();
    // Registers one entry into the building buffer; lock-free, any thread.
    // One thread's entries take ascending slots; entries of different
    // threads are ordered by the blocks of slots their threads took.
    // False when not created, before the first swap, for a null callback,
    // an out-of-range layer, sub-layer, pass (3 and up) or priority
    // (0xFFFFF and up), or a full buffer. True without recording anything
    // for a masked cell.
    bool OtAddWork(uint32_t layer, uint32_t subLayer, uint32_t pass, uint32_t priority, OtCallback callback,
                   void* argument);
    // Reads isLayerMasked for every cell into the mask table; false when not
    // created. Between frames only.
    bool updateLayerMask();
    // Frame end: sorts the building buffer into the draw list, over
    // `workers` workers of the group (the calling thread alone for none).
    void sortWork(WorkerGroup* group, int32_t workers);
    // Calls every entry of the draw list in order.
    void draw();

    // Inspection (tests and tools).
    const _OT_DESC& desc() const { return desc_; }
    // 0 or 1; -1 before the first swap.
    int32_t buildingIndex() const;
    // The building buffer's entries in slot order, and their number. Both
    // close up the blocks' unused slots first: between frames only.
    const _OT_ENTRY* buildingEntries() const;
    uint32_t buildingCount() const;
    const _OT_ENTRY* drawList() const { return drawHead_; }
    uint32_t chunkCount() const { return chunkCount_; }
    uint32_t bucketCount() const { return bucketCount_; }

private:
    // Slots are handed out in blocks: a registering thread takes a lane (a
    // record of its current block) once per frame and fills its block with
    // one atomic step on that lane's own line; only a new block comes from
    // the buffer's shared slot counter. The blocks' unused tails become
    // gaps, which the sort passes by (numbering the entries' sequences by
    // their place among those held) and an inspection closes up. The entry
    // array has spare() entries beyond the capacity for entries placed past
    // the limit.
    struct Lane {
        // The next slot (low 32 bits) and the block's end (high 32 bits).
        std::atomic<uint64_t> block{0};
        uint8_t pad[56];  // a line of its own
    };
    struct alignas(64) Buffer {
        uint8_t* scratch = nullptr;
        uint32_t scratchFill = 0;
        _OT_ENTRY* entries = nullptr;
        uint64_t round = 0;  // tells the threads' lane choices of earlier rounds apart
        uint32_t count = 0;  // the entries held, once the gaps are known
        uint32_t top = 0;    // the slots in use, gaps included
        // The next free slot (low 40 bits; past the limit once full) and
        // the number of block takes still publishing their lane (high 24
        // bits). A line of its own: the fields above are only read while
        // registering and stay shared in every registering thread's cache.
        alignas(64) std::atomic<uint64_t> reserved{0};
        std::atomic<uint32_t> overflow{0};  // entries placed past the slot limit
        alignas(64) std::atomic<uint32_t> lanesUsed{0};
    };
    struct Chunk {
        uint32_t first;  // first entry, in order of the entries held
        uint32_t slot;   // its slot, past the gaps before it
        uint32_t gap;    // the first gap at or after that slot
        uint32_t count;
        uint64_t* grouped;  // (key << 32 | sequence) grouped by ascending cell, once done
        uint32_t* cells;   // the chunk's entries per cell
    };
    struct BucketList {
        _OT_ENTRY* head;
        _OT_ENTRY* tail;
    };

    static void sortJob(uint32_t, uintptr_t table);
    bool claim(uint32_t limit, uint32_t& index);
    bool takeSlot(Buffer& buffer, uint32_t& slot);
    bool takeSpareSlot(Buffer& buffer, uint32_t& slot);
    bool collectGaps(Buffer& buffer);
    void closeGaps(Buffer& buffer);
    void groupChunk(Chunk& chunk);
    void chooseBuckets();
    void mergeBucket(uint32_t bucket);
    uint32_t cellCount() const { return desc_.layerCount * desc_.subLayerCount; }
    uint32_t slotLimit() const { return desc_.capacity > 0 ? desc_.capacity - 1 : 0; }
    // The building buffer with its gaps closed up (inspection between frames).
    Buffer* closedUpBuilding() const;

    Buffer buffers_[2];
    uint32_t nextIndex_ = 0;
    std::atomic<Buffer*> building_{nullptr};
    std::atomic<uint32_t>* mask_ = nullptr;
    Chunk* chunks_ = nullptr;
    uint32_t* chunkCells_ = nullptr;  // one row of cell counts per chunk
    uint32_t* bucketKeys_ = nullptr;
    BucketList* bucketLists_ = nullptr;
    // Four arrays of capacity words: the chunks' keys and their sort's spare,
    // the buckets' gathered keys and their sort's spare.
    uint64_t* sortKeys_ = nullptr;
    uint32_t chunkCount_ = 0;
    uint32_t bucketCount_ = 0;
    _OT_ENTRY* drawHead_ = nullptr;
    int32_t drawBuffer_ = -1;  // the buffer the draw list points into
    Lane* lanes_ = nullptr;  // kLanes records, from a 64-byte boundary
    Lane* laneBlock_ = nullptr;
    // Once the counter is spent, a thread whose own block is used up takes
    // one left-over slot of another block as its share; when that slot lies
    // below its own last one, the entry goes past the limit instead and the
    // slot it stands for is recorded here, to become a gap.
    uint32_t* standIns_ = nullptr;  // spare() records
    // The building buffer's unused slots, known when a sort or an
    // inspection starts, by position, as (first << 32 | end): the sort
    // passes them by, an inspection closes them up.
    uint64_t* gaps_ = nullptr;  // gapRoom() records
    uint32_t gapCount_ = 0;
    uint32_t standInsSeen_ = 0;  // stand-ins already among the gaps
    uint32_t gapRoom() const { return 2 * kLanes + spare(); }
    uint32_t spare() const { return kLanes * blockSize_; }
    uint32_t blockSize_ = 1;
    _OT_DESC desc_{0, 0, 0, 0};
    bool created_ = false;
    // The sort's job cursor (chunks, then buckets), the chunks finished and
    // whether the bucket boundaries are chosen; a line of their own.
    alignas(64) std::atomic<int32_t> cursor_{0};
    std::atomic<uint32_t> chunksDone_{0};
    std::atomic<uint32_t> bucketsReady_{0};
};

// The draw-phase flag: set while the previous frame's draw list is drawn.
// Update work that splits over the five job workers uses one part fewer
// while it is set, since one worker thread is busy drawing.
void beginDrawPhase();
uint32_t endDrawPhase();  // clears the flag; 1
bool isDrawPhase();

}  // namespace Hw
