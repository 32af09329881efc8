#include "havok/cast/RayCastManager.h"

#include <algorithm>

#include "havok/PhysicsLock.h"
#include "hw/device/OtManager.h"
#include "platform/physics/PhysicsMonitor.h"
#include "system/job/WorkerGroup.h"
#include "system/mem/Heaps.h"
#include "system/mem/ResourceHeaps.h"

namespace {

RayCastManager gManager;
Hw::cCriticalSection gRandomLock;

bool pointsBack(const RayCastHandle* handle) { return handle && handle->work && handle->work->handle == handle; }

template <class W>
W* workOfType(RayCastHandle* handle, uint32_t type)
{
    return pointsBack(handle) && handle->work->type == type ? static_cast<W*>(handle->work) : nullptr;
}

}  // namespace

// ------------------------------------------------------------------ setup --

RayCastManager& RayCastManager::instance() { return gManager; }
Hw::cCriticalSection& RayCastManager::randomLock() { return gRandomLock; }

std::size_t RayCastManager::heapSize()
{
    constexpr std::size_t largest =
        std::max({sizeof(RayCastSingleHitWork), sizeof(RayCastMultiHitWork), sizeof(RayCastClosestPointsWork),
                  sizeof(RayCastLinearWork), sizeof(RayCastPenetrationWork)});
    constexpr std::size_t block = (largest + 15) / 16 * 16 + Hw::cHeapVariableBase::kHeaderSize + 16;
    return kMaxWorks * block;
}

// At program exit the physics layer has finalised the manager; if it has
// not, the heaps above the work heap may be gone already, so the works and
// their heap are left to the process's end.
RayCastManager::~RayCastManager()
{
    delete[] queue_;
    for (uint32_t i = 0; i < kListCount; ++i) {
        delete[] requestLists_[i];
        delete[] runLists_[i];
    }
}

bool RayCastManager::initialize()
{
    queueLock_.criticalSection().initialize();
    listLock_.initialize();
    gRandomLock.initialize();
    if (!heap_.isCreated()) {
        Hw::cHeap* parent = g_HavokHeap.isCreated() ? static_cast<Hw::cHeap*>(&g_HavokHeap)
                                                    : static_cast<Hw::cHeap*>(&Hw::cHeapGlobal::GetInstance());
        if (!heap_.create(heapSize(), parent, "RayCastFactory")) return false;
    }
    if (!queue_) queue_ = new RayCastWork*[kMaxWorks];
    for (uint32_t i = 0; i < kListCount; ++i) {
        if (!requestLists_[i]) requestLists_[i] = new RayCastWork*[kMaxWorks];
        if (!runLists_[i]) runLists_[i] = new RayCastWork*[kMaxWorks];
    }
    return true;
}

void RayCastManager::destroy(RayCastWork* work)
{
    work->~RayCastWork();
    heap_.free(work);
}

void RayCastManager::shutdown()
{
    sweep();
    running_ = false;
    for (uint32_t i = 0; i < queueCount_; ++i) destroy(queue_[i]);
    queueCount_ = 0;
    std::fill(std::begin(requestCounts_), std::end(requestCounts_), 0u);
}

void RayCastManager::finalize()
{
    running_ = false;
    for (uint32_t i = 0; i < queueCount_; ++i) destroy(queue_[i]);
    queueCount_ = 0;
    std::fill(std::begin(requestCounts_), std::end(requestCounts_), 0u);
    if (heap_.isCreated()) heap_.destroy();
    delete[] queue_;
    queue_ = nullptr;
    for (uint32_t i = 0; i < kListCount; ++i) {
        delete[] requestLists_[i];
        delete[] runLists_[i];
        requestLists_[i] = runLists_[i] = nullptr;
    }
    gRandomLock.terminate();
    listLock_.terminate();
    queueLock_.criticalSection().terminate();
}

// --------------------------------------------------------------- requests --

