#include "model/SceneModelSystem.h"

#include <cstring>
#include <new>

#include "model/ModelDraw.h"
#include "hw/device/ShaderSetting.h"
#include "model/Obj.h"
#include "system/file/ErrorLog.h"
#include "system/job/WorkerGroup.h"
#include "system/mem/Heap.h"
#include "system/mem/ResourceHeaps.h"

namespace {
float gSharedScale = 0.0f;
std::atomic<uint32_t> gDisplaySwitches[4] = {};
}  // namespace

namespace ModelParts {
void setSharedSceneScale(float value) { gSharedScale = value; }
float sharedSceneScale() { return gSharedScale; }
}  // namespace ModelParts

SceneModelSystem::SceneModelSystem(uint32_t poolSize, Hw::cHeap* heap)
    : poolSize_(poolSize), heap_(heap), workers_(&Hw::mainJobs)
{
}

SceneModelSystem::~SceneModelSystem()
{
    finalize();
    if (registry_ && registryOwned_) Hw::deallocate(registry_);
    registry_ = nullptr;
}

SceneModelSystem& SceneModelSystem::instance()
{
    static SceneModelSystem system(kPoolSize, &g_GlobalHeap);
    return system;
}

void SceneModelSystem::initialize()
{
    initialized_ = true;
    lock_.initialize();
    if (heap_) pool_.initialize(poolSize_, heap_);
    head_ = tail_ = nullptr;
    cursor_.store(nullptr);
    pending_.store(nullptr);
    pendingCount_.store(0);
    hasPending_.store(0);
    poolRefusalLogged_ = registryRefusalLogged_ = false;
    if (!registry_ && heap_) {
        registry_ = static_cast<cObj**>(heap_->allocate(kRegistryCapacity * sizeof(cObj*), 32));
        registryOwned_ = registry_ != nullptr;
    }
    namedCount_ = 0;
}

void SceneModelSystem::finalize()
{
    if (!initialized_) return;
    pool_.~cHwLFFreeListTemp<Info>();
    new (&pool_) Hw::cHwLFFreeListTemp<Info>();
    head_ = tail_ = nullptr;
    cursor_.store(nullptr);
    pending_.store(nullptr);
    pendingCount_.store(0);
    hasPending_.store(0);
    lock_.terminate();
    if (registry_ && registryOwned_) Hw::deallocate(registry_);
    registry_ = nullptr;
    registryOwned_ = false;
    namedCount_ = 0;
    initialized_ = false;
}

void SceneModelSystem::refuse(const char* what, bool& logged)
{
    if (logged) return;
    logged = true;
    Hw::cErrorLog::instance().warning("scene model system: %s", what);
}

bool SceneModelSystem::registerModel(cObj* model)
{
    if (!model || !pool_.getBlock()) return false;
    Info* entry = pool_.pop();
    if (!entry) {
        refuse("model pool exhausted, further models are not drawn", poolRefusalLogged_);
        return false;
    }
    new (entry) Info();
    entry->model = model;
    entry->previous = tail_;
    if (tail_) tail_->next = entry;
    else head_ = entry;
    tail_ = entry;
    model->modelPoolEntry = static_cast<int32_t>(pool_.indexOfRecord(entry));
    return true;
}

void SceneModelSystem::releaseObject(cObj* object)
{
    if (object) object->unbindObject();
}

void SceneModelSystem::addNamedObject(cObj* object)
{
    if (!initialized_ || !registry_ || !object) return;
    Hw::ScopedLock<Hw::cCriticalSection> guard(lock_);
    if (namedCount_ >= kRegistryCapacity) {
        refuse("named-object registry full, further names are not found", registryRefusalLogged_);
        return;
    }
    registry_[namedCount_++] = object;
}

void SceneModelSystem::removeNamedObject(cObj* object)
{
    if (!initialized_ || !registry_) return;
    Hw::ScopedLock<Hw::cCriticalSection> guard(lock_);
    uint32_t kept = 0;
    for (uint32_t i = 0; i < namedCount_; ++i)
        if (registry_[i] != object) registry_[kept++] = registry_[i];
    namedCount_ = kept;
}

template <class Match>
Entity* SceneModelSystem::findFirst(Match match)
{
    if (!initialized_ || !registry_) return nullptr;
    Hw::ScopedLock<Hw::cCriticalSection> guard(lock_);
    for (uint32_t i = 0; i < namedCount_; ++i)
        if (match(*registry_[i])) return registry_[i]->entity;
    return nullptr;
}

