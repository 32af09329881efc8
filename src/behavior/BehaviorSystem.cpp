#include "behavior/BehaviorSystem.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <new>

#include "behavior/Behavior.h"
#include "behavior/BehaviorClassTable.h"
#include "behavior/BehaviorHeaps.h"
#include "behavior/Entity.h"
#include "behavior/EntityHandle.h"
#include "hw/device/OtManager.h"
#include "system/file/DebugPrint.h"
#include "system/flags/GameFlags.h"
#include "system/job/WorkerGroup.h"
#include "system/mem/ResourceHeaps.h"

namespace {
BehaviorSystem gScene;
bool gSceneInitialized = false;
}  // namespace

Behavior* BehaviorSystem::createBehavior(Entity* entity, uint32_t classObjId, BehaviorUniqueRecord* record)
{
    if (entity == nullptr) return nullptr;
    if (list.freeNodeCount() < 1) return nullptr;
    return BehaviorClassTable::createBehavior(entity, classObjId, activeHeap, record);
}

// ---------------------------------------------------------------------------
// The update list

uint32_t BehaviorList::pendingSlots() const
{
    return std::min<uint32_t>(uint32_t(std::max(pendingCount.load(std::memory_order_acquire), 0)), kRequestCapacity);
}

int32_t BehaviorList::clampBucket(int32_t priority) { return std::clamp(priority, 0, kBucketCount - 1); }

bool BehaviorList::initialize(uint32_t capacity, Hw::cHeap* heap)
{
    finalize();
    if (!nodePool.initialize(capacity, heap)) return false;
    posted = static_cast<PostedCall*>(heap->allocate(sizeof(PostedCall) * kPostCapacity, 32, Hw::kMemoryNormal, 0));
    if (posted == nullptr) {
        nodePool.initialize(0, nullptr);
        return false;
    }
    postCount.store(0, std::memory_order_relaxed);
    for (uint32_t i = 0; i < capacity; ++i) *nodePool.getRecord(i) = {};
    for (Bucket& b : buckets) b = {};
    for (PriorityRequest& r : pendingChanges) r = {};
    cursor.store(nullptr, std::memory_order_relaxed);
    pendingCount.store(0, std::memory_order_relaxed);
    lock.initialize();
    return true;
}

void BehaviorList::finalize()
{
    lock.terminate();
    if (nodePool.getBlock() != nullptr) nodePool.initialize(0, nullptr);  // frees the block
    if (posted != nullptr) Hw::deallocate(posted, 0);
    posted = nullptr;
    postCount.store(0, std::memory_order_relaxed);
    for (Bucket& b : buckets) b = {};
    cursor.store(nullptr, std::memory_order_relaxed);
    pendingCount.store(0, std::memory_order_relaxed);
}

BehaviorList::_BEHAVIOR_INFO* BehaviorList::nodeOf(const Behavior* behavior) const
{
    if (behavior == nullptr || behavior->behaviorList != this || behavior->listNodeIndex < 0) return nullptr;
    _BEHAVIOR_INFO* node = nodePool.getRecord(uint32_t(behavior->listNodeIndex));
    return node != nullptr && node->behavior == behavior ? node : nullptr;
}

bool BehaviorList::add(Behavior* behavior)
{
    if (behavior == nullptr || !isInitialized()) return false;
    const int32_t b = clampBucket(behavior->updatePriority);
    _BEHAVIOR_INFO* node = nodePool.pop();
    if (node == nullptr) return false;
    lock.lock();
    Bucket& bucket = buckets[b];
    *node = {behavior, bucket.tail, nullptr, nullptr};
    // The iteration links are written only by beginIteration, so an actor
    // added while a pass runs joins from the next pass on.
    if (bucket.tail != nullptr) {
        bucket.tail->next = node;
    } else {
        bucket.head = node;
    }
    bucket.tail = node;
    behavior->behaviorList = this;
    const uint32_t index = nodePool.indexOfRecord(node);
    behavior->listNodeIndex = index == nodePool.kNone ? -1 : int32_t(index);
    lock.unlock();
    return true;
}

bool BehaviorList::unlinkLocked(Behavior* behavior)
{
    _BEHAVIOR_INFO* node = nodeOf(behavior);
    if (node == nullptr) return false;
    Bucket& bucket = buckets[clampBucket(behavior->updatePriority)];
    if (node->prev != nullptr)
        node->prev->next = node->next;
    else
        bucket.head = node->next;
    if (node->next != nullptr)
        node->next->prev = node->prev;
    else
        bucket.tail = node->prev;
    *node = {};
    behavior->listNodeIndex = -1;
    behavior->behaviorList = nullptr;
    nodePool.push(node);
    return true;
}