bool RayCastWork::prepare(int32_t requestInterval, uint32_t requestType)
{
    type = requestType;
    if (requestInterval < 0) immediate = 1;
    if (requestInterval != interval) {
        interval = static_cast<int16_t>(requestInterval);
        countdown = 0;
        randomizeDelay = 1;
    }
    if (oneShot) active = 1;
    if (requestInterval < 0) return true;
    if (listed) return false;
    listed = 1;
    RayCastManager::instance().list(this);
    return true;
}

void RayCastManager::list(RayCastWork* work)
{
    const int index = Hw::mainJobs.threadWorkerIndex();
    if (index > 0 && index < static_cast<int>(kListCount)) {
        if (!requestLists_[index]) return;
        requestLists_[index][requestCounts_[index]++] = work;
        return;
    }
    // The main thread shares list 0 with every thread outside the workers.
    Hw::ScopedLock<Hw::cCriticalSection> lock(listLock_);
    if (requestLists_[0]) requestLists_[0][requestCounts_[0]++] = work;
}

bool RayCastManager::enqueue(RayCastWork* work, RayCastHandle* handle, const char* /*label*/)
{
    if (!work) return false;
    {
        Hw::ScopedLock<Hw::cLockedResource> lock(queueLock_);
        if (!queue_ || queueCount_ >= kMaxWorks) {
            destroy(work);
            return false;
        }
        queue_[queueCount_++] = work;
    }
    if (!handle->work) handle->work = work;
    work->handle = handle;
    return true;
}

template <class W>
W* RayCastManager::workFor(RayCastHandle* handle, const char* label)
{
    if (!handle) return nullptr;
    if (!handle->work) {
        W* work = allocate<W>();
        if (!enqueue(work, handle, label)) return nullptr;
        return work;
    }
    if (!pointsBack(handle)) return nullptr;
    return dynamic_cast<W*>(handle->work);
}

void RayCastManager::giveUp(RayCastHandle* handle)
{
    if (pointsBack(handle)) handle->work->markReleased();
    handle->work = nullptr;
}

void RayCastManager::requestCast(const CastRequest& r)
{
    if (!r.handle) return;
    RayCastWork* work;
    if (!r.handle->work) {
        work = r.multiHit ? static_cast<RayCastWork*>(allocateMultiHitWork()) : allocateSingleHitWork();
        if (!enqueue(work, r.handle, r.label)) return;
    } else {
        if (!pointsBack(r.handle)) return;
        work = r.handle->work;
    }
    const uint32_t type = r.multiHit ? RayCastWork::kMultiHit : RayCastWork::kSingleHit;
    RayCastRayInput* input = nullptr;
    if (auto* single = dynamic_cast<RayCastSingleHitWork*>(work); single && !r.multiHit) input = &single->rayInput;
    if (auto* multi = dynamic_cast<RayCastMultiHitWork*>(work); multi && r.multiHit) input = &multi->rayInput;
    // A handle whose work is of the other kind gives it up for a new one.
    if (!input || !work->prepare(r.interval, type)) {
        giveUp(r.handle);
        return;
    }
    input->set(r.from, r.to, r.filterInfo, r.versusMask, r.optionBits, r.layerMask);
}

RayCastWork* RayCastManager::releaseHandle(RayCastHandle* handle)
{
    if (!handle) return nullptr;
    if (!running_) {
        handle->work = nullptr;
        return nullptr;
    }
    RayCastWork* work = handle->work;
    giveUp(handle);
    return work;
}

void RayCastManager::requestClosestPointsBox(RayCastHandle* handle, int32_t requestInterval, const Hw::cVec3& base,
                                             const Hw::cVec3& angles, const Hw::cVec3& size, uint32_t filterInfo,
                                             const char* label)
{
    if (!RayCastShapes::validSize(size)) return;
    auto* work = workFor<RayCastClosestPointsWork>(handle, label);
    if (work && !work->setupBox(requestInterval, base, angles, size, filterInfo, label)) giveUp(handle);
}

void RayCastManager::requestClosestPointsCapsule(RayCastHandle* handle, int32_t requestInterval, const Hw::cVec3& a,
                                                 const Hw::cVec3& b, float radius, uint32_t filterInfo,
                                                 const char* label)
{
    if (!RayCastShapes::validRadius(radius)) return;
    auto* work = workFor<RayCastClosestPointsWork>(handle, label);
    if (work && !work->setupCapsule(requestInterval, a, b, radius, filterInfo, label)) giveUp(handle);
}

