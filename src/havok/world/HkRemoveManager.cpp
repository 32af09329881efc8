#include "havok/world/HkRemoveManager.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <new>

#include "havok/PhysicsLock.h"
#include "havok/collision/PhysicsOwner.h"
#include "havok/collision/RigidBodyUserData.h"
#include "havok/world/HavokWorld.h"
#include "system/mem/Heap.h"
#include "system/mem/ResourceHeaps.h"

// ---------------------------------------------------------------------- jobs --

namespace {

// A keyframed body that was dynamic goes back to dynamic, woken, so that the
// motion it kept for the way back goes with it.
void restoreDynamic(phys::RigidBody* body)
{
    if (body->getMotionType() == phys::MotionType::kKeyframed && body->hasSavedMotion()) {
        body->setMotionType(phys::MotionType::kDynamic);
        body->activate();
    }
}

// Kind, world and object mixed into one hash.
std::size_t mix(std::size_t kind, const void* world, std::size_t object)
{
    std::size_t h = kind * 0x9E3779B97F4A7C15ull;
    h ^= reinterpret_cast<std::uintptr_t>(world) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    h ^= object + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h;
}

std::size_t pointerHash(const void* p) { return std::hash<const void*>{}(p); }

template <typename Job>
HkRemoveContainer* copyInto(void* place, const Job& job)
{
    return new (place) Job(job);
}

}  // namespace

bool HkRemoveEntity::isSame(const HkRemoveContainer& other) const
{
    const HkRemoveEntity* o = other.asEntity();
    return o && other.world == world && o->object == object;
}

void HkRemoveEntity::execute()
{
    phys::RigidBody* body = object;
    if (!body) return;
    Entity* owner = RigidBodyUtil::getOwnerEntity(body);
    if (owner && RigidBodyUtil::getOwnerBehavior(body)) {
        const uint32_t id = PhysicsOwner::objIdOfEntity(owner);
        if (PhysicsOwner::isBhObjId(id) || PhysicsOwner::isBaObjId(id) || PhysicsOwner::isBmObjId(id)) {
            restoreDynamic(body);
            body->activate();
            if (PhysicsOwner::isBmObjId(id)) HavokWorld::wakeAllSleeping();
        }
    }
    if (phys::World* in = body->getWorld())
        in->removeEntity(body);
    else
        body->removeReference();
    object = nullptr;
}

std::size_t HkRemoveEntity::identity() const { return mix(1, world, pointerHash(object)); }

HkRemoveContainer* HkRemoveEntity::cloneInto(void* place) const { return copyInto(place, *this); }

bool HkRemovePhantom::isSame(const HkRemoveContainer& other) const
{
    const HkRemovePhantom* o = other.asPhantom();
    return o && other.world == world && o->object == object;
}

void HkRemovePhantom::execute()
{
    phys::Phantom* phantom = object;
    if (!phantom) return;
    if (world && phantom->getWorld() == world)
        world->removePhantom(phantom);
    else
        phantom->removeReference();
    object = nullptr;
}

std::size_t HkRemovePhantom::identity() const { return mix(2, world, pointerHash(object)); }

HkRemoveContainer* HkRemovePhantom::cloneInto(void* place) const { return copyInto(place, *this); }

bool HkRemovePhysicsSystem::isSame(const HkRemoveContainer& other) const
{
    const HkRemovePhysicsSystem* o = other.asPhysicsSystem();
    return o && other.world == world && o->object == object;
}

void HkRemovePhysicsSystem::execute()
{
    phys::PhysicsSystem* system = object;
    if (!system) return;
    if (world) world->removePhysicsSystem(system);
    bool mapObject = false;
    for (phys::RigidBody* body : system->getRigidBodies()) {
        restoreDynamic(body);
        if (RigidBodyUtil::getOwnerBehavior(body)) {
            const uint32_t second = PhysicsOwner::secondIdOfEntity(RigidBodyUtil::getOwnerEntity(body));
            if (second != 0xFFFFFFFFu && PhysicsOwner::isBmObjId(second)) mapObject = true;
        }
        body->activate();
    }
    // Objects resting on the removed bodies fall.
    if (mapObject) HavokWorld::wakeAllSleeping();
    system->removeAll();
    system->removeReference();
    object = nullptr;
}

std::size_t HkRemovePhysicsSystem::identity() const { return mix(3, world, pointerHash(object)); }

