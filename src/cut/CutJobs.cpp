#include "cut/CutJobs.h"

#include "cut/CutServices.h"
#include "model/Obj.h"

bool cCutJobList::push(uint32_t index)
{
    if (pool_ == nullptr || index >= capacity_) return false;
    uint64_t head = head_.load(std::memory_order_acquire);
    do {
        std::atomic_ref<uint32_t>(pool_[index].link).store(uint32_t(head), std::memory_order_relaxed);
    } while (!head_.compare_exchange_weak(head, pack(index, uint32_t(head >> 32) + 1), std::memory_order_acq_rel,
                                          std::memory_order_acquire));
    count_.fetch_add(1, std::memory_order_acq_rel);
    return true;
}

bool cCutJobList::take(uint32_t* index)
{
    uint64_t head = head_.load(std::memory_order_acquire);
    for (;;) {
        const uint32_t first = uint32_t(head);
        if (first == kNone || first >= capacity_) return false;
        // The tag makes a head that was taken and pushed back in between
        // fail the exchange, so the link read here is never stale.
        const uint32_t next = std::atomic_ref<uint32_t>(pool_[first].link).load(std::memory_order_relaxed);
        if (head_.compare_exchange_weak(head, pack(next, uint32_t(head >> 32) + 1), std::memory_order_acq_rel,
                                        std::memory_order_acquire)) {
            count_.fetch_sub(1, std::memory_order_acq_rel);
            *index = first;
            return true;
        }
    }
}

void cCutJobList::clear()
{
    head_.store(pack(kNone, uint32_t(head_.load(std::memory_order_relaxed) >> 32) + 1), std::memory_order_release);
    count_.store(0, std::memory_order_release);
}

void cCutTargetList::releaseEntry(int32_t& index)
{
    if (index < 0 || index >= count || index >= int32_t(kCapacity)) return;
    status[index] = 0;
    changed.exchange(1, std::memory_order_acq_rel);
    index = -1;
}

namespace CutSystem {
namespace {

constexpr uint32_t kJobPoolSize = 256;
uint32_t gEnemyLimit = 100;
uint32_t gOtherLimit = 100;
std::atomic<CutTargetWork*> gPendingTargets{nullptr};
CutJobWork gJobPool[kJobPoolSize];
cCutJobList gJobWorks(gJobPool, kJobPoolSize);
JobDispatcher gDispatcher = nullptr;

}  // namespace

void setCutLimits(int32_t level)
{
    const uint32_t limit = level == 1 ? 200u : level == 2 ? 400u : 100u;
    gEnemyLimit = limit;
    gOtherLimit = limit;
}
uint32_t enemyCutLimit() { return gEnemyLimit; }
uint32_t otherCutLimit() { return gOtherLimit; }

void pushPendingTarget(CutTargetWork* work)
{
    if (work == nullptr) return;
    CutTargetWork* head = gPendingTargets.load(std::memory_order_acquire);
    do {
        work->link = head;
    } while (!gPendingTargets.compare_exchange_weak(head, work, std::memory_order_acq_rel, std::memory_order_acquire));
}

bool hasPendingTargets() { return gPendingTargets.load(std::memory_order_acquire) != nullptr; }

cCutJobList& jobWorks() { return gJobWorks; }

void runTargetWorks(uint32_t, uintptr_t)
{
    // Works are only pushed before the job runs, so a taken work's link
    // cannot change under the exchange.
    CutTargetWork* work = gPendingTargets.load(std::memory_order_acquire);
    while (work != nullptr) {
        if (!gPendingTargets.compare_exchange_weak(work, work->link, std::memory_order_acq_rel,
                                                   std::memory_order_acquire))
            continue;
        if (work->owner != nullptr)
            if (auto* cut = static_cast<cCutWork*>(work->owner->cutWork))
                cut->step(gJobWorks, work->owner, work->target);
        work = gPendingTargets.load(std::memory_order_acquire);
    }
}

void runJobWorks(uint32_t, uintptr_t argument)
{
    auto* list = reinterpret_cast<cCutJobList*>(argument);
    if (list == nullptr) return;
    uint32_t index = 0;
    while (list->take(&index)) {
        const CutJobWork work = list->at(index);
        dispatchJob(work);
    }
}

void setJobDispatcher(JobDispatcher dispatcher) { gDispatcher = dispatcher; }

void dispatchJob(const CutJobWork& work)
{
    if (gDispatcher != nullptr) gDispatcher(work);
}

}  // namespace CutSystem