void RayCastManager::requestLinearCast(RayCastHandle* handle, int32_t requestInterval, const Hw::cVec3& centre,
                                       float radius, const Hw::cVec3& path, uint32_t filterInfo, const char* label)
{
    if (!RayCastShapes::validRadius(radius)) return;
    auto* work = workFor<RayCastLinearWork>(handle, label);
    if (work && !work->setup(requestInterval, centre, radius, path, filterInfo, 0, 0, label)) giveUp(handle);
}

void RayCastManager::requestLinearCastFromRequest(const LinearCastRequest& r)
{
    if (!RayCastShapes::validRadius(r.radius)) return;
    auto* work = workFor<RayCastLinearWork>(r.handle, r.label);
    if (work && !work->setup(r.interval, r.from, r.radius, r.path, r.filterInfo, r.versusFilter, r.attributeBits,
                             r.label))
        giveUp(r.handle);
}

void RayCastManager::requestLinearCastBox(RayCastHandle* handle, int32_t requestInterval, const Hw::cVec3& centre,
                                          const Hw::cVec3& angles, const Hw::cVec3& size, const Hw::cVec3& path,
                                          uint32_t filterInfo, const char* label)
{
    if (!RayCastShapes::validSize(size)) return;
    auto* work = workFor<RayCastLinearWork>(handle, label);
    if (work && !work->setupBox(requestInterval, centre, angles, size, path, filterInfo, label)) giveUp(handle);
}

// ------------------------------------------------------------------ frame --

void RayCastManager::runList(uint32_t index)
{
    for (uint32_t i = 0; i < runCounts_[index]; ++i) {
        RayCastWork* work = runLists_[index][i];
        work->updated = 0;
        if (!work->active) continue;
        if (work->countdown > 0) {
            --work->countdown;
        } else {
            work->execute();
            work->finish();
        }
    }
}

// The kit serialises every query on the physics lock, so a worker that
// holds it runs its own list and then every list whose worker has not got
// to it yet: handing the lock over between the workers for every work
// costs more than the queries themselves. Each list still runs once.
void RayCastManager::runClaimedLists(uint32_t first)
{
    // A list is claimed before the lock is taken: a worker that comes late,
    // when every list is taken, leaves at once without waiting for the lock.
    for (uint32_t k = 0; k < runners_; ++k) {
        const uint32_t list = (first + k) % runners_;
        if (listClaimed_[list].exchange(true, std::memory_order_acq_rel)) continue;
        GlobalLockScope lock;
        runList(list);
    }
}

void RayCastManager::runWorkerList(uint32_t, uintptr_t manager)
{
    auto* self = reinterpret_cast<RayCastManager*>(manager);
    const int index = Hw::mainJobs.currentWorkerIndex();
    if (index >= 0 && index < static_cast<int>(self->runners_)) self->runClaimedLists(static_cast<uint32_t>(index));
}

void RayCastManager::update()
{
    if (!running_) return;
    const phys::MonitorTimerScope timer("TtV_CAST_MANAGER_UPDATE");
    std::fill(std::begin(runCounts_), std::end(runCounts_), 0u);
    const uint32_t n = Hw::isDrawPhase() ? kDrawPhaseWorkers : kListCount;
    uint32_t j = 0;
    for (uint32_t l = 0; l < kListCount; ++l) {
        for (uint32_t i = 0; i < requestCounts_[l]; ++i) {
            RayCastWork* work = requestLists_[l][i];
            work->listed = 0;
            runLists_[j][runCounts_[j]++] = work;
            j = (j + 1) % n;
        }
        requestCounts_[l] = 0;
    }
    if (runCounts_[0] == 0) return;
    ++parallelRuns_;
    runners_ = n;
    for (uint32_t l = 0; l < kListCount; ++l) listClaimed_[l].store(false, std::memory_order_relaxed);
    const int32_t workers = Hw::mainJobs.isInitialized() ? std::min<int32_t>(int32_t(n), Hw::mainJobs.count()) : 0;
    if (workers > 1) {
        Hw::mainJobs.setJob(&RayCastManager::runWorkerList, reinterpret_cast<uintptr_t>(this), -1);
        Hw::mainJobs.runParallel(workers);
    }
    // Without the job workers (or lists beyond them) the caller runs them.
    runClaimedLists(0);
}

