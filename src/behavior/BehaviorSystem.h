#pragma once
// The behaviour system: creates the actor of a class object id, keeps the
// scene's actors on its update list and destroys them, and runs the five
// per-frame update passes over the list. Actor classes are found in a small
// table of creation functions filled by the classes (and by tests); an id
// without a row makes a plain Behavior.
//
// The update list holds 18 priority buckets, each a doubly linked list of
// nodes in insertion order; nodes come from a lock-free pool. A pass builds
// an iteration chain through the nodes in place and the workers take actors
// from it by compare-and-swap. Priority changes are queued (128 a frame) and
// applied at the start of the pre-update pass.
#include <atomic>
#include <cstdint>

#include "system/thread/CriticalSection.h"
#include "system/thread/LFFreeList.h"

class Behavior;
class Entity;
struct BehaviorUniqueRecord;
namespace Hw {
class cHeap;
class WorkerGroup;
}  // namespace Hw

class BehaviorList {
public:
    static constexpr int32_t kBucketCount = 18;
    static constexpr uint32_t kRequestCapacity = 128;
    static constexpr uint32_t kPostCapacity = 4096;
    // runningBucket while the one-chain pass runs.
    static constexpr int32_t kRunningChain = -2;

    using PostedFunction = void (*)(Behavior* target, uintptr_t a, uintptr_t b, uintptr_t c);
    struct PostedCall {
        uint32_t handle;
        PostedFunction function;
        uintptr_t words[3];
    };

    struct _BEHAVIOR_INFO {
        Behavior* behavior;
        _BEHAVIOR_INFO* prev;
        _BEHAVIOR_INFO* next;
        _BEHAVIOR_INFO* iterNext;
    };
    struct PriorityRequest {
        Behavior* behavior;
        int32_t priority;
    };

    BehaviorList() = default;
    ~BehaviorList() { finalize(); }
    BehaviorList(const BehaviorList&) = delete;
    BehaviorList& operator=(const BehaviorList&) = delete;

    // The node pool of `capacity` nodes on the heap; false when it cannot be
    // allocated.
    bool initialize(uint32_t capacity, Hw::cHeap* heap);
    void finalize();
    bool isInitialized() const { return nodePool.getBlock() != nullptr; }

    // Appends the actor at the tail of its bucket (its priority clamped to
    // 0..17); false when it is null, the list is not set up or no node is
    // free.
    bool add(Behavior* behavior);
    // Unlinks the actor if it is on this list and drops its queued priority
    // requests.
    void remove(Behavior* behavior);
    bool contains(const Behavior* behavior) const;
    uint32_t size() const;
    // Nodes still free (read without the lock); 0 when not set up.
    int32_t freeNodeCount() const { return isInitialized() ? nodePool.getFreeCount() : 0; }
    // The actors of one bucket in order (tests and debugging).
    uint32_t bucketActors(int32_t bucket, Behavior** out, uint32_t capacity) const;

    // The chain through buckets first..last (ascending, empty ones skipped);
    // true when it holds an actor.
    bool beginIteration(int32_t firstBucket, int32_t lastBucket);
    // The number of actors of the chain the latest beginIteration built.
    uint32_t chainLength() const { return chainLength_; }
    // The next actor of the chain, null at its end; any number of threads.
    Behavior* next();
    // Up to max actors of the chain in one exchange; the count taken.
    uint32_t nextBatch(Behavior** out, uint32_t max);
    // Calls fn for every actor left in the chain and empties it; for a
    // chain that one thread consumes alone.
    template <class Fn>
    uint32_t drainChain(Fn&& fn)
    {
        uint32_t n = 0;
        for (_BEHAVIOR_INFO* node = cursor.exchange(nullptr, std::memory_order_acq_rel); node != nullptr;
             node = node->iterNext, ++n)
            fn(node->behavior);
        return n;
    }

    // Queues a move of the actor to another bucket; false (and nothing
    // stored) once the frame's 128 requests are taken.
    bool requestPriorityChange(Behavior* behavior, int32_t priority);
    // Applies the queued requests in order (scene task, outside the passes).
    void applyPriorityChanges();
    int32_t pendingRequestCount() const { return pendingCount.load(std::memory_order_acquire); }

    // The bucket a barrier pass is running, kRunningChain during the last
    // pass, -1 outside the passes.
    int32_t runningBucket() const { return running.load(std::memory_order_acquire); }
    void setRunningBucket(int32_t bucket) { running.store(bucket, std::memory_order_release); }
    // Queues a call for the scene task; false (logged) when the queue is full.
    bool postCall(uint32_t handle, PostedFunction fn, uintptr_t a, uintptr_t b, uintptr_t c);
    // Runs the posted calls in order, each on its target resolved now (a
    // released target is skipped), then empties the queue.
    void drainPostedCalls();
    // Every actor's snapshot (scene task, outside the passes).
    void takeSnapshots();

private:
    static int32_t clampBucket(int32_t priority);
    // Queued requests that hold an entry (the counter runs past 128 when
    // requests are refused).
    uint32_t pendingSlots() const;
    _BEHAVIOR_INFO* nodeOf(const Behavior* behavior) const;
    // Unlinks the actor's node and frees it; false when it is not here.
    bool unlinkLocked(Behavior* behavior);