template <class Match>
void SceneModelSystem::collect(SceneEntityList& out, Match match)
{
    if (!initialized_ || !registry_ || !out.entries) return;
    Hw::ScopedLock<Hw::cCriticalSection> guard(lock_);
    for (uint32_t i = 0; i < namedCount_ && out.count < out.capacity; ++i)
        if (match(*registry_[i])) out.entries[out.count++] = registry_[i]->entity;
}

Entity* SceneModelSystem::findEntityByName(uint32_t nameHash)
{
    return findFirst([&](const cObj& o) { return o.sceneNameHash == nameHash; });
}

Entity* SceneModelSystem::findEntityByNameAndObjId(uint32_t nameHash, uint32_t objectId)
{
    return findFirst([&](const cObj& o) { return o.sceneNameHash == nameHash && o.objectId == objectId; });
}

void SceneModelSystem::collectByName(SceneEntityList& out, uint32_t nameHash)
{
    collect(out, [&](const cObj& o) { return o.sceneNameHash == nameHash; });
}

void SceneModelSystem::collectByNameAndObjId(SceneEntityList& out, uint32_t nameHash, uint32_t objectId)
{
    collect(out, [&](const cObj& o) { return o.sceneNameHash == nameHash && o.objectId == objectId; });
}

void SceneModelSystem::markReleased(cObj* model, Info* entry)
{
    if (!model || !entry || !(model->releaseFlags & (cObj::kReleaseDone | cObj::kReleaseRequested))) return;
    if (entry->released.exchange(1, std::memory_order_acq_rel) != 0) return;
    Info* top = pending_.load(std::memory_order_relaxed);
    do {
        entry->releaseLink = top;
    } while (!pending_.compare_exchange_weak(top, entry, std::memory_order_release, std::memory_order_relaxed));
    pendingCount_.fetch_add(1, std::memory_order_relaxed);
    hasPending_.store(1, std::memory_order_release);
}

void SceneModelSystem::freeReleased()
{
    if (!hasPending_.exchange(0, std::memory_order_acq_rel)) return;
    Info* e = pending_.exchange(nullptr, std::memory_order_acq_rel);
    while (e) {
        Info* nextPending = e->releaseLink;
        if (e->previous) e->previous->next = e->next;
        else head_ = e->next;
        if (e->next) e->next->previous = e->previous;
        else tail_ = e->previous;
        if (e->model && e->model->modelPoolEntry == static_cast<int32_t>(pool_.indexOfRecord(e)))
            e->model->modelPoolEntry = -1;
        e->model = nullptr;
        e->previous = e->next = e->releaseLink = nullptr;
        pool_.push(e);
        pendingCount_.fetch_sub(1, std::memory_order_relaxed);
        e = nextPending;
    }
}

uint32_t SceneModelSystem::freeEntries() const
{
    return static_cast<uint32_t>(pool_.getFreeCount());
}

SceneModelSystem::Info* SceneModelSystem::entryOf(const cObj* model) const
{
    if (!model || model->modelPoolEntry < 0) return nullptr;
    return pool_.getRecord(static_cast<uint32_t>(model->modelPoolEntry));
}

SceneModelSystem::Info* SceneModelSystem::takeNext()
{
    Info* e = cursor_.load(std::memory_order_acquire);
    for (;;) {
        while (e && e->released.load(std::memory_order_acquire)) {
            // Skip released entries: step the cursor past them as well.
            Info* next = e->next;
            if (cursor_.compare_exchange_weak(e, next, std::memory_order_acq_rel)) e = next;
        }
        if (!e) return nullptr;
        if (cursor_.compare_exchange_weak(e, e->next, std::memory_order_acq_rel)) return e;
    }
}

static bool beingReleased(const cObj& obj)
{
    return (obj.releaseFlags & (cObj::kReleaseDone | cObj::kReleaseRequested)) != 0;
}

void SceneModelSystem::updateOne(Info* entry, bool drawing)
{
    cObj* obj = entry->model;
    if (!obj) return;
    if (beingReleased(*obj)) {
        markReleased(obj, entry);
        return;
    }
    obj->updateModel();
    if (!drawing) return;
    ModelLod::resetFrame(*obj);
    if (!hasCamera_) return;
    if (obj->isDrawable() && !hiddenByDisplaySwitch(obj->objectId)) {
        obj->modelFlags |= cModelBase::kModelDrawn;
        ModelLod::updateFrame(*obj, view_, nullptr, false);
    } else {
        obj->modelFlags &= ~cModelBase::kModelDrawn;
    }
}

void SceneModelSystem::drawOne(Info* entry)
{
    cObj* obj = entry->model;
    if (!obj || beingReleased(*obj)) return;
    drawn_.fetch_add(1, std::memory_order_relaxed);
    obj->drawModel();
}

struct SceneModelSystem::PassArgs {
    SceneModelSystem* system;
    bool draw;
    bool drawing;
};

