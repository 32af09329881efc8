#pragma once
// The slicing system's shared work lists and the two job bodies its frame
// step hands to the job workers. Both lists are taken from without a lock:
// any number of workers may run a body at once and each entry is handled by
// exactly one of them.
#include <atomic>
#include <cstdint>

class cObj;

// One queued piece of cut work: three words, a kind (0 to 4) and a
// parameter, run by the cut system's job dispatcher.
struct CutJobWork {
    uint32_t link = 0xFFFFFFFFu;  // pool index of the next work
    uintptr_t words[3] = {};
    uint16_t kind = 0;
    uint16_t param = 0;
};

// A lock-free stack of job works over a caller-owned pool. The head packs
// the pool index of the first work (low 32 bits, all ones when empty) with
// a tag (high 32 bits) that every exchange advances.
class cCutJobList {
public:
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    cCutJobList(CutJobWork* pool, uint32_t capacity) : pool_(pool), capacity_(capacity) {}

    // Pushes pool entry `index`; false for an index outside the pool.
    bool push(uint32_t index);
    // Takes the first work: true with its index, false when empty.
    bool take(uint32_t* index);
    uint32_t count() const { return count_.load(std::memory_order_acquire); }
    bool isEmpty() const { return uint32_t(head_.load(std::memory_order_acquire)) == kNone; }
    CutJobWork& at(uint32_t index) { return pool_[index]; }
    // Empties the list (no worker may be taking from it).
    void clear();

private:
    static constexpr uint64_t pack(uint32_t index, uint32_t tag) { return uint64_t(tag) << 32 | index; }

    CutJobWork* pool_;
    uint32_t capacity_;
    std::atomic<uint64_t> head_{pack(kNone, 0)};
    std::atomic<uint32_t> count_{0};
};

// What a target work asks of the cut: the target's description.
struct CutTargetDesc {
    uint32_t words[4] = {};
};

// A model to be cut this step: the link to the next work, the target
// description and the owner object.
struct CutTargetWork {
    CutTargetWork* link = nullptr;
    CutTargetDesc target;
    cObj* owner = nullptr;
};

// The list of target works: each entry's status word, the count of works
// and the changed flag the cut system reads.
class cCutTargetList {
public:
    static constexpr uint32_t kCapacity = 16;

    // A valid index (0 or more, below the count): clears the entry's status
    // word, raises the changed flag and sets the caller's index to -1; an
    // invalid index is left as it is.
    void releaseEntry(int32_t& index);

    uint32_t status[kCapacity] = {};
    int32_t count = 0;
    std::atomic<uint32_t> changed{0};
};

namespace CutSystem {

// The limits on running cuts: 100 for level 0, 200 for 1, 400 for 2 and 100
// for any other level, for the cuts of enemies and for all others alike.
void setCutLimits(int32_t level);
uint32_t enemyCutLimit();
uint32_t otherCutLimit();

// The pending target list the target job takes from.
void pushPendingTarget(CutTargetWork* work);
bool hasPendingTargets();
// The job-work list the target job queues into and the job-work job runs.
cCutJobList& jobWorks();

// Job bodies (worker index and job argument as the job workers give them).
// runTargetWorks takes target works off the pending list until it is empty
// and gives each owner that has cut-model work one step of it; the argument
// is ignored.
void runTargetWorks(uint32_t worker, uintptr_t argument);
// runJobWorks takes job works off the list the argument points at (a
// cCutJobList) until it is empty and runs each through the dispatcher.
void runJobWorks(uint32_t worker, uintptr_t argument);

// The job dispatcher: runs a work by its kind with its words and parameter.
using JobDispatcher = void (*)(const CutJobWork& work);
void setJobDispatcher(JobDispatcher dispatcher);
void dispatchJob(const CutJobWork& work);

}  // namespace CutSystem
