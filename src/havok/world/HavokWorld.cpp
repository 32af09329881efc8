#include "havok/world/HavokWorld.h"

#include "havok/collision/EffectCollisionMaterial.h"

#include <cmath>
#include <cstdio>
#include <mutex>

#include "havok/PhysicsLock.h"
#include "havok/cast/RayCastManager.h"
#include "havok/character/CharacterControlManager.h"
#include "havok/constraint/Constraint.h"
#include "havok/phantom/PhantomManager.h"
#include "havok/collision/GroupFilterImplement.h"
#include "havok/collision/HkSystemGroupManager.h"
#include "havok/collision/RigidBody.h"
#include "havok/collision/RigidBodyManager.h"
#include "havok/collision/RigidBodyUserData.h"
#include "havok/world/HkDataManager.h"
#include "havok/world/HkRemoveManager.h"
#include "platform/physics/PhysicsMonitor.h"
#include "system/mem/Heap.h"
#include "system/mem/ResourceHeaps.h"

// ------------------------------------------------------------ memory adaptor --

HavokMallocAllocator::HavokMallocAllocator() : HavokMallocAllocator(&g_HavokSmallHeap, &g_HavokHeap, &g_GlobalHeap) {}

void* HavokMallocAllocator::blockAllocate(std::size_t size)
{
    Hw::cHeap* first = size <= kSmallLimit ? small_ : large_;
    void* block = first && first->isCreated() ? first->allocate(size, kAlignment) : nullptr;
    if (!block && last_ && last_->isCreated()) block = last_->allocate(size, kAlignment);
    if (!block) return nullptr;
    const uint64_t now = inUse_.fetch_add(size, std::memory_order_relaxed) + size;
    uint64_t peak = peak_.load(std::memory_order_relaxed);
    while (now > peak && !peak_.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
    return block;
}

void HavokMallocAllocator::blockFree(void* block, std::size_t size)
{
    if (!block) return;
    inUse_.fetch_sub(size, std::memory_order_relaxed);
    Hw::deallocate(block);
}

// ---------------------------------------------------------------- the world --

namespace {

struct State {
    phys::World* world = nullptr;
    const Hw::cFilePackage* commonPackage = nullptr;
    std::atomic<float> stepTime{0.0f};
    std::atomic<float> inverseStepTime{0.0f};
    HavokMallocAllocator allocator;
    Hw::cVec4 gravityDirection{};
    Hw::cVec4 negatedGravityDirection{};
    std::atomic<uint32_t> memoryReady{0};
    std::atomic<uint32_t> stepping{0};
    std::atomic<uint64_t> steps{0};
    std::size_t sceneBaseline = 0;
    HavokWorld::Hooks hooks;
};

State& S()
{
    static State s;
    return s;
}

// Serialises thread-memory registration.
std::mutex gThreadWorkLock;
std::atomic<uint32_t> gRegisteredWorks{0};
thread_local cHavokThreadWork* tAttached = nullptr;

void* adaptorAllocate(std::size_t size, void* context)
{
    return static_cast<HavokMallocAllocator*>(context)->blockAllocate(size);
}
void adaptorFree(void* block, std::size_t size, void* context)
{
    static_cast<HavokMallocAllocator*>(context)->blockFree(block, size);
}

bool created(bool (*create)()) { return !create || create(); }
void call(void (*fn)())
{
    if (fn) fn();
}

float timeRate()
{
    const auto& h = S().hooks;
    return h.timeRate ? h.timeRate() : 1.0f;
}

void cacheGravity()
{
    State& s = S();
    WorldLockGuard lock;
    if (!s.world) return;
    const phys::Vec3 g = s.world->getGravity();
    const float length = std::sqrt(g.x * g.x + g.y * g.y + g.z * g.z);
    Hw::cVec4 d{};
    if (length > 0.0f) {
        // Normalised, then scaled by |g| / 9.8.
        const float k = length * HavokWorld::kGravityScale / length;
        d.x = g.x * k;
        d.y = g.y * k;
        d.z = g.z * k;
    }
    s.gravityDirection = d;
    s.negatedGravityDirection = Hw::cVec4{{-d.x, -d.y, -d.z}, d.w};
}

// Calls `fn(body)` for every body whose centre of mass lies within the
// radius of the centre, under the physics lock.
template <typename Fn>
void forBodiesInRadius(const Hw::cVec3& centre, float radius, Fn fn)
{
    GlobalLockScope lock;
    phys::World* world = S().world;
    if (!world) return;
    const std::vector<phys::RigidBody*> bodies = world->getEntities();
    for (phys::RigidBody* body : bodies) {
        const phys::Vec3 c = body->getCenterOfMassInWorld();
        const Hw::cVec3 d{c.x - centre.x, c.y - centre.y, c.z - centre.z};
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (!(length < radius)) continue;
        fn(body, d, length);
    }
}

}  // namespace

void HavokWorld::setHooks(const Hooks& hooks) { S().hooks = hooks; }
void HavokWorld::setCommonPackage(const Hw::cFilePackage* package) { S().commonPackage = package; }
const HavokWorld::Hooks& HavokWorld::getHooks() { return S().hooks; }

bool HavokWorld::initialize()
{
    State& s = S();
    if (s.memoryReady.load()) return true;
    phys::AllocatorBackend backend;
    backend.allocate = adaptorAllocate;
    backend.free = adaptorFree;
    backend.context = &s.allocator;
    phys::setAllocatorBackend(backend);
    s.memoryReady.store(1);
    if (!HkRemoveManager::create() || !HkSystemGroupManager::create() || !HkDataManager::create()) {
        std::fprintf(stderr, "HavokWorld: the physics managers cannot be created\n");
        finalize();
        return false;
    }
    if (!RayCastManager::instance().initialize()) {
        std::fprintf(stderr, "HavokWorld: the cast manager cannot be created\n");
        finalize();
        return false;
    }
    return true;
}

void HavokWorld::finalize()
{
    State& s = S();
    if (s.world) stopScene();
    RayCastManager::instance().finalize();
    HkDataManager::destroy();
    s.memoryReady.store(0);
    // Blocks still out go back to the adaptor when they are freed.
    phys::setAllocatorBackend({});
    HkRemoveManager::destroy();
    HkSystemGroupManager::destroy();
}

bool HavokWorld::startScene()
{
    State& s = S();
    // What a failed start left behind goes first.
    if (s.world) stopScene();
    s.sceneBaseline = phys::bytesInUse();
    phys::WorldInfo info;
    info.gravity = {0.0f, -9.8f, 0.0f};
    info.collisionTolerance = kCollisionTolerance;
    info.borderHalfExtent = kWorldHalfExtent;
    info.solverIterations = kSolverIterations;
    {
        GlobalLockScope lock;
        s.world = phys::World::create(info);
        if (!s.world) return false;
        const bool filter =
            s.hooks.createCollisionFilter ? s.hooks.createCollisionFilter(s.world) : GroupFilterImplement::create(s.world) != 0;
        if (!filter) {
            std::fprintf(stderr, "HavokWorld: the collision filter cannot be created\n");
            return false;
        }
        if (!created(s.hooks.createWindManager) || !RigidBodyManager::create() || !PhantomManager::create())
            return false;
        if (HkRemoveManager* removals = HkRemoveManager::getInstance()) removals->initialize(&g_HavokHeap);
        if (!CharacterControlManager::create()) return false;
        // The scene goes on without the material table.
        (void)EffectCollisionMaterial::create(s.commonPackage);
        if (!Constraint::createRegistry()) return false;
    }
    RayCastManager::instance().start();
    if (!UserData::createListeners()) return false;
    s.stepTime.store(kFrameTime);
    s.inverseStepTime.store(1.0f / kFrameTime);
    step(1.0f);
    finishStep();
    return true;
}

bool HavokWorld::stopScene()
{
    State& s = S();
    const Hooks& h = s.hooks;
    if (CharacterControlManager* characters = CharacterControlManager::getInstance()) {
        characters->requestDestroyAll();
        characters->sweepDestroyed();
    }
    Constraint::destroyRegistry();
    if (RigidBodyManager* bodies = RigidBodyManager::getInstance()) bodies->releaseAll();
    RigidBodyManager::destroy();
    PhantomManager::destroy();
    CharacterControlManager::destroy();
    call(h.destroyWindManager);
    HkRemoveManager* removals = HkRemoveManager::getInstance();
    if (removals) removals->execute();
    RayCastManager::instance().shutdown();
    if (removals) removals->finalize();
    EffectCollisionMaterial::destroy();
    if (s.world) {
        GlobalLockScope lock;
        // Every object still in the world leaves it (and goes, when the
        // world held its last reference) before the world does.
        phys::World::destroy(s.world);
        s.world = nullptr;
    }
    UserData::destroyListeners();
    s.stepTime.store(0.0f);
    s.inverseStepTime.store(0.0f);
    const std::size_t now = phys::bytesInUse();
    if (now > s.sceneBaseline)
        std::fprintf(stderr, "HavokWorld: %zu physics bytes outlive the scene\n", now - s.sceneBaseline);
    return true;
}

void HavokWorld::updateQueries()
{
    CharacterControlManager* characters = CharacterControlManager::getInstance();
    if (characters) characters->checkRide();
    RayCastManager::instance().update();
    RayCastManager::instance().wait();
    if (characters) characters->updateRide(timeRate());
}

void HavokWorld::updateCharacters()
{
    if (CharacterControlManager* characters = CharacterControlManager::getInstance()) {
        characters->preUpdate();
        characters->update();
    }
}

void HavokWorld::sweepConstraints() { Constraint::sweep(); }

void HavokWorld::flushRemovals()
{
    if (HkRemoveManager* removals = HkRemoveManager::getInstance()) removals->execute();
}

void HavokWorld::setImmediateRemoval(bool on)
{
    if (HkRemoveManager* removals = HkRemoveManager::getInstance()) removals->setImmediate(on);
}

bool HavokWorld::isImmediateRemoval()
{
    HkRemoveManager* removals = HkRemoveManager::getInstance();
    return removals && removals->isImmediate();
}

void HavokWorld::step(float rate)
{
    State& s = S();
    if (s.stepping.load()) return;
    cacheGravity();
    const float stepTime = rate * kFrameTime;
    // A zero or non-finite step has no inverse: nothing is stepped.
    const bool valid = std::isfinite(stepTime) && stepTime > 0.0f;
    s.stepTime.store(valid ? stepTime : 0.0f);
    s.inverseStepTime.store(valid ? 1.0f / stepTime : 0.0f);
    PhysicsLock::beginStepHold();
    s.stepping.store(1);
    if (valid && s.world) {
        s.world->step(stepTime);
        s.steps.fetch_add(1, std::memory_order_relaxed);
    }
}

void HavokWorld::finishStep()
{
    State& s = S();
    if (!s.stepping.exchange(0)) return;
    PhysicsLock::endStepHold();
}

void HavokWorld::runFrame(bool paused, float rate, void (*releasePass)(void*), void* context)
{
    // The thread's timer stream holds this frame's phases.
    phys::monitorClear();
    if (!paused) updateQueries();
    setImmediateRemoval(true);
    flushRemovals();
    sweepConstraints();
    if (!paused) updateCharacters();
    if (releasePass) releasePass(context);
    if (!paused) {
        step(rate);
        finishStep();
    }
    setImmediateRemoval(false);
}

void HavokWorld::setStepTime(float seconds)
{
    const bool valid = std::isfinite(seconds) && seconds > 0.0f;
    S().stepTime.store(valid ? seconds : 0.0f);
    S().inverseStepTime.store(valid ? 1.0f / seconds : 0.0f);
}

void HavokWorld::wakeAllSleeping()
{
    GlobalLockScope lock;
    if (phys::World* world = S().world) world->wakeAllSleeping();
}

void HavokWorld::applyRadialImpulse(float strength, const Hw::cVec3& centre, float radius)
{
    forBodiesInRadius(centre, radius, [&](phys::RigidBody* body, const Hw::cVec3& d, float length) {
        Hw::cVec3 direction{0.0f, 0.0f, 0.0f};
        if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f)
            direction = {0.0f, 0.0f, 0.0f};
        else if (!(length > 0.0f) || !std::isfinite(length))
            direction = {0.0f, 1.0f, 0.0f};
        else
            direction = {d.x / length, d.y / length, d.z / length};
        const Hw::cVec3 impulse{direction.x * strength, direction.y * strength, direction.z * strength};
        RigidBodyUtil::applyPointImpulse(body, impulse, centre);
    });
}

