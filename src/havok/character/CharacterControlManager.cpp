#include "havok/character/CharacterControlManager.h"

#include <new>

#include "havok/PhysicsLock.h"
#include "havok/character/CharacterControl.h"
#include "hw/device/OtManager.h"
#include "system/job/WorkerGroup.h"
#include "system/mem/Heap.h"
#include "system/mem/ResourceHeaps.h"

namespace {
CharacterControlManager* gInstance = nullptr;

struct UpdateJobArgument {
    uint32_t counts[CharacterControlManager::kMaxJobs] = {};
    CharacterControl** lists[CharacterControlManager::kMaxJobs] = {};
};

void stepControl(CharacterControl* control)
{
    const float dt = control->timeRate * 0.016666668f;
    if (dt != 0.0f) control->update(dt, 1.0f / dt);
}

void updateJob(uint32_t, uintptr_t argument)
{
    const auto* job = reinterpret_cast<const UpdateJobArgument*>(argument);
    const int worker = Hw::mainJobs.currentWorkerIndex();
    if (worker < 0 || worker >= static_cast<int>(CharacterControlManager::kMaxJobs)) return;
    for (uint32_t i = 0; i < job->counts[worker]; ++i) stepControl(job->lists[worker][i]);
}
}  // namespace

bool CharacterControlManager::create()
{
    if (!gInstance) gInstance = new (&g_HavokHeap) CharacterControlManager();
    return gInstance != nullptr;
}

void CharacterControlManager::destroy()
{
    delete gInstance;
    gInstance = nullptr;
}

CharacterControlManager* CharacterControlManager::getInstance() { return gInstance; }

// Records and the manager come from "HAVOK"; their blocks know their heap,
// so a plain delete frees them.
CharacterControl* CharacterControlManager::createControl() { return new (&g_HavokHeap) CharacterControl(); }

bool CharacterControlManager::addControl(CharacterControl* control)
{
    std::lock_guard<std::mutex> hold(lock_);
    if (!control || count_ >= kCapacity) return false;
    controls_[count_++] = control;
    return true;
}

uint32_t CharacterControlManager::getCount()
{
    std::lock_guard<std::mutex> hold(lock_);
    return count_;
}

CharacterControl* CharacterControlManager::getAt(uint32_t index)
{
    std::lock_guard<std::mutex> hold(lock_);
    return index < count_ ? controls_[index] : nullptr;
}

void CharacterControlManager::requestDestroyAll()
{
    for (uint32_t i = 0; i < count_; ++i) controls_[i]->requestDestroy();
}

void CharacterControlManager::sweepDestroyed()
{
    GlobalLockScope hold;
    std::lock_guard<std::mutex> list(lock_);
    uint32_t i = 0;
    while (i < count_) {
        CharacterControl* control = controls_[i];
        if (control->flags & CharacterControl::kFlagDestroy) {
            CharacterControl::destroy(control);
            for (uint32_t j = i + 1; j < count_; ++j) controls_[j - 1] = controls_[j];
            controls_[--count_] = nullptr;
            continue;
        }
        uint32_t k = 0;
        while (k < control->subControlCount) {
            CharacterControl* sub = control->subControls[k];
            if (!(sub->flags & CharacterControl::kFlagDestroy)) {
                ++k;
                continue;
            }
            CharacterControl::destroy(sub);
            for (uint32_t j = k + 1; j < control->subControlCount; ++j) control->subControls[j - 1] = control->subControls[j];
            control->subControls[--control->subControlCount] = nullptr;
        }
        ++i;
    }
}

void CharacterControlManager::preUpdate()
{
    sweepDestroyed();
    for (uint32_t i = 0; i < count_; ++i) controls_[i]->resetCollectors();
}

uint32_t CharacterControlManager::jobCount()
{
    const uint32_t wanted = Hw::isDrawPhase() ? kMaxJobs - 1 : kMaxJobs;
    if (!Hw::mainJobs.isInitialized()) return 1;
    const uint32_t workers = static_cast<uint32_t>(Hw::mainJobs.count());
    return workers < wanted ? (workers ? workers : 1) : wanted;
}

void CharacterControlManager::update()
{
    const uint32_t count = count_;
    if (count == 0) return;
    const uint32_t n = jobCount();
    Hw::cHeap* heap = getCurrentThreadWork();
    UpdateJobArgument job;
    bool lists = n > 1 && heap != nullptr;
    for (uint32_t j = 0; j < n && lists; ++j) {
        job.lists[j] = static_cast<CharacterControl**>(
            heap->allocate(sizeof(CharacterControl*) * (count / n + 1), alignof(CharacterControl*)));
        lists = job.lists[j] != nullptr;
    }
    if (lists) {
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t j = i % n;
            job.lists[j][job.counts[j]++] = controls_[i];
        }
        Hw::mainJobs.setJob(updateJob, reinterpret_cast<uintptr_t>(&job), -1);
        Hw::mainJobs.runParallel(static_cast<int32_t>(n));
    } else {
        // No worker group or no room for the job lists: every control is
        // stepped here, one after another.
        for (uint32_t i = 0; i < count; ++i) stepControl(controls_[i]);
    }
    for (uint32_t j = 0; j < n; ++j)
        if (job.lists[j]) heap->free(job.lists[j]);
}
