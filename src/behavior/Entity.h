#pragma once
// Entities: the record that ties a live actor to its handle, scene object,
// animation unit, object id, name and time rate, and the entity system that
// creates them, keeps them in creation order and destroys them in its
// once-per-frame release pass.
#include <atomic>
#include <cstdint>

#include "behavior/EntityHandle.h"
#include "model/ObjSetup.h"
#include "system/file/FilePackage.h"
#include "system/math/Types.h"
#include "system/thread/CriticalSection.h"
#include "system/time/SlowRate.h"
#include "system/mem/HeapFixed.h"

class AnimationUnit;
class Behavior;
class BehaviorSystem;
namespace lib {
template <class T>
class Array;
}
class cObj;
class cModelData;
class EntitySystem;

// A caller-owned buffer of entity pointers that queries write into while
// count < capacity.
struct EntityBuffer {
    Entity** data = nullptr;
    uint32_t capacity = 0;
    uint32_t count = 0;
};

// A creation request. The short form (createEntity) fills the two ids and the
// set information; the long form starts from ids -1 and fills what it needs.
struct EntityCreateInfo {
    // Flag bits.
    static constexpr uint32_t kRequestDataFirst = 0x80000000u;  // ask the loader for the data first
    static constexpr uint32_t kModelFromResource = 0x40000000u;  // build the model from `modelImage`

    const char* name = nullptr;
    uint32_t objId = 0xFFFFFFFFu;
    uint32_t classObjId = 0xFFFFFFFFu;  // whose registry row gives the actor class
    const SetInfo* setInfo = nullptr;   // placement record; its first word is the variation
    uint32_t variation = 0;             // used without set information
    uint32_t flags = 0;
    cObj* sourceObj = nullptr;  // an object whose model and data the actor takes over
    // The model resource: a ".wmb" image of `modelImageSize` bytes and its
    // cut information (null: none), built with flag kModelFromResource.
    const void* modelImage = nullptr;
    uint32_t modelImageSize = 0;
    const void* cutInfo = nullptr;
    uint32_t cutInfoSize = 0;
    // Prepared model data (null: the object loads its own model by id).
    const cModelData* modelData = nullptr;
    // The texture and parameter images handed to the model build.
    ModelImages buildImages;
};

class Entity {
public:
    static constexpr uint32_t kFlagReleased = 0x1;
    static constexpr uint32_t kFlagReleaseRequested = 0x2;
    static constexpr uint32_t kNameSize = 32;

    struct Config;

    Entity() = default;
    ~Entity() { timeRate.release(); }
    Entity(const Entity&) = delete;
    Entity& operator=(const Entity&) = delete;

    bool isAlive() const { return (flags.load(std::memory_order_acquire) & (kFlagReleased | kFlagReleaseRequested)) == 0; }
    uint32_t getFlags() const { return flags.load(std::memory_order_acquire); }
    const EntityHandle& getHandle() const { return handle; }
    cObj* getObj() const { return obj; }
    AnimationUnit* getAnimation() const { return animation; }
    Behavior* getBehavior() const { return behavior; }
    uint32_t getObjId() const { return objId; }
    const char* getName() const { return name; }

    // The object's position, rotation angles (y = yaw) and scale; a shared
    // vector of zeros without an object.
    const Hw::cVec4* getPosition() const;
    const Hw::cVec4* getRotation() const;
    const Hw::cVec4* getScale() const;
    void setPosition(const Hw::cVec4& v);
    void setRotation(const Hw::cVec4& v);
    void addPosition(const Hw::cVec4& v);
    // Also the animation unit's scale (from x) when it differs.
    void setScale(const Hw::cVec4& v);
    SlowRateReference& getTimeRateRef() { return timeRate; }

    // A unit on "SCENE" when there is none; false when it cannot be made.
    bool createAnimation();
    void destroyAnimation();

    // Asks for the entity's release; only the first call acts, whichever
    // thread makes it.
    void requestRelease();

