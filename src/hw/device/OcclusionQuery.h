#pragma once
// The device layer's pool of occlusion queries, borrowed by index: a user
// allocates one, brackets draws with begin and end in the draw pass, and
// reads the visible sample count after the frame step's poll. Allocation
// and release run on any thread without locks; begin and end on the
// drawing thread; the poll (never waiting for an answer) on the frame
// step's thread.
#include <atomic>
#include <cstdint>

namespace Hw {

class cHeap;

namespace OcclusionQueryManager {

struct _QUERY_WORK {
    std::atomic<uint32_t> link{0xFFFFFFFFu};  // the next record of the new-record stack (an index)
    // The slot of the record's query object; null when free or released by
    // its user.
    std::atomic<uint32_t*> query{nullptr};
    uint8_t state = 0;   // bit 0 begin issued, bit 1 end issued, this frame
    uint8_t polled = 0;  // the last poll looked at a record with begin and end issued
    uint8_t valid = 0;   // and obtained the answer
    uint32_t result = 0; // the visible samples of the last poll, 0 when none
    _QUERY_WORK* previous = nullptr;  // the in-use list
    _QUERY_WORK* next = nullptr;
};

// Makes `count` query objects, each registered with the device resources;
// false (nothing kept) when the device or a creation fails. Null heap: the
// system allocator.
bool initialize(uint32_t count, cHeap* heap);
// Polls once, then releases every query object and the records.
void finalize();
// An index, or -1 when every record is taken.
int32_t allocate();
// Hands the record back; the next poll recycles it.
bool free(int32_t index);
bool begin(int32_t index);
bool end(int32_t index);
// The samples of the last poll: false unless the poll looked at the query
// with begin and end issued (a count of 0 when the answer was not ready).
bool getResult(uint32_t* out, int32_t index);
// The same, only when the poll obtained the answer.
bool getValidResult(uint32_t* out, int32_t index);
_QUERY_WORK* getWork(int32_t index);
uint32_t getCount();
uint32_t getUsedCount();
// The per-frame step: new records join the in-use list, issued queries are
// read without waiting, released records go back to the free list.
void poll();

}  // namespace OcclusionQueryManager

}  // namespace Hw