HkRemoveContainer* HkRemovePhysicsSystem::cloneInto(void* place) const { return copyInto(place, *this); }

HkRemoveEntityBatch::~HkRemoveEntityBatch() { Hw::deallocate(owned_); }

bool HkRemoveEntityBatch::isSame(const HkRemoveContainer& other) const
{
    const HkRemoveEntityBatch* o = other.asEntityBatch();
    if (!o || other.world != world || o->count != count) return false;
    if (o->object == object) return true;
    return object && o->object && std::memcmp(o->object, object, sizeof(phys::RigidBody*) * count) == 0;
}

std::size_t HkRemoveEntityBatch::identity() const
{
    // Lists of the same bodies are the same job wherever they live.
    std::size_t h = count;
    if (object)
        for (uint32_t i = 0; i < count; ++i) h = h * 31 + pointerHash(object[i]);
    return mix(4, world, h);
}

void HkRemoveEntityBatch::execute()
{
    if (world && object) world->removeEntityBatch(object, count);
    object = nullptr;
}

HkRemoveContainer* HkRemoveEntityBatch::cloneInto(void* place) const
{
    phys::RigidBody** list = nullptr;
    if (object && count > 0) {
        list = static_cast<phys::RigidBody**>(g_HavokHeap.allocate(sizeof(phys::RigidBody*) * count, alignof(void*)));
        if (!list) return nullptr;
        std::memcpy(list, object, sizeof(phys::RigidBody*) * count);
    }
    auto* copy = new (place) HkRemoveEntityBatch(world, list ? list : object, count);
    copy->owned_ = list;
    return copy;
}

bool HkRemoveRagdoll::isSame(const HkRemoveContainer& other) const
{
    const HkRemoveRagdoll* o = other.asRagdoll();
    return o && other.world == world && o->object == object;
}

std::size_t HkRemoveRagdoll::identity() const { return mix(5, world, pointerHash(object)); }

HkRemoveContainer* HkRemoveRagdoll::cloneInto(void* place) const { return copyInto(place, *this); }

// ------------------------------------------------------------------- manager --

namespace {
HkRemoveManager* gInstance = nullptr;
}

bool HkRemoveManager::create()
{
    if (gInstance) return true;
    gInstance = new (&g_HavokHeap) HkRemoveManagerImplement;
    return gInstance != nullptr;
}

void HkRemoveManager::destroy()
{
    delete gInstance;
    gInstance = nullptr;
}

HkRemoveManager* HkRemoveManager::getInstance() { return gInstance; }

HkRemoveManagerImplement::HkRemoveManagerImplement() { lock_.initialize(); }

HkRemoveManagerImplement::~HkRemoveManagerImplement()
{
    // Jobs still queued are dropped unrun.
    finalize();
    lock_.terminate();
}

void HkRemoveManagerImplement::initialize(Hw::cHeap* heap)
{
    lock_.lockRaw();
    if (!jobs_ && heap) {
        jobs_ = static_cast<HkRemoveContainer**>(heap->allocate(sizeof(HkRemoveContainer*) * kCapacity, 32));
        slots_ = static_cast<Slot*>(heap->allocate(sizeof(Slot) * kCapacity, 32));
        table_ = static_cast<Entry*>(heap->allocate(sizeof(Entry) * kTableSize, 32));
        if (!jobs_ || !slots_ || !table_) {
            Hw::deallocate(jobs_);
            Hw::deallocate(slots_);
            Hw::deallocate(table_);
            jobs_ = nullptr;
            slots_ = nullptr;
            table_ = nullptr;
        }
        capacity_ = jobs_ ? kCapacity : 0;
        head_ = count_ = 0;
        if (table_)
            for (uint32_t i = 0; i < kTableSize; ++i) table_[i] = {0, nullptr};
    }
    lock_.unlockRaw();
}

void HkRemoveManagerImplement::finalize()
{
    lock_.lockRaw();
    for (uint32_t i = head_; i < count_; ++i) jobs_[i]->~HkRemoveContainer();
    Hw::deallocate(jobs_);
    Hw::deallocate(slots_);
    Hw::deallocate(table_);
    jobs_ = nullptr;
    slots_ = nullptr;
    table_ = nullptr;
    capacity_ = head_ = count_ = 0;
    lock_.unlockRaw();
}