    // Creation steps (run by the entity system under its lock); false leaves
    // the undo to the caller (requestRelease, finalize).
    bool initialize(const EntityCreateInfo& info, const EntitySystem& system);
    void finalize();

    SlowRateReference timeRate;
    char name[kNameSize] = {};
    uint32_t objId = 0;
    std::atomic<uint32_t> flags{0};
    EntityHandle handle;
    Hw::cFilePackage objectData;
    void* modelSystem = nullptr;  // the scene model registry the object is registered with
    cObj* obj = nullptr;
    AnimationUnit* animation = nullptr;
    BehaviorSystem* behaviorSystem = nullptr;
    Behavior* behavior = nullptr;
    // Non-zero: the registry binds the new actor to this entity and runs its
    // set-up at creation; zero: the entity does both after loading the model.
    uint32_t immediateSetup = 0;
    uint32_t releaseNextPass = 0;
    uint32_t releaseDeferred = 0;
    uint32_t variation = 0;
    uint32_t effectsRequested = 0;
    // Set once by the actor when it has started (0 until then).
    std::atomic<uint32_t> started{0};
};

class EntitySystem {
public:
    struct Config {
        uint32_t capacity;
        Hw::cHeap* heap;  // null: "SCENE"
        void* modelSystem;
        BehaviorSystem* behaviorSystem;  // null: the scene behaviour system
        uint32_t reserved;
        uint32_t ownsDebrisManager;
    };
    static constexpr uint32_t kTrackedCapacity = 20;
    static constexpr uint32_t kDebrisEvictAbove = 90;
    static constexpr uint32_t kSignalLockList = 13;
    static constexpr uint32_t kSignalEntityDestroyed = 58;

    // The object-data load of creation step 4 (the loader's urgent load);
    // tests put their own in. Null restores the loader's.
    using DataLoader = bool (*)(uint32_t objId, uint32_t variation, Hw::cFilePackage& out);
    static void setDataLoader(DataLoader loader);
    static DataLoader dataLoader();

    explicit EntitySystem(const Config& config) : config_(config) {}
    ~EntitySystem() { finalize(); }
    EntitySystem(const EntitySystem&) = delete;
    EntitySystem& operator=(const EntitySystem&) = delete;

    // The program's system (capacity 2048 on "SCENE").
    static EntitySystem& instance();

    bool initialize();
    void finalize();
    bool isInitialized() const { return nodes_ != nullptr; }
    const Config& config() const { return config_; }
    BehaviorSystem* behaviorSystem() const;

    Entity* createEntity(const char* name, uint32_t objId, const SetInfo* setInfo);
    Entity* create(const EntityCreateInfo& info);

    // The per-frame release pass.
    void processReleases();
    // Releases and destroys every entity without signals.
    void releaseAll();
    // Marks every entity whose object is cut (model data with a count of 1
    // or more, model state word 0) for release in the next pass.
    void releaseCutObjects();

    uint32_t activeCount() const { return activeCount_; }
    // A copy of the active list in creation order, taken under the system
    // lock; the count copied.
    uint32_t getActiveList(Entity** out, uint32_t max) const;

    // The lock list: whether the object id is a lock-on candidate; add one
    // (signal 13 when it enters); remove every occurrence (signal 13 always).
    static bool isLockCandidate(uint32_t objId);
    void addLockCandidate(Entity* entity);
    void removeFromLockList(Entity* entity);
    bool isInLockList(const Entity* entity) const;
    // A copy of the lock list taken under its lock; the count copied.
    uint32_t getLockList(Entity** out, uint32_t max) const;
    uint32_t lockListCount() const;
    // Calls fn for every entry under the list's lock.
    template <class Fn>
    void visitLockList(Fn&& fn) const
    {
        lockListLock_.lock();
        for (uint32_t i = 0; i < lockCount_; ++i) fn(lockList_[i]);
        lockListLock_.unlock();
    }

    bool addTracked(Entity* entity);
    bool removeTracked(Entity* entity);
    uint32_t trackedCount() const { return trackedCount_; }

