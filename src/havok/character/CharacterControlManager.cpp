#include "havok/character/CharacterControlManager.h"

#include <cmath>
#include <new>

#include "havok/PhysicsLock.h"
#include "havok/character/CharacterControl.h"
#include "havok/cast/RayCastManager.h"
#include "hw/device/OtManager.h"
#include "platform/physics/PhysicsMonitor.h"
#include "system/math/Angle.h"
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
    const phys::MonitorTimerScope timer("TtCHARACTER_CONTROL_PRE_UPDATE");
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
    const phys::MonitorTimerScope timer("TtHARACTER_CONTROL_UPDATE");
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

void CharacterControlManager::checkRide()
{
    const phys::MonitorTimerScope timer("TtCHAR_COL_CHECK_RIDE");
    for (uint32_t i = 0; i < count_; ++i) {
        CharacterControl* control = controls_[i];
        if (!control->isRideCheckTarget()) continue;
        LinearCastRequest request;
        request.handle = &control->rideCheck;
        request.interval = 0;
        request.from = {{control->position[0], control->position[1], control->position[2]}, 0.0f};
        request.path = {{0.0f, -1.0f, 0.0f}, 0.0f};
        request.radius = 0.1f;
        request.filterInfo = (control->systemGroup << 16) | 17u;
        request.label = "CharColCheckRide";
        RayCastManager::instance().requestLinearCastFromRequest(request);
    }
}

namespace {

// The first rigid body among the ride cast's hits, in the collector's order.
phys::RigidBody* firstBody(const phys::CdPointCollector& hits)
{
    for (uint32_t i = 0; i < hits.getHitCount(); ++i) {
        phys::WorldObject* object = hits.getHits()[i].objectB;
        if (object && object->isEntity()) return static_cast<phys::RigidBody*>(object);
    }
    return nullptr;
}

}  // namespace

void CharacterControlManager::updateRide(float rate)
{
    const phys::MonitorTimerScope timer("TtCHAR_COL_UPDATE_RIDE");
    const auto& owners = CharacterOwner::services();
    for (uint32_t i = 0; i < count_; ++i) {
        CharacterControl* control = controls_[i];
        control->rideBody = nullptr;
        // A control left out of the ride check is not riding either: a kept
        // bit would add a stale ride velocity to every airborne step.
        if (!control->isRideCheckTarget()) {
            control->state &= ~CharacterControl::kStateRiding;
            continue;
        }
        phys::CdPointCollector hits;
        Hw::cVec3 at{};
        phys::RigidBody* body = nullptr;
        phys::Vec3 w, velocity;
        if (RayCastHandle::getLinearCastResult(&control->rideCheck, &hits, &at)) {
            WorldLockGuard hold;
            body = firstBody(hits);
            if (body) {
                float p[4];
                control->getOwnerPosition(p);
                w = body->getAngularVelocity();
                const phys::Vec3 v = body->getLinearVelocity();
                const phys::Vec3 c = body->getCenterOfMassInWorld();
                const float r[3] = {p[0] - c.x, p[1] - c.y, p[2] - c.z};
                velocity = {w.y * r[2] - w.z * r[1] + v.x, w.z * r[0] - w.x * r[2] + v.y,
                            w.x * r[1] - w.y * r[0] + v.z};
            }
        }
        if (!body) {
            control->state &= ~CharacterControl::kStateRiding;
            continue;
        }
        control->rideBody = body;
        control->rideVelocity[0] = velocity.x, control->rideVelocity[1] = velocity.y;
        control->rideVelocity[2] = velocity.z, control->rideVelocity[3] = 0.0f;
        // The body's turn this frame, as seen on the forward axis.
        const float turn[3] = {w.x * rate / 60.0f, w.y * rate / 60.0f, w.z * rate / 60.0f};
        float f[3] = {0.0f, 0.0f, 1.0f};
        for (int axis = 0; axis < 3; ++axis) {
            if (turn[axis] == 0.0f) continue;
            const float cs = std::cos(turn[axis]), sn = std::sin(turn[axis]);
            const int a = (axis + 1) % 3, b = (axis + 2) % 3;
            const float fa = f[a] * cs - f[b] * sn, fb = f[a] * sn + f[b] * cs;
            f[a] = fa, f[b] = fb;
        }
        f[1] = 0.0f;
        const float length = std::sqrt(f[0] * f[0] + f[2] * f[2]);
        float angles[3] = {};
        if (length > 0.0f && owners.angles && owners.setAngles && owners.angles(control->owner, angles)) {
            const float a = SafeAcos(f[2] / length);
            angles[1] = WrapAngle(f[0] > 0.0f ? angles[1] + a : angles[1] - a);
            owners.setAngles(control->owner, angles);
        }
        control->state |= CharacterControl::kStateRiding;
    }
}
