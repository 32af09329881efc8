#include "behavior/Entity.h"

#include <cstring>
#include <new>

#include "animation/AnimationUnit.h"
#include "behavior/Behavior.h"
#include "behavior/BehaviorHeaps.h"
#include "behavior/BehaviorSystem.h"
#include "behavior/Signal.h"
#include "cut/CutServices.h"
#include "effect/ObjectEffects.h"
#include "managers/GameWork.h"
#include "managers/TargetManager.h"
#include "model/ModelData.h"
#include "model/ObjDataLoader.h"
#include "model/ObjId.h"
#include "model/ObjSetup.h"
#include "system/file/DebugPrint.h"
#include "system/mem/ResourceHeaps.h"

namespace {

const Hw::cVec4 kZeroVector{{0.0f, 0.0f, 0.0f}, 0.0f};

// The variation is the sub id that chooses the dependents.
bool loadWithLoader(uint32_t objId, uint32_t variation, Hw::cFilePackage& out)
{
    return cObjDataLoader::loadDataNow(out, objId, int32_t(variation));
}

std::atomic<EntitySystem::DataLoader> gDataLoader{&loadWithLoader};

EntitySystem gEntitySystem({2048, nullptr, nullptr, nullptr, 0, 1});

bool isDebrisObjId(uint32_t id) { return (id & 0xFFFF0000u) == 0x40000u && (id & 0xFFFFu) >= 0x2000u && (id & 0xFFFFu) <= 0x2FFFu; }

// Marks the object's release requested and runs its disable and release,
// once.
void releaseObject(cObj* obj)
{
    if (obj == nullptr || (obj->releaseFlags & cObj::kReleaseRequested)) return;
    obj->releaseFlags |= cObj::kReleaseRequested;
    obj->disable();
    obj->release();
}

}  // namespace