void BehaviorList::remove(Behavior* behavior)
{
    if (behavior == nullptr) return;
    lock.lock();
    if (unlinkLocked(behavior)) {
        // A queued request keeps a raw pointer: forget those of this actor.
        const uint32_t n = pendingSlots();
        for (uint32_t i = 0; i < n; ++i)
            if (pendingChanges[i].behavior == behavior) pendingChanges[i] = {};
    }
    lock.unlock();
}

bool BehaviorList::contains(const Behavior* behavior) const
{
    lock.lock();
    const bool found = nodeOf(behavior) != nullptr;
    lock.unlock();
    return found;
}

uint32_t BehaviorList::size() const
{
    if (!isInitialized()) return 0;
    return nodePool.getCount() - uint32_t(nodePool.getFreeCount());
}

uint32_t BehaviorList::bucketActors(int32_t bucket, Behavior** out, uint32_t capacity) const
{
    if (bucket < 0 || bucket >= kBucketCount) return 0;
    lock.lock();
    uint32_t n = 0;
    for (const _BEHAVIOR_INFO* node = buckets[bucket].head; node != nullptr; node = node->next) {
        if (n < capacity) out[n] = node->behavior;
        ++n;
    }
    lock.unlock();
    return n;
}

bool BehaviorList::beginIteration(int32_t firstBucket, int32_t lastBucket)
{
    firstBucket = clampBucket(firstBucket);
    lastBucket = clampBucket(lastBucket);
    _BEHAVIOR_INFO* first = nullptr;
    _BEHAVIOR_INFO* tail = nullptr;
    uint32_t length = 0;
    lock.lock();
    for (int32_t b = firstBucket; b <= lastBucket; ++b) {
        if (buckets[b].head == nullptr) continue;
        for (_BEHAVIOR_INFO* node = buckets[b].head; node != nullptr; node = node->next) {
            node->iterNext = node->next;
            ++length;
        }
        if (tail != nullptr)
            tail->iterNext = buckets[b].head;
        else
            first = buckets[b].head;
        tail = buckets[b].tail;
    }
    if (tail != nullptr) tail->iterNext = nullptr;
    chainLength_ = length;
    lock.unlock();
    cursor.store(first, std::memory_order_release);
    return first != nullptr;
}

Behavior* BehaviorList::next()
{
    _BEHAVIOR_INFO* node = cursor.load(std::memory_order_acquire);
    while (node != nullptr && !cursor.compare_exchange_weak(node, node->iterNext, std::memory_order_acq_rel,
                                                            std::memory_order_acquire)) {
    }
    return node != nullptr ? node->behavior : nullptr;
}

uint32_t BehaviorList::nextBatch(Behavior** out, uint32_t max)
{
    _BEHAVIOR_INFO* node = cursor.load(std::memory_order_acquire);
    for (;;) {
        if (node == nullptr || max == 0) return 0;
        // The chain does not change during a pass, so walking ahead of the
        // cursor is safe; the exchange hands the walked run to this caller.
        uint32_t n = 0;
        _BEHAVIOR_INFO* end = node;
        while (end != nullptr && n < max) {
            out[n++] = end->behavior;
            end = end->iterNext;
        }
        if (cursor.compare_exchange_weak(node, end, std::memory_order_acq_rel, std::memory_order_acquire)) return n;
    }
}

bool BehaviorList::requestPriorityChange(Behavior* behavior, int32_t priority)
{
    const int32_t slot = pendingCount.fetch_add(1, std::memory_order_acq_rel);
    if (slot < 0 || uint32_t(slot) >= kRequestCapacity) {
        Hw::debugPrint("behaviour priority request refused: the %u requests of this frame are taken\n",
                       kRequestCapacity);
        return false;
    }
    pendingChanges[slot] = {behavior, priority};
    return true;
}

void BehaviorList::applyPriorityChanges()
{
    const uint32_t n = pendingSlots();
    for (uint32_t i = 0; i < n; ++i) {
        PriorityRequest& request = pendingChanges[i];
        Behavior* behavior = request.behavior;
        if (behavior == nullptr) continue;
        const int32_t priority = request.priority;
        request = {};
        lock.lock();
        unlinkLocked(behavior);
        lock.unlock();
        behavior->updatePriority = priority;
        if (!add(behavior)) Hw::debugPrint("behaviour priority change: no list node left for the actor\n");
    }
    pendingCount.store(0, std::memory_order_release);
}

bool BehaviorList::postCall(uint32_t handle, PostedFunction fn, uintptr_t a, uintptr_t b, uintptr_t c)
{
    if (posted == nullptr) return false;
    const uint32_t slot = postCount.fetch_add(1, std::memory_order_acq_rel);
    if (slot >= kPostCapacity) {
        Hw::debugPrint("behaviour call refused: the %u posted calls of this run are taken\n", kPostCapacity);
        return false;
    }
    posted[slot] = {handle, fn, {a, b, c}};
    return true;
}