void SceneModelSystem::passJob(uint32_t, uintptr_t argument)
{
    const auto* args = reinterpret_cast<const PassArgs*>(argument);
    while (Info* e = args->system->takeNext()) {
        if (args->draw) args->system->drawOne(e);
        else args->system->updateOne(e, args->drawing);
    }
}

void SceneModelSystem::runPass(uint32_t jobs, bool draw)
{
    cursor_.store(head_, std::memory_order_release);
    PassArgs args{this, draw, drawingThisFrame_};
    const auto arg = reinterpret_cast<uintptr_t>(&args);
    if (workers_ && workers_->isInitialized() && jobs > 1) {
        const int32_t n = static_cast<int32_t>(jobs < uint32_t(workers_->count()) ? jobs : workers_->count());
        for (int32_t i = 0; i < n; ++i) workers_->setJob(&SceneModelSystem::passJob, arg, i);
        workers_->runParallel(n);
    }
    // The caller finishes whatever the workers left (all of it when there
    // are no workers).
    passJob(0, arg);
}

void SceneModelSystem::resetScene()
{
    clearFrameFlags();
    clearViewContext();
}

void SceneModelSystem::runFrame(uint32_t jobs, bool drawing)
{
    ++framesRun_;
    drawingThisFrame_ = drawing;
    drawn_.store(0, std::memory_order_relaxed);
    if (!head_) return;
    runPass(jobs, false);
    drawn_.store(0, std::memory_order_relaxed);
    if (drawing) runPass(jobs, true);
}

void SceneModelSystem::rebuildFrameFlags(bool forwardLights, bool deferred, bool switch32, bool switch36,
                                         uint32_t rendererState)
{
    uint32_t flags = 0;
    if (forwardLights) flags |= kFrameForwardLights;
    if (deferred) flags |= kFrameDeferred;
    if (switch32) flags |= kFrameNoTests;
    if (switch36 || (rendererState & kNoFadeStateBits)) flags |= kFrameNoFade;
    frameFlags_ = flags;
    view_.frameFlags = flags;
}

bool SceneModelSystem::rebuildViewContext()
{
    hasCamera_ = view_.takeCurrentCamera();
    view_.frameFlags = frameFlags_;
    if (hasCamera_) view_.cameraPosition = view_.camera.position;
    // The draw submission's view: the depth plane through the eye of view
    // slot 0 facing its target, and the slot's two view-projections.
    const Hw::ViewSlot& slot = Hw::viewSlot(0);
    const Hw::cVec4 dir = Hw::viewDirection(slot.eye, slot.target);
    ModelDrawView draw = ModelDraw::view();
    draw.depthPlane[0] = dir.x;
    draw.depthPlane[1] = dir.y;
    draw.depthPlane[2] = dir.z;
    draw.depthPlane[3] = -(dir.x * slot.eye.x + dir.y * slot.eye.y + dir.z * slot.eye.z);
    draw.cameraPosition[0] = slot.eye.x;
    draw.cameraPosition[1] = slot.eye.y;
    draw.cameraPosition[2] = slot.eye.z;
    std::memcpy(draw.viewMatrices[0], &slot.viewProjection.m[0][0], sizeof(draw.viewMatrices[0]));
    std::memcpy(draw.viewMatrices[1], &slot.viewProjection2.m[0][0], sizeof(draw.viewMatrices[1]));
    ModelDraw::setView(draw);
    return hasCamera_;
}

void SceneModelSystem::setDisplaySwitch(uint32_t n, bool on)
{
    const uint32_t bit = 0x80000000u >> (n % 32);
    if (on) gDisplaySwitches[(n / 32) & 3].fetch_or(bit);
    else gDisplaySwitches[(n / 32) & 3].fetch_and(~bit);
}

bool SceneModelSystem::displaySwitch(uint32_t n)
{
    return (gDisplaySwitches[(n / 32) & 3].load(std::memory_order_relaxed) & (0x80000000u >> (n % 32))) != 0;
}

bool SceneModelSystem::hiddenByDisplaySwitch(uint32_t id)
{
    const uint32_t cls = id & 0xFFFF0000u;
    switch (cls) {
    case 0x10000: return displaySwitch(1);
    case 0x20000: return displaySwitch(2);
    case 0x50000: return displaySwitch(4);
    case 0x30000: return displaySwitch(id <= 0x300FF ? 11 : 2);
    case 0xD0000: return displaySwitch(12) || displaySwitch(5) || displaySwitch(3);
    default: break;
    }
    if (cls >= 0xF0000) return displaySwitch(13) || displaySwitch(5) || displaySwitch(3);
    return displaySwitch(3);
}