bool usesAnimationUnit(uint32_t objId)
{
    if (objId >= 0xF0000u && objId != 0xFFFFFFFFu) return true;
    switch (objIdKind(objId)) {
    case 0x1:
    case 0x2:
    case 0x3:
    case 0x4:
    case 0x6:
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------
// Entity

const Hw::cVec4* Entity::getPosition() const { return obj ? &obj->position : &kZeroVector; }
const Hw::cVec4* Entity::getRotation() const { return obj ? &obj->angles : &kZeroVector; }
const Hw::cVec4* Entity::getScale() const { return obj ? &obj->scale : &kZeroVector; }

void Entity::setPosition(const Hw::cVec4& v)
{
    if (obj) obj->position = v;
}

void Entity::setRotation(const Hw::cVec4& v)
{
    if (obj) obj->angles = v;
}

void Entity::addPosition(const Hw::cVec4& v)
{
    if (obj == nullptr) return;
    obj->position.x += v.x;
    obj->position.y += v.y;
    obj->position.z += v.z;
    obj->position.w += v.w;
}

void Entity::setScale(const Hw::cVec4& v)
{
    if (obj == nullptr) return;
    obj->scale = v;
    if (animation && animation->rootMotionScale != v.x) animation->setRootMotionScale(v.x);
}

bool Entity::createAnimation()
{
    if (animation) return true;
    void* block = allocateFrom(g_SceneWorkHeap, sizeof(AnimationUnit));
    animation = block ? new (block) AnimationUnit() : nullptr;
    return animation != nullptr;
}

void Entity::destroyAnimation()
{
    delete animation;
    animation = nullptr;
}

void Entity::requestRelease()
{
    // Only the thread that sets the request bit goes on.
    if (flags.fetch_or(kFlagReleaseRequested, std::memory_order_acq_rel) & kFlagReleaseRequested) return;
    if (behavior) behavior->release();
    releaseObject(obj);
    if (animation) {
        animation->release();
        destroyAnimation();
    }
    if (obj == nullptr) flags.fetch_or(kFlagReleased, std::memory_order_acq_rel);
}

bool Entity::initialize(const EntityCreateInfo& info, const EntitySystem& system)
{
    // 1
    objId = info.objId;
    if (info.name) {
        const size_t length = std::strlen(info.name);
        if (length >= kNameSize)
            Hw::debugPrint("entity name \"%s\" is longer than %u characters; cut\n", info.name, kNameSize - 1);
        std::memcpy(name, info.name, length < kNameSize ? length : kNameSize - 1);
    }
    // 2
    const uint32_t h = EntityHandleTable::instance().allocate(this);
    if (h == 0) return false;
    handle = EntityHandle(h);
    // 3
    const SetInfo* setInfo = info.setInfo;
    variation = setInfo ? setInfo->variation : info.variation;
    // 4
    const EntitySystem::DataLoader load = EntitySystem::dataLoader();
    if (!load(objId, variation, objectData)) return false;
    modelSystem = system.config().modelSystem;
    // 5
    BehaviorSystem* behaviors = system.behaviorSystem();
    if (behaviors == nullptr) return false;
    const Behavior* source = objCast<Behavior>(info.sourceObj);
    Behavior* actor = behaviors->createBehavior(this, info.classObjId, source ? source->uniqueRecord : nullptr);
    if (actor == nullptr) return false;
    behavior = actor;
    behaviorSystem = behaviors;
    // 6: the model's data: the source's, else the class id's with this
    // entity's variation and a package of objId loaded afresh.
    uint32_t modelId = info.classObjId;
    int32_t modelVariation = int32_t(variation);
    Hw::cFilePackage modelPackage;
    if (info.sourceObj) {
        modelId = info.sourceObj->dataId;
        modelVariation = info.sourceObj->dataSubId;
        modelPackage = info.sourceObj->filePackage;
    } else {
        const bool requested = (info.flags & EntityCreateInfo::kRequestDataFirst) &&
                               cObjDataLoader::requestData(objId, int32_t(variation));
        const bool loaded = load(objId, variation, modelPackage);
        // The object's own references keep the data once it is bound.
        if (requested) cObjDataLoader::releaseData(objId, int32_t(variation));
        if (!loaded) return false;
    }
    // 7
    obj = actor;
    actor->entity = this;
    actor->bindObject(info.classObjId, actor->creationFlags, modelId, modelVariation, modelPackage);
    if (setInfo) actor->applySetInfo(*setInfo);
    // 8
    const bool built = (info.flags & EntityCreateInfo::kModelFromResource)
                           ? actor->setupModelFromImage(info.modelImage, info.modelImageSize, info.buildImages,
                                                        info.cutInfo, info.cutInfoSize)
                           : actor->setupObject(info.modelData, info.buildImages,
                                                info.sourceObj);
    if (!built) {
        releaseObject(actor);
        actor->unbindObject();
        return false;
    }
    // 9
    if (info.sourceObj && usesAnimationUnit(info.sourceObj->dataId)) {
        if (!createAnimation()) return false;
        actor->objectId = info.sourceObj->dataId;
        const bool ok = animation->setup(this, info.sourceObj->filePackage);
        actor->objectId = info.classObjId;
        if (!ok) {
            destroyAnimation();
            return false;
        }
        if (info.sourceObj->dataId != info.classObjId) animation->setReady(true);
    } else if (usesAnimationUnit(objId)) {
        if (!createAnimation()) return false;
        if (!animation->setup(this, objectData)) {
            destroyAnimation();
            return false;
        }
    }
    // 10
    requestObjectEffects(objId);
    effectsRequested = 1;
    // 11: the placement record's property block, then the actor's own
    // set-up. A property block the reader refuses leaves the object as set.
    if (actor->placementParams != nullptr && !actor->applyPlacementParams())
        Hw::debugPrint("entity \"%s\": placement parameters refused\n", name);
    // An actor created with immediate set-up has run it already.
    if (immediateSetup == 0 && !actor->setup()) return false;
    // 12
    releaseNextPass = 0;
    releaseDeferred = 0;
    flags.store(0, std::memory_order_release);
    return behaviors->addBehavior(actor);
}

void Entity::finalize()
{
    if (behavior) {
        behavior->unbindObject();
        behaviorSystem->destroyBehavior(behavior);
        behavior = nullptr;
        behaviorSystem = nullptr;
        obj = nullptr;
    }
    if (effectsRequested) {
        releaseObjectEffects(objId);
        effectsRequested = 0;
    }
    if (animation) {
        animation->release();
        destroyAnimation();
    }
    timeRate.release();
    EntityHandleTable::instance().release(handle.value());
    handle.reset();
}

// ---------------------------------------------------------------------------
// EntitySystem

void EntitySystem::setDataLoader(DataLoader loader) { gDataLoader.store(loader ? loader : &loadWithLoader); }
EntitySystem::DataLoader EntitySystem::dataLoader() { return gDataLoader.load(); }

EntitySystem& EntitySystem::instance() { return gEntitySystem; }

Hw::cHeap* EntitySystem::heap() const
{
    if (config_.heap) return config_.heap;
    return g_SceneWorkHeap.isCreated() ? &g_SceneWorkHeap : nullptr;
}

BehaviorSystem* EntitySystem::behaviorSystem() const
{
    return config_.behaviorSystem ? config_.behaviorSystem : SceneBehaviorSystem::get();
}

bool EntitySystem::initialize()
{
    if (nodes_ != nullptr) return true;
    Hw::cHeap* h = heap();
    if (h == nullptr) return false;
    lock_.initialize();
    if (!pool_.create(sizeof(Entity), config_.capacity, 32, h, "FactoryFixed")) return false;
    nodes_ = static_cast<Node*>(h->allocate(sizeof(Node) * (config_.capacity + 1), 32));
    lockList_ = static_cast<Entity**>(h->allocate(sizeof(Entity*) * config_.capacity, 32));
    trackedList_ = static_cast<Entity**>(h->allocate(sizeof(Entity*) * kTrackedCapacity, 32));
    if (nodes_ == nullptr || lockList_ == nullptr || trackedList_ == nullptr) {
        finalize();
        return false;
    }
    Node* s = sentinel();
    s->entity = nullptr;
    s->prev = s->next = s;
    freeNodes_ = nullptr;
    for (uint32_t i = config_.capacity; i-- > 0;) {
        nodes_[i].entity = nullptr;
        nodes_[i].next = freeNodes_;
        freeNodes_ = &nodes_[i];
    }
    activeCount_ = 0;
    if (config_.ownsDebrisManager) debrisCreated_ = DebrisManager::create(h);
    lockListLock_.initialize();
    lockCount_ = 0;
    trackedLock_.initialize();
    trackedCount_ = 0;
    return true;
}

void EntitySystem::finalize()
{
    if (nodes_ != nullptr) releaseAll();
    if (debrisCreated_) DebrisManager::destroy();
    debrisCreated_ = false;
    Hw::deallocate(lockList_);
    lockList_ = nullptr;
    lockCount_ = 0;
    lockListLock_.terminate();
    Hw::deallocate(trackedList_);
    trackedList_ = nullptr;
    trackedCount_ = 0;
    trackedLock_.terminate();
    Hw::deallocate(nodes_);
    nodes_ = nullptr;
    freeNodes_ = nullptr;
    activeCount_ = 0;
    if (pool_.isCreated()) {
        for (void* block = pool_.getNextBlock(nullptr); block != nullptr;) {
            void* next = pool_.getNextBlock(block);
            static_cast<Entity*>(block)->~Entity();
            pool_.freeBlock(block);
            block = next;
        }
        pool_.destroy();
    }
    lock_.terminate();
}

Entity* EntitySystem::createEntity(const char* name, uint32_t objId, const SetInfo* setInfo)
{
    EntityCreateInfo info;
    info.name = name;
    info.objId = objId;
    info.classObjId = objId;
    info.setInfo = setInfo;
    return create(info);
}

Entity* EntitySystem::create(const EntityCreateInfo& info)
{
    if (nodes_ == nullptr) return nullptr;
    lock_.lock();
    // 1-2
    const bool debris = isDebrisObjId(info.classObjId);
    DebrisManager* debrisManager = DebrisManager::getInstance();
    if (debrisManager && debrisManager->getQueuedCount() > kDebrisEvictAbove) debrisManager->evictOldest();
    // 3
    void* block = pool_.allocateBlock();
    if (block == nullptr || freeNodes_ == nullptr) {
        if (block) pool_.freeBlock(block);
        lock_.unlock();
        return nullptr;
    }
    std::memset(block, 0, sizeof(Entity));
    Entity* entity = new (block) Entity();
    // 4
    if (entity->initialize(info, *this)) {
        // 5
        Node* node = freeNodes_;
        freeNodes_ = node->next;
        Node* s = sentinel();
        node->entity = entity;
        node->prev = s->prev;
        node->next = s;
        s->prev->next = node;
        s->prev = node;
        ++activeCount_;
        if (debris && debrisManager) debrisManager->addDebris(entity);
        addLockCandidate(entity);
        lock_.unlock();
        return entity;
    }
    // 6
    entity->requestRelease();
    entity->finalize();
    destroyRecord(entity);
    lock_.unlock();
    return nullptr;
}

void EntitySystem::destroyRecord(Entity* entity)
{
    entity->~Entity();
    pool_.freeBlock(entity);
}

void EntitySystem::freeNode(Node* n)
{
    n->prev->next = n->next;
    n->next->prev = n->prev;
    n->entity = nullptr;
    n->next = freeNodes_;
    freeNodes_ = n;
    --activeCount_;
}

void EntitySystem::removeFromLists(Entity* entity)
{
    removeFromLockList(entity);
    removeTracked(entity);
}

void EntitySystem::processReleases()
{
    if (nodes_ == nullptr) return;
    lock_.lock();
    DebrisManager* debrisManager = DebrisManager::getInstance();
    for (Node* n = sentinel()->next; n != sentinel();) {
        Node* next = n->next;
        Entity* entity = n->entity;
        const uint32_t f = entity->getFlags();
        if (!(f & Entity::kFlagReleaseRequested)) {
            // 1
            if (entity->releaseNextPass) {
                removeFromLists(entity);
                entity->requestRelease();
            } else if (entity->releaseDeferred) {
                entity->releaseNextPass = 1;
                removeFromLists(entity);
            }
        } else if (f & Entity::kFlagReleased) {
            // 2
            if (debrisManager) debrisManager->removeDebris(entity);
            freeNode(n);
            removeFromLists(entity);
            HoldEntitySignalContext context(entity);
            sendSignalWithContext(kSignalEntityDestroyed, &context);
            entity->finalize();
            destroyRecord(entity);
        } else {
            // 3
            cObj* obj = entity->getObj();
            if (obj && !(obj->releaseFlags & cObj::kReleaseDone)) {
                const auto* cut = static_cast<const cCutWork*>(obj->cutWork);
                if ((obj->releaseFlags & cObj::kReleaseRequested) && (cut == nullptr || cut->runningJob == -1))
                    obj->releaseFlags |= cObj::kReleaseDone;
            } else {
                entity->flags.fetch_or(Entity::kFlagReleased, std::memory_order_acq_rel);
            }
        }
        n = next;
    }
    lock_.unlock();
}

void EntitySystem::releaseAll()
{
    if (nodes_ == nullptr) return;
    DebrisManager* debrisManager = DebrisManager::getInstance();
    while (sentinel()->next != sentinel()) {
        Node* n = sentinel()->next;
        Entity* entity = n->entity;
        if (debrisManager) debrisManager->removeDebris(entity);
        freeNode(n);
        lockListLock_.lock();
        while (removeLockEntry(entity)) {
        }
        lockListLock_.unlock();
        removeTracked(entity);
        entity->requestRelease();
        if (!(entity->getFlags() & Entity::kFlagReleased)) {
            if (cObj* obj = entity->getObj()) {
                releaseObject(obj);
                obj->releaseFlags |= cObj::kReleaseDone;
            }
            entity->flags.fetch_or(Entity::kFlagReleased, std::memory_order_acq_rel);
        }
        entity->finalize();
        destroyRecord(entity);
    }
}

void EntitySystem::releaseCutObjects()
{
    if (nodes_ == nullptr) return;
    lock_.lock();
    for (Node* n = sentinel()->next; n != sentinel(); n = n->next) {
        const cObj* obj = n->entity->getObj();
        // A piece of a cut model: its model data carries the piece word.
        if (obj && obj->modelData && obj->modelData->slicing.pieceWord >= 1 && obj->isModelStateZero())
            n->entity->releaseNextPass = 1;
    }
    lock_.unlock();
}

uint32_t EntitySystem::getActiveList(Entity** out, uint32_t max) const
{
    if (nodes_ == nullptr) return 0;
    lock_.lock();
    uint32_t n = 0;
    for (Node* node = sentinel()->next; node != sentinel() && n < max; node = node->next) out[n++] = node->entity;
    lock_.unlock();
    return n;
}

uint32_t EntitySystem::freeRecords() const { return pool_.isCreated() ? pool_.getBlockCount() - pool_.getUsedBlockCount() : 0; }

// ---------------------------------------------------------------------------
// Lock list

bool EntitySystem::isLockCandidate(uint32_t objId)
{
    static const uint16_t kBm[] = {0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x27, 0x41, 0x42, 0x43, 0x45,
                                   0x51, 0x52, 0x53, 0x54, 0x57, 0x60, 0x61, 0x62, 0x63, 0x64, 0x68,
                                   0x72, 0x73, 0x74, 0x80, 0x81, 0x82, 0x84, 0x90, 0x91};
    static const uint16_t kBh[] = {0x10, 0x11, 0x12, 0x13, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25,
                                   0x26, 0x27, 0x28, 0x29, 0x40, 0x70, 0x80, 0x90, 0x91};
    static const uint16_t kBa[] = {0x10, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x40, 0x41, 0x80, 0x81};
    static const uint16_t kWp[] = {0x200, 0x201, 0xB002, 0xB003};
    const uint16_t number = uint16_t(objId & 0xFFFFu);
    auto listed = [number](const uint16_t* table, size_t count) {
        for (size_t i = 0; i < count; ++i)
            if (table[i] == number) return true;
        return false;
    };
    switch ((objId >> 16) & 0xFu) {
    case 0x2:
        return true;
    case 0xD:
        return listed(kBm, std::size(kBm));
    case 0xE:
        return listed(kBh, std::size(kBh));
    case 0xF:
        return listed(kBa, std::size(kBa));
    case 0x3:
        return listed(kWp, std::size(kWp));
    default:
        return false;
    }
}

void EntitySystem::addLockCandidate(Entity* entity)
{
    if (entity == nullptr || lockList_ == nullptr || !isLockCandidate(entity->getObjId())) return;
    lockListLock_.lock();
    bool added = false;
    if (!isInLockList(entity) && lockCount_ < config_.capacity) {
        lockList_[lockCount_++] = entity;
        added = true;
    }
    lockListLock_.unlock();
    if (added) sendSignal(kSignalLockList);
}

bool EntitySystem::removeLockEntry(Entity* entity)
{
    for (uint32_t i = 0; i < lockCount_; ++i)
        if (lockList_[i] == entity) {
            for (uint32_t j = i + 1; j < lockCount_; ++j) lockList_[j - 1] = lockList_[j];
            --lockCount_;
            return true;
        }
    return false;
}

void EntitySystem::removeFromLockList(Entity* entity)
{
    if (lockList_ == nullptr) return;
    lockListLock_.lock();
    while (removeLockEntry(entity)) {
        // Each read drops a target that left the list; a target that still
        // names the entity or its actor is cleared.
        TargetManager* targets = TargetManager::getInstance();
        if (targets == nullptr) continue;
        Behavior* actor = entity->getBehavior();
        if (targets->getTargetEntity() == entity) targets->setTargetEntity(nullptr);
        Behavior* second = targets->getSecondTargetBehavior();
        if (second != nullptr && second == actor) targets->setSecondTargetBehavior(nullptr);
        Behavior* target = targets->getTargetBehavior();
        if (target != nullptr && target == actor) targets->setTargetBehavior(nullptr);
    }
    lockListLock_.unlock();
    sendSignal(kSignalLockList);
}

bool EntitySystem::isInLockList(const Entity* entity) const
{
    if (lockList_ == nullptr) return false;
    lockListLock_.lock();
    bool found = false;
    for (uint32_t i = 0; i < lockCount_ && !found; ++i) found = lockList_[i] == entity;
    lockListLock_.unlock();
    return found;
}

uint32_t EntitySystem::getLockList(Entity** out, uint32_t max) const
{
    if (lockList_ == nullptr) return 0;
    lockListLock_.lock();
    const uint32_t n = lockCount_ < max ? lockCount_ : max;
    for (uint32_t i = 0; i < n; ++i) out[i] = lockList_[i];
    lockListLock_.unlock();
    return n;
}

uint32_t EntitySystem::lockListCount() const
{
    lockListLock_.lock();
    const uint32_t n = lockCount_;
    lockListLock_.unlock();
    return n;
}

// ---------------------------------------------------------------------------
// Tracked list

bool EntitySystem::addTracked(Entity* entity)
{
    if (trackedList_ == nullptr) return false;
    trackedLock_.lock();
    const bool ok = trackedCount_ < kTrackedCapacity;
    if (ok) trackedList_[trackedCount_++] = entity;
    trackedLock_.unlock();
    return ok;
}

bool EntitySystem::removeTracked(Entity* entity)
{
    if (trackedList_ == nullptr) return false;
    trackedLock_.lock();
    bool found = false;
    for (uint32_t i = 0; i < trackedCount_ && !found; ++i)
        if (trackedList_[i] == entity) {
            for (uint32_t j = i + 1; j < trackedCount_; ++j) trackedList_[j - 1] = trackedList_[j];
            --trackedCount_;
            found = true;
        }
    trackedLock_.unlock();
    return found;
}