uint32_t HkRemoveManagerImplement::getQueuedCount() const
{
    lock_.lockRaw();
    const uint32_t n = count_ - head_;
    lock_.unlockRaw();
    return n;
}

uint32_t HkRemoveManagerImplement::homeOf(std::size_t identity)
{
    // The identity's high bits after one more mixing step pick the entry.
    static_assert((kTableSize & (kTableSize - 1)) == 0, "the table size is a power of two");
    constexpr int kBits = __builtin_ctz(kTableSize);
    return static_cast<uint32_t>((uint64_t(identity) * 0x9E3779B97F4A7C15ull) >> (64 - kBits));
}

HkRemoveContainer* HkRemoveManagerImplement::findQueued(const HkRemoveContainer& job, std::size_t identity) const
{
    if (!table_) return nullptr;
    for (uint32_t i = homeOf(identity);; i = (i + 1) & (kTableSize - 1)) {
        const Entry& e = table_[i];
        if (!e.job) return nullptr;
        if (e.identity == identity && e.job->isSame(job)) return e.job;
    }
}

void HkRemoveManagerImplement::insertQueued(HkRemoveContainer* job, std::size_t identity)
{
    // At most `kCapacity` jobs are queued: the table never fills.
    uint32_t i = homeOf(identity);
    while (table_[i].job) i = (i + 1) & (kTableSize - 1);
    table_[i] = {identity, job};
}

void HkRemoveManagerImplement::eraseQueued(HkRemoveContainer* job)
{
    constexpr uint32_t kMask = kTableSize - 1;
    uint32_t i = homeOf(job->identity());
    while (table_[i].job && table_[i].job != job) i = (i + 1) & kMask;
    if (!table_[i].job) return;
    // Later entries of the same run move up into the gap unless their home
    // lies between the gap and themselves.
    table_[i] = {0, nullptr};
    for (uint32_t j = (i + 1) & kMask; table_[j].job; j = (j + 1) & kMask) {
        const uint32_t home = homeOf(table_[j].identity);
        const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
        if (stays) continue;
        table_[i] = table_[j];
        table_[j] = {0, nullptr};
        i = j;
    }
}

// Duplicate test and append in one locked section, so two threads adding
// the same object queue it once.
HkRemoveManagerImplement::Queued HkRemoveManagerImplement::tryQueue(HkRemoveContainer& job)
{
    lock_.lockRaw();
    const std::size_t identity = job.identity();
    if (findQueued(job, identity)) {
        lock_.unlockRaw();
        return Queued::kDone;
    }
    if (isImmediate()) {
        lock_.unlockRaw();
        GlobalLockScope world;
        // The caller's own job runs; nothing is copied.
        job.execute();
        return Queued::kDone;
    }
    if (count_ >= capacity_) {
        lock_.unlockRaw();
        return Queued::kFull;
    }
    HkRemoveContainer* copy = job.cloneInto(slots_[count_].bytes);
    if (!copy) {
        lock_.unlockRaw();
        return Queued::kFailed;
    }
    jobs_[count_++] = copy;
    insertQueued(copy, identity);
    lock_.unlockRaw();
    return Queued::kDone;
}

bool HkRemoveManagerImplement::add(HkRemoveContainer& job)
{
    Queued result = tryQueue(job);
    if (result == Queued::kFull) {
        if (!fullLogged_.exchange(true))
            std::fprintf(stderr, "HkRemoveManager: the removal queue is full (%u jobs)\n", capacity_);
        if (HavokWorld::isStepping()) {
            // Inside the step nothing may leave the world.
            return false;
        }
        if (capacity_ == 0) {
            // Without a queue the job runs at once.
            GlobalLockScope world;
            job.execute();
            return true;
        }
        execute();
        result = tryQueue(job);
    }
    return result == Queued::kDone;
}

void HkRemoveManagerImplement::execute()
{
    GlobalLockScope world;
    for (;;) {
        lock_.lockRaw();
        if (head_ >= count_) {
            head_ = count_ = 0;
            lock_.unlockRaw();
            break;
        }
        HkRemoveContainer* job = jobs_[head_++];
        // Out of the duplicate test before the run changes what it names.
        eraseQueued(job);
        job->execute();
        job->~HkRemoveContainer();
        lock_.unlockRaw();
    }
    fullLogged_.store(false);
}

void HkRemoveManagerImplement::setImmediate(bool on) { immediate_.fetch_add(on ? 1 : -1, std::memory_order_acq_rel); }
