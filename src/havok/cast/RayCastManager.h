#pragma once
// The cast manager: every queued cast work lives in its heap ("RayCastFactory",
// room for 1000 works) and its queue; the works requested during a frame are
// collected in one list per job worker and, at the update, dealt out
// cyclically over five job workers (four while the draw pass runs) and run
// in parallel. The sweep deletes given-up works and drops hits on objects
// that are going away.
//
// Frame order: requests (main thread, job workers, task threads), then
// update, wait and sweep on the main thread.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>

#include "havok/cast/RayCastWork.h"
#include "system/mem/HeapVariable.h"
#include "system/thread/CriticalSection.h"

struct CastRequest {
    RayCastHandle* handle = nullptr;
    int32_t interval = 0;
    Hw::cVec4 from{};
    Hw::cVec4 to{};
    uint32_t filterInfo = 0;
    uint32_t versusMask = 0;
    uint32_t optionBits = 0;
    uint32_t layerMask = 0;
    const char* label = nullptr;
    uint32_t spare = 0;
    uint32_t multiHit = 0;

    void init(RayCastHandle* h, int32_t requestInterval, const Hw::cVec3& f, const Hw::cVec3& t, uint32_t filter,
              uint32_t versus, uint32_t options, uint32_t layers, const char* name, uint32_t spareWord, uint32_t multi)
    {
        handle = h;
        interval = requestInterval;
        from = {{f.x, f.y, f.z}, 0.0f};
        to = {{t.x, t.y, t.z}, 0.0f};
        filterInfo = filter;
        versusMask = versus;
        optionBits = options;
        layerMask = layers;
        label = name;
        spare = spareWord;
        multiHit = multi;
    }
};

struct LinearCastRequest {
    RayCastHandle* handle = nullptr;
    int32_t interval = 0;
    Hw::cVec4 from{};
    Hw::cVec4 path{};
    float radius = 0.0f;
    uint32_t filterInfo = 0;
    uint32_t versusFilter = 0;
    uint32_t attributeBits = 0;
    uint32_t spare = 0;
    const char* label = nullptr;
};

class RayCastManager {
public:
    static constexpr uint32_t kMaxWorks = 1000;
    static constexpr uint32_t kListCount = 5;
    static constexpr uint32_t kDrawPhaseWorkers = 4;

    static RayCastManager& instance();
    // The lock around the shared generator's draw in `RayCastWork::finish`.
    static Hw::cCriticalSection& randomLock();
    // The heap's size: 1000 of the largest work with its block header.
    static std::size_t heapSize();

    RayCastManager() = default;
    virtual ~RayCastManager();
    RayCastManager(const RayCastManager&) = delete;
    RayCastManager& operator=(const RayCastManager&) = delete;

    // The locks and the heap (from the physics heap); false when the heap
    // cannot be made.
    bool initialize();
    void start() { running_ = true; }
    bool isRunning() const { return running_; }
    void update();
    void wait();
    void sweep();
    void shutdown();
    void finalize();

    bool enqueue(RayCastWork* work, RayCastHandle* handle, const char* label);
    void requestCast(const CastRequest& request);
    RayCastWork* releaseHandle(RayCastHandle* handle);

    RayCastSingleHitWork* allocateSingleHitWork() { return allocate<RayCastSingleHitWork>(); }
    RayCastMultiHitWork* allocateMultiHitWork() { return allocate<RayCastMultiHitWork>(); }
    RayCastClosestPointsWork* allocateClosestPointsWork() { return allocate<RayCastClosestPointsWork>(); }
    RayCastLinearWork* allocateLinearWork() { return allocate<RayCastLinearWork>(); }

    // Every shape request refuses a radius or size component that is not
    // positive and finite before it allocates anything.
    void requestClosestPointsBox(RayCastHandle* handle, int32_t interval, const Hw::cVec3& base,
                                 const Hw::cVec3& angles, const Hw::cVec3& size, uint32_t filterInfo,
                                 const char* label);
    void requestClosestPointsCapsule(RayCastHandle* handle, int32_t interval, const Hw::cVec3& a, const Hw::cVec3& b,
                                     float radius, uint32_t filterInfo, const char* label);
    void requestLinearCast(RayCastHandle* handle, int32_t interval, const Hw::cVec3& centre, float radius,
                           const Hw::cVec3& path, uint32_t filterInfo, const char* label);
    void requestLinearCastFromRequest(const LinearCastRequest& request);
    void requestLinearCastBox(RayCastHandle* handle, int32_t interval, const Hw::cVec3& centre,
                              const Hw::cVec3& angles, const Hw::cVec3& size, const Hw::cVec3& path,
                              uint32_t filterInfo, const char* label);

    // Lists a prepared work for the coming update on the calling thread's
    // list: job workers 1 to 4 their own without a lock; the main thread
    // and every other thread list 0 under a lock.
    void list(RayCastWork* work);

    // The job: runs the run list of the calling worker.
    static void runWorkerList(uint32_t zero, uintptr_t manager);

    // Inspection (tests).
    uint32_t queueCount() const { return queueCount_; }
    uint32_t requestCount(uint32_t list) const { return list < kListCount ? requestCounts_[list] : 0; }
    uint32_t runCount(uint32_t list) const { return list < kListCount ? runCounts_[list] : 0; }
    RayCastWork* runEntry(uint32_t list, uint32_t i) const { return runLists_[list][i]; }
    uint64_t parallelRuns() const { return parallelRuns_; }
    Hw::cHeapVariable& heap() { return heap_; }

private:
    template <class W>
    W* allocate()
    {
        if (!heap_.isCreated()) return nullptr;
        void* block = heap_.allocate(sizeof(W), 16);
        if (!block) return nullptr;
        std::memset(block, 0, sizeof(W));
        return new (block) W;
    }
    void destroy(RayCastWork* work);
    void runList(uint32_t list);
    void runClaimedLists(uint32_t first);
    // Creates or reuses the handle's work; null when refused.
    template <class W>
    W* workFor(RayCastHandle* handle, const char* label);
    // A request whose set-up was refused gives its work up.
    void giveUp(RayCastHandle* handle);

    Hw::cHeapVariable heap_;
    RayCastWork** queue_ = nullptr;
    uint32_t queueCount_ = 0;
    RayCastWork** requestLists_[kListCount] = {};
    uint32_t requestCounts_[kListCount] = {};
    RayCastWork** runLists_[kListCount] = {};
    uint32_t runCounts_[kListCount] = {};
    Hw::cLockedResource queueLock_;
    Hw::cCriticalSection listLock_;
    bool running_ = false;
    uint32_t runners_ = 0;
    std::atomic<bool> listClaimed_[kListCount] = {};
    uint64_t parallelRuns_ = 0;
};