// The update has already waited for its workers: only the phase's markers.
void RayCastManager::wait()
{
    if (!running_) return;
    phys::monitorTimerBegin("TtRAY_CAST_MANAGER_WAIT");
    phys::monitorTimerEnd();
}

void RayCastManager::sweep()
{
    for (uint32_t i = 0; i < queueCount_;) {
        RayCastWork* work = queue_[i];
        if (!work->released) {
            if (work->resultAge > 0)
                --work->resultAge;
            else
                work->updated = 0;
            work->validateResult();
            ++i;
            continue;
        }
        for (uint32_t l = 0; l < kListCount; ++l) {
            for (uint32_t k = 0; k < requestCounts_[l];) {
                if (requestLists_[l][k] == work)
                    requestLists_[l][k] = requestLists_[l][--requestCounts_[l]];
                else
                    ++k;
            }
        }
        destroy(work);
        queue_[i] = queue_[--queueCount_];
    }
}

// ---------------------------------------------------------------- handles --

bool RayCastHandle::getSingleHit(RayCastHandle* handle, Hw::cVec3* position, Hw::cVec3* normal,
                                 phys::RigidBody** body, phys::Phantom** phantom, Hw::cVec3* castFrom,
                                 Hw::cVec3* castTo, const phys::RayHit** output)
{
    auto* work = workOfType<RayCastSingleHitWork>(handle, RayCastWork::kSingleHit);
    if (!work) return false;
    if (body) *body = nullptr;
    work->getResult(position, normal, body, phantom, castFrom, castTo, output);
    return work->isHit();
}

bool RayCastHandle::getMultiHits(RayCastHandle* handle, phys::RayHitCollector* collector, Hw::cVec3* castFrom,
                                 Hw::cVec3* castTo)
{
    auto* work = workOfType<RayCastMultiHitWork>(handle, RayCastWork::kMultiHit);
    if (!work || !work->isHit()) return false;
    work->getResult(collector, castFrom, castTo);
    return true;
}

bool RayCastHandle::getLinearCastResult(RayCastHandle* handle, phys::CdPointCollector* collector, Hw::cVec3* position)
{
    auto* work = workOfType<RayCastLinearWork>(handle, RayCastWork::kLinear);
    if (!work || !work->isHit()) return false;
    work->getResult(collector, position);
    return true;
}

bool RayCastHandle::getClosestPoints(RayCastHandle* handle, phys::CdPointCollector* collector)
{
    auto* work = workOfType<RayCastClosestPointsWork>(handle, RayCastWork::kClosestPoints);
    if (!work || !work->isHit()) return false;
    if (collector) *collector = work->collector;
    return true;
}

bool RayCastHandle::getPenetration(RayCastHandle* handle, phys::BodyPairCollector* pair)
{
    auto* work = workOfType<RayCastPenetrationWork>(handle, RayCastWork::kPenetration);
    if (!work || !work->isHit()) return false;
    if (pair) *pair = work->collector;
    return true;
}

void RayCastHandle::setActive(RayCastHandle* handle, bool on)
{
    if (pointsBack(handle)) handle->work->active = on ? 1 : 0;
}

void RayCastHandle::setOneShot(RayCastHandle* handle, bool on)
{
    if (pointsBack(handle)) handle->work->oneShot = on ? 1 : 0;
}

void RayCastHandle::markReleased(RayCastHandle* handle)
{
    if (handle && handle->work && RayCastManager::instance().isRunning()) handle->work->markReleased();
}

void RayCastHandle::move(RayCastHandle* destination, RayCastHandle* source)
{
    if (!destination || !source || destination == source) return;
    destination->work = source->work;
    if (destination->work) destination->work->handle = destination;
    source->work = nullptr;
}