void HavokWorld::applyImpulseInRadius(const Hw::cVec3& impulse, const Hw::cVec3& centre, float radius)
{
    forBodiesInRadius(centre, radius,
                      [&](phys::RigidBody* body, const Hw::cVec3&, float) { RigidBodyUtil::applyPointImpulse(body, impulse, centre); });
}

bool HavokWorld::isInsideBounds(const Hw::cVec3& p, float margin)
{
    const float high = kBoundsExtent - margin;
    const float low = margin - kBoundsExtent;
    return low <= p.x && p.x <= high && getFloor() + margin <= p.y && p.y <= high && low <= p.z && p.z <= high;
}

uint32_t* HavokWorld::allocateSystemGroup(uint32_t objectId)
{
    HkSystemGroupManager* groups = HkSystemGroupManager::getInstance();
    return groups ? groups->allocate(objectId) : nullptr;
}

void HavokWorld::releaseSystemGroup(uint32_t*& handle)
{
    if (HkSystemGroupManager* groups = HkSystemGroupManager::getInstance()) groups->release(handle);
    handle = nullptr;
}

phys::World* HavokWorld::getWorld() { return S().world; }
float HavokWorld::getStepTime() { return S().stepTime.load(std::memory_order_relaxed); }
float HavokWorld::getInverseStepTime() { return S().inverseStepTime.load(std::memory_order_relaxed); }
bool HavokWorld::isMemoryReady() { return S().memoryReady.load() != 0; }
bool HavokWorld::isStepping() { return S().stepping.load() != 0; }
Hw::cVec4 HavokWorld::getGravityDirection()
{
    WorldLockGuard lock;
    return S().gravityDirection;
}
Hw::cVec4 HavokWorld::getNegatedGravityDirection()
{
    WorldLockGuard lock;
    return S().negatedGravityDirection;
}
HavokMallocAllocator& HavokWorld::getAllocator() { return S().allocator; }
uint64_t HavokWorld::getStepCount() { return S().steps.load(std::memory_order_relaxed); }
std::size_t HavokWorld::getSceneBaseline() { return S().sceneBaseline; }

// ------------------------------------------------------------- thread memory --

bool cHavokThreadWork::registerThread()
{
    std::lock_guard<std::mutex> guard(gThreadWorkLock);
    if (!HavokWorld::isMemoryReady() || registered_) return false;
    registered_ = 1;
    gRegisteredWorks.fetch_add(1, std::memory_order_relaxed);
    return true;
}

void cHavokThreadWork::unregisterThread()
{
    std::lock_guard<std::mutex> guard(gThreadWorkLock);
    if (!registered_) return;
    registered_ = 0;
    gRegisteredWorks.fetch_sub(1, std::memory_order_relaxed);
    if (tAttached == this) tAttached = nullptr;
}

void cHavokThreadWork::attach()
{
    if (registered_) tAttached = this;
}

void cHavokThreadWork::detach()
{
    if (tAttached == this) tAttached = nullptr;
}

cHavokThreadWork* cHavokThreadWork::current() { return tAttached; }
uint32_t cHavokThreadWork::registeredCount() { return gRegisteredWorks.load(std::memory_order_relaxed); }