void BehaviorList::drainPostedCalls()
{
    const uint32_t n = std::min(postCount.load(std::memory_order_acquire), kPostCapacity);
    for (uint32_t i = 0; i < n; ++i) {
        const PostedCall& call = posted[i];
        Entity* e = EntityHandle(call.handle).getEntity();
        Behavior* target = e != nullptr && e->isAlive() ? e->getBehavior() : nullptr;
        if (target != nullptr) call.function(target, call.words[0], call.words[1], call.words[2]);
    }
    postCount.store(0, std::memory_order_release);
}

void BehaviorList::takeSnapshots()
{
    lock.lock();
    for (const Bucket& bucket : buckets)
        for (_BEHAVIOR_INFO* node = bucket.head; node != nullptr; node = node->next) node->behavior->takeSnapshot();
    lock.unlock();
}

// ---------------------------------------------------------------------------
// The behaviour system

bool BehaviorSystem::initialize(Hw::cHeap* heap)
{
    if (initialized) return true;
    for (auto& pass : costPerActorNs_)
        for (float& cost : pass) cost = -1.0f;
    wakeCostNs_ = kWakeCostNs;
    serialRunCount_ = 0;
    if (heap == nullptr) heap = &g_SceneWorkHeap;
    if (!heap->isCreated() || !list.initialize(kCapacity, heap)) return false;
    activeHeap = heap;
    initialized = 1;
    return true;
}

void BehaviorSystem::finalize()
{
    list.finalize();
    activeHeap = nullptr;
    initialized = 0;
}

bool BehaviorSystem::addBehavior(Behavior* behavior)
{
    if (behavior == nullptr) return false;
    if (list.contains(behavior)) return true;
    if (list.add(behavior)) return true;
    Hw::debugPrint("behaviour list: no room for actor 0x%x\n", behavior->objectId);
    return false;
}

void BehaviorSystem::destroyBehavior(Behavior* behavior)
{
    if (behavior == nullptr) return;
    list.remove(behavior);
    behavior->cleanup();
    behavior->deleteThis(1);
}

int32_t BehaviorSystem::getBehaviorWorkerCount() { return Hw::isDrawPhase() ? 4 : 5; }

void BehaviorSystem::runOne(Pass pass, Behavior* b)
{
    if (pass == Pass::kPre) b->updatePaused = b->computeUpdatePaused();
    if (b->updatePaused != 0 || b->entity == nullptr || !b->entity->isAlive() || b->isSuspended()) return;
    switch (pass) {
    case Pass::kPre:
        if (b->isPreUpdateEnabled()) b->preUpdate();
        break;
    case Pass::kUpdate:
        if (b->isUpdateEnabled()) {
            if (b->collisionState[0] != 0)
                b->updateWhilePushed();
            else
                b->update();
        }
        break;
    case Pass::kPost:
        if (b->isPostUpdateEnabled()) b->postUpdate();
        break;
    case Pass::kLate: b->lateUpdate(); break;
    case Pass::kLast: b->lastUpdate(); break;
    }
}

void BehaviorSystem::job(uint32_t, uintptr_t argument)
{
    JobArgument& a = *reinterpret_cast<JobArgument*>(argument);
    const auto start = std::chrono::steady_clock::now();
    // A few actors per exchange keeps the workers off each other's cache
    // line; each actor still goes to exactly one worker.
    Behavior* batch[kJobBatch];
    uint32_t ran = 0;
    while (const uint32_t n = a.system->list.nextBatch(batch, kJobBatch)) {
        for (uint32_t i = 0; i < n; ++i) runOne(a.pass, batch[i]);
        ran += n;
    }
    if (ran == 0) return;
    const auto spent = std::chrono::steady_clock::now() - start;
    a.busyNs.fetch_add(std::chrono::duration_cast<std::chrono::nanoseconds>(spent).count(),
                       std::memory_order_relaxed);
    a.ran.fetch_add(ran, std::memory_order_relaxed);
}

void BehaviorSystem::runSerial()
{
    const auto start = std::chrono::steady_clock::now();
    const Pass pass = argument.pass;
    const uint32_t ran = list.drainChain([pass](Behavior* b) { runOne(pass, b); });
    const auto spent = std::chrono::steady_clock::now() - start;
    argument.busyNs.store(std::chrono::duration_cast<std::chrono::nanoseconds>(spent).count(),
                          std::memory_order_relaxed);
    argument.ran.store(ran, std::memory_order_relaxed);
}