    // Blocks left in the entity pool.
    uint32_t freeRecords() const;

    // ---- queries over the active list, oldest first, under the lock ----
    template <class Fn>
    void visitActive(Fn&& fn) const
    {
        if (nodes_ == nullptr) return;
        lock_.lock();
        for (Node* node = sentinel()->next; node != sentinel(); node = node->next)
            if (!fn(node->entity)) break;
        lock_.unlock();
    }
    Entity* findEntityByObjId(uint32_t objId) const;
    uint32_t countByObjId(uint32_t objId) const;
    // Append while the array has room; the array's size afterwards.
    uint32_t collectEntitiesByObjId(uint32_t objId, lib::Array<Entity*>& out) const;
    uint32_t collectHandlesByObjId(uint32_t objId, lib::Array<EntityHandle>& out) const;
    uint32_t collectHandlesByObjIdAndParam(uint32_t objId, int32_t value, lib::Array<EntityHandle>& out) const;
    // Within the radius (inclusive) of the point.
    Entity* findEntityInRadius(uint32_t objId, const Hw::cVec4& point, float radius) const;
    // Nearest of the id, distances below 10000 only; the first of equals.
    Entity* findNearestEntity(uint32_t objId, const Hw::cVec4& point) const;
    Entity* findEntityByName(const char* name, uint32_t objId) const;
    void releaseByObjId(uint32_t objId);
    // Taken under the lock (the list may change on other threads).
    uint32_t getEntityCount() const;
    Entity* getEntityAt(uint32_t n) const;
    // Cargo containers: the nearest one stacked on this one (within 1.0
    // horizontally, 0 < dy < 10), and the top of the stack of the container
    // nearest in angle to the yaw within the radius.
    Entity* findContainerAbove(Entity* container) const;
    Entity* findContainerInCone(Entity* actor, float yaw, float maxAngle, float radius) const;
    uint32_t countContainerParts() const;
    // Writes every entity of the id into the buffer until it is full.
    void fillEntitiesByObjId(EntityBuffer& out, uint32_t objId) const;
    // Writes every live "bh" actor (kind 0xE0000) within the radius of the
    // point in the horizontal plane (strictly); the number written.
    uint32_t collectBhInRadiusXZ(EntityBuffer& out, float radius, const Hw::cVec4& point) const;
    // The smallest rate among the actor's own and those of the container
    // parts and thrown objects within the radius (with frontOnly, only those
    // more than 1.0 ahead of it); 0.0 when the actor has no object.
    float minContainerPartRate(Entity* actor, float radius, bool frontOnly) const;
    // The same over the thrown arms, from the rate copy each keeps.
    float minThrownArmRate(Entity* actor, float radius, bool frontOnly) const;

private:
    struct Node {
        Entity* entity;
        Node* prev;
        Node* next;
    };
    Node* sentinel() const { return nodes_ + config_.capacity; }
    Hw::cHeap* heap() const;
    // Unlinks the node and returns it to the free list.
    void freeNode(Node* node);
    void removeFromLists(Entity* entity);
    void destroyRecord(Entity* entity);
    bool removeLockEntry(Entity* entity);

    Config config_;
    mutable Hw::cCriticalSection lock_;
    Node* nodes_ = nullptr;
    Node* freeNodes_ = nullptr;
    uint32_t activeCount_ = 0;
    Hw::cHeapFixed pool_;
    mutable Hw::cCriticalSection lockListLock_;
    Entity** lockList_ = nullptr;
    uint32_t lockCount_ = 0;
    mutable Hw::cCriticalSection trackedLock_;
    Entity** trackedList_ = nullptr;
    uint32_t trackedCount_ = 0;
    bool debrisCreated_ = false;
};

// Whether objects of an id are animated through an animation unit: players,
// enemies, weapons, "et" and "es" objects and ids from 0xF0000 on.
bool usesAnimationUnit(uint32_t objId);
