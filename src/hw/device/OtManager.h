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
    // The building buffer's entries in slot order, and their number.
    const _OT_ENTRY* buildingEntries() const;
    uint32_t buildingCount() const;
    const _OT_ENTRY* drawList() const { return drawHead_; }
    uint32_t chunkCount() const { return chunkCount_; }
    uint32_t bucketCount() const { return bucketCount_; }

private:
    // The entry count, which every registration changes, has a cache line
    // of its own, so that the fields every registration only reads stay
    // shared in the registering threads' caches.
    struct alignas(64) Buffer {
        uint8_t* scratch = nullptr;
        uint32_t scratchFill = 0;
        _OT_ENTRY* entries = nullptr;
        alignas(64) std::atomic<int32_t> count{0};
    };
    struct Chunk {
        uint32_t first;  // first entry
        uint32_t count;
        uint64_t* grouped;  // (key << 32 | sequence) grouped by ascending cell, once done
        uint32_t* cells;   // the chunk's entries per cell
    };
    struct BucketList {
        _OT_ENTRY* head;
        _OT_ENTRY* tail;
    };

    static void chunkJob(uint32_t, uintptr_t table);
    static void mergeJob(uint32_t, uintptr_t table);
    bool claim(uint32_t limit, uint32_t& index);
    void groupChunk(Chunk& chunk);
    void mergeBucket(uint32_t bucket);
    void runJob(void (*job)(uint32_t, uintptr_t), WorkerGroup* group, int32_t workers);
    uint32_t cellCount() const { return desc_.layerCount * desc_.subLayerCount; }
    uint32_t heldCount(const Buffer& buffer) const;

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
    _OT_DESC desc_{0, 0, 0, 0};
    bool created_ = false;
    // The sort's job cursor, on a line of its own for the same reason.
    alignas(64) std::atomic<int32_t> cursor_{0};
};

// The draw-phase flag: set while the previous frame's draw list is drawn.
// Update work that splits over the five job workers uses one part fewer
// while it is set, since one worker thread is busy drawing.
void beginDrawPhase();
uint32_t endDrawPhase();  // clears the flag; 1
bool isDrawPhase();

}  // namespace Hw