void BehaviorSystem::runChain(int32_t workers, int32_t slot)
{
    using Clock = std::chrono::steady_clock;
    ++runsStarted_;
    float& cost = costPerActorNs_[int32_t(argument.pass)][slot];
    const uint32_t actors = list.chainLength();
    const int32_t count = std::min(workers, kMaxWorkers);
    Hw::WorkerGroup* group = workerGroup != nullptr ? workerGroup : &Hw::mainJobs;
    bool parallel = count > 1 && group->isInitialized() && actors > kJobBatch;
    if (parallel && serialRuns_ && cost >= 0.0f) {
        // What spreading saves against what waking costs.
        const float saved = cost * float(actors) * (1.0f - 1.0f / float(count));
        parallel = saved >= wakeCostNs_ || ++serialRunCount_ % kProbeRuns == 0;
    }
    argument.busyNs.store(0, std::memory_order_relaxed);
    argument.ran.store(0, std::memory_order_relaxed);
    const Clock::time_point start = Clock::now();
    if (parallel) {
        lastRunWorkers_ = count;
        group->runParallel(count);
    } else {
        lastRunWorkers_ = 1;
        runSerial();
    }
    // The workers are joined: their sums are complete.
    const uint32_t ran = argument.ran.load(std::memory_order_relaxed);
    if (ran == 0) return;
    const float busy = float(argument.busyNs.load(std::memory_order_relaxed));
    const float sample = busy / float(ran);
    cost = cost < 0.0f ? sample : cost * 0.75f + sample * 0.25f;
    if (parallel) {
        const float wall = float(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count());
        const float wake = std::max(wall - busy / float(count), 0.0f);
        wakeCostNs_ = wakeCostNs_ * 0.75f + wake * 0.25f;
    }
}

void BehaviorSystem::runPassByBucket(Pass pass, int32_t workers, int32_t firstBucket, int32_t lastBucket)
{
    setGameFlagA(kFlagPassRunning);
    argument.system = this;
    argument.pass = pass;
    Hw::WorkerGroup* group = workerGroup != nullptr ? workerGroup : &Hw::mainJobs;
    if (workers > 1 && group->isInitialized()) group->setJob(&job, reinterpret_cast<uintptr_t>(&argument), -1);
    for (int32_t b = firstBucket; b <= lastBucket; ++b) {
        if (!list.beginIteration(b, b)) continue;
        list.setRunningBucket(b);
        runChain(workers, b);
        list.setRunningBucket(-1);
        list.drainPostedCalls();
    }
    clearGameFlagA(kFlagPassRunning);
}

void BehaviorSystem::runPassOnce(Pass pass, int32_t workers, int32_t firstBucket, int32_t lastBucket)
{
    setGameFlagA(kFlagPassRunning);
    argument.system = this;
    argument.pass = pass;
    Hw::WorkerGroup* group = workerGroup != nullptr ? workerGroup : &Hw::mainJobs;
    if (workers > 1 && group->isInitialized()) group->setJob(&job, reinterpret_cast<uintptr_t>(&argument), -1);
    if (list.beginIteration(firstBucket, lastBucket)) {
        list.setRunningBucket(BehaviorList::kRunningChain);
        runChain(workers, kChainSlot);
        list.setRunningBucket(-1);
        list.drainPostedCalls();
    }
    clearGameFlagA(kFlagPassRunning);
}

void BehaviorSystem::preUpdateAll()
{
    if (!initialized || testGameFlagA(kFlagNoBehaviour)) return;
    list.applyPriorityChanges();
    list.takeSnapshots();
    runPassByBucket(Pass::kPre, getBehaviorWorkerCount(), 0, 15);
}

void BehaviorSystem::updateAll()
{
    if (!initialized || testGameFlagA(kFlagNoBehaviour)) return;
    runPassByBucket(Pass::kUpdate, getBehaviorWorkerCount(), 0, 15);
}

void BehaviorSystem::postUpdateAll()
{
    if (!initialized || testGameFlagA(kFlagNoBehaviour)) return;
    runPassByBucket(Pass::kPost, getBehaviorWorkerCount(), 0, 15);
}

void BehaviorSystem::lateUpdateAll()
{
    if (!initialized || testGameFlagA(kFlagNoBehaviour)) return;
    runPassByBucket(Pass::kLate, getBehaviorWorkerCount(), 0, 15);
}

void BehaviorSystem::lastUpdateAll()
{
    if (!initialized || testGameFlagA(kFlagNoBehaviour)) return;
    runPassOnce(Pass::kLast, getBehaviorWorkerCount(), 0, 16);
}

namespace SceneBehaviorSystem {
bool initialize()
{
    gSceneInitialized = gScene.initialize();
    return gSceneInitialized;
}
void finalize()
{
    gScene.finalize();
    gSceneInitialized = false;
}
BehaviorSystem* get() { return &gScene; }
}  // namespace SceneBehaviorSystem