    Hw::cHwLFFreeListTemp<_BEHAVIOR_INFO> nodePool;
    mutable Hw::cCriticalSection lock;
    struct Bucket {
        _BEHAVIOR_INFO* head;
        _BEHAVIOR_INFO* tail;
    } buckets[kBucketCount] = {};
    std::atomic<_BEHAVIOR_INFO*> cursor{nullptr};
    uint32_t chainLength_ = 0;
    std::atomic<int32_t> pendingCount{0};
    PriorityRequest pendingChanges[kRequestCapacity] = {};
    std::atomic<int32_t> running{-1};
    std::atomic<uint32_t> postCount{0};
    PostedCall* posted = nullptr;  // kPostCapacity entries, made with the node pool
};

class BehaviorSystem {
public:
    static constexpr uint32_t kCapacity = 2048;
    static constexpr int32_t kMaxWorkers = 5;
    static constexpr uint32_t kJobBatch = 8;
    // Game flags of the passes.
    static constexpr uint32_t kFlagPassRunning = 18;
    static constexpr uint32_t kFlagNoBehaviour = 128;

    enum class Pass { kPre, kUpdate, kPost, kLate, kLast };

    // The actor of the id's registry row on the system's heap (see
    // BehaviorClassTable::createBehavior); null for a null entity or when
    // the update list has no free node left.
    Behavior* createBehavior(Entity* entity, uint32_t classObjId, BehaviorUniqueRecord* record);
    // Adds the actor to its bucket of the update list; false when the list
    // is not set up or full (the actor's creation then fails).
    bool addBehavior(Behavior* behavior);
    // Removes the actor from the update list, runs its cleanup and deletes it.
    void destroyBehavior(Behavior* behavior);

    uint32_t behaviorCount() const { return list.size(); }
    bool contains(const Behavior* behavior) const { return list.contains(behavior); }
    BehaviorList& getList() { return list; }

    // The node pool on the heap (the scene's work heap when null).
    bool initialize(Hw::cHeap* heap = nullptr);
    void finalize();
    bool isInitialized() const { return initialized != 0; }

    // The five pass drivers, called once a frame on the scene task; all do
    // nothing while game flag A128 is set. preUpdateAll applies the queued
    // priority changes first.
    void preUpdateAll();
    void updateAll();
    void postUpdateAll();
    void lateUpdateAll();
    void lastUpdateAll();

    // 4 while the draw phase occupies a thread, else 5.
    static int32_t getBehaviorWorkerCount();
    // Runs a pass bucket by bucket (each one a barrier) or as one chain.
    void runPassByBucket(Pass pass, int32_t workers, int32_t firstBucket, int32_t lastBucket);
    void runPassOnce(Pass pass, int32_t workers, int32_t firstBucket, int32_t lastBucket);
    // One actor through a pass's gates and operation.
    static void runOne(Pass pass, Behavior* behavior);

    // The worker group the passes run on (the engine's main jobs by
    // default); a group that is not set up runs the passes on the caller.
    void setWorkerGroup(Hw::WorkerGroup* group) { workerGroup = group; }
    // Workers asked of the latest run (0: none started). Test hook.
    int32_t lastRunWorkers() const { return lastRunWorkers_; }
    uint32_t runsStarted() const { return runsStarted_; }

    // A chain of one batch, or whose work (estimated from the time its pass
    // and bucket took per actor on earlier frames) would save less by
    // spreading over the workers than waking and joining them costs (also
    // measured, starting from kWakeCostNs), runs on the calling thread
    // alone. Every kProbeRuns-th such run wakes them anyway to measure again.
    static constexpr float kWakeCostNs = 50000.0f;
    static constexpr uint32_t kProbeRuns = 64;
    // Off: every chain of more than one batch wakes the workers.
    void setSerialRuns(bool allowed) { serialRuns_ = allowed; }
    // Test hook: the wake-up cost the next decision uses.
    void setWakeCostForTest(float ns) { wakeCostNs_ = ns; }

private:
    static constexpr int32_t kPassCount = 5;
    // The estimate slot of the one-chain pass.
    static constexpr int32_t kChainSlot = BehaviorList::kBucketCount;
    struct JobArgument {
        BehaviorSystem* system = nullptr;
        Pass pass = Pass::kPre;
        // What the run's jobs spent and how many actors they ran.
        std::atomic<int64_t> busyNs{0};
        std::atomic<uint32_t> ran{0};
    };
    static void job(uint32_t, uintptr_t argument);
    // The job of a run on the calling thread alone.
    void runSerial();
    void runChain(int32_t workers, int32_t slot);

    BehaviorList list;
    Hw::cHeap* activeHeap = nullptr;
    uint32_t initialized = 0;
    Hw::WorkerGroup* workerGroup = nullptr;
    JobArgument argument;
    // Nanoseconds per actor by pass and bucket (negative: not measured yet).
    float costPerActorNs_[kPassCount][BehaviorList::kBucketCount + 1];
    float wakeCostNs_ = kWakeCostNs;
    uint32_t serialRunCount_ = 0;
    bool serialRuns_ = true;
    int32_t lastRunWorkers_ = 0;
    uint32_t runsStarted_ = 0;
};

// The scene's behaviour system.
namespace SceneBehaviorSystem {
bool initialize();
void finalize();
BehaviorSystem* get();
}  // namespace SceneBehaviorSystem
