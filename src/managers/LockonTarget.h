#pragma once
// Lock-on target points and their table. Every actor that can be locked on
// to, cut at a marked spot or aimed at registers points here: a point fixed
// to a model part of the actor (or to its origin) with ranges, a priority,
// an enabled switch and a few marks. The table hands out a serial id per
// registration, drops the records of actors that have gone and answers the
// lock-on searches (the player's selection and stepping, the camera's
// framing, the targeting display and the blade-mode lists).
//
// Locking: every table operation takes the table's recursive lock for its
// whole walk, casts included, so the order is always table lock, then
// physics world lock. Outside a scene (lock not set up) every operation is a
// no-op with its empty answer.
#include "behavior/EntityHandle.h"
#include "system/math/Types.h"
#include "system/thread/CriticalSection.h"

#include "havok/cast/RayCastWork.h"

#include <cstdint>
#include <vector>

class Entity;

struct LockonTarget {
    static constexpr uint16_t kOwnMatrix = 0xffff;
    // flags
    static constexpr uint32_t kInUse = 0x1;
    static constexpr uint32_t kBonus = 0x2;
    static constexpr uint32_t kNoLock = 0x4;
    static constexpr uint32_t kMarked = 0x8;
    static constexpr uint32_t kBlade = 0x10;
    // work word: the on-screen flag the best-part search writes
    static constexpr uint32_t kOnScreen = 0x10000;

    EntityHandle entity;
    uint16_t parts = kOwnMatrix;
    uint16_t partsSpare = 0;
    uint32_t flags = 0;
    uint32_t work = 0;
    float range = 0.5f;
    float spare = 0.0f;
    float range2 = 12.0f;
    Hw::cVec4 offset{};
    int32_t priority = 0;
    uint32_t enabled = 0;
    uint16_t subNumber = 0;
    uint16_t bonusPriority = 0;
    float bonusRadius = 0.0f;
    uint32_t serial = 0;
    uint8_t ownerByte = 0;
    uint32_t currentMark = 0;
    uint32_t preferredMark = 0;
    uint32_t thirdMark = 0;
    int32_t slot = -1;
    uint32_t ready = 1;

    // Nothing with a null entity; otherwise every argument stored and the
    // work word, spare float and bonus cleared.
    void set(uint32_t enabled, const Entity* entity, uint16_t parts, const float offset[4], uint16_t subNumber,
             float range2, float range, int32_t priority, uint32_t flags);
    void setBonus(uint16_t priority, float radius);
    void reset();
    // reset, the slot's cast handle released (when the record has a slot),
    // slot -1.
    void release(RayCastHandle* castHandle);

    Entity* resolve() const { return entity.getEntity(); }
    // The part's (or actor's) matrix applied to the offset; false when the
    // actor is gone, has no Behavior or lacks the part.
    bool getWorldPosition(Hw::cVec3* out) const;
    // Enabled, placed and projected by the game camera in front of it
    // (view distance above 1.0) strictly inside the render target.
    bool isOnScreen() const;
    // A world point as the game camera shows it (sp): in front of it by
    // more than 1.0 and strictly inside the render target.
    static bool projectsOnScreen(const Hw::cVec3& point, Hw::cVec4* sp);
    bool isValid() const;
    bool isLockable() const { return isValid() && (flags & kNoLock) == 0; }
    bool isReadyLockable() const { return ready != 0 && isLockable(); }
    bool isReadyNoLock() const { return ready != 0 && isValid() && (flags & kNoLock) != 0; }
};

// A bounded output list: appends are refused once it is full.
template <class T>
struct LockonBoundedList {
    explicit LockonBoundedList(uint32_t capacity = 256) : capacity(capacity) { items.reserve(capacity); }
    bool pushBack(const T& value)
    {
        if (items.size() >= capacity) return false;
        items.push_back(value);
        return true;
    }
    std::vector<T> items;
    uint32_t capacity;
};
using LockonTargetList = LockonBoundedList<LockonTarget>;
using LockonHandleList = LockonBoundedList<EntityHandle>;

// What the lock-on searches ask of the physics world, the actors and the
// game camera: the game's answers by default, fakes in tests.
class LockonServices {
public:
    virtual ~LockonServices() = default;
    // A single-hit ray (the request form when asked); true on a hit, with
    // the owner actors' entities of up to two hit bodies (null when a body
    // has no owner).
    virtual bool castRay(const Hw::cVec3& from, const Hw::cVec3& to, uint32_t layer, uint32_t group,
                         const char* label, bool requestForm, Entity* owners[2]) = 0;
    // A sphere swept from `from` to `to`; true on a hit.
    virtual bool castSphere(const Hw::cVec3& from, const Hw::cVec3& to, float radius, uint32_t layer,
                            uint32_t group, const char* label) = 0;
    // Whether the current phase lies in group 0xc00 or 0xd00.
    virtual bool phaseGroupCorD() = 0;
    // The game camera's screen point (x, y pixels, z depth, w view
    // distance; w -0.1 outside the depth range) and the render target.
    virtual void project(Hw::cVec4* out, const Hw::cVec4& point) = 0;
    virtual float screenWidth() = 0;
    virtual float screenHeight() = 0;

    // ---- actors ----
    // The matrix of a model part (kOwnMatrix: the actor's own); false
    // without actor or part.
    virtual bool partMatrix(Entity* entity, uint16_t parts, Hw::cMatrix* out) = 0;
    virtual Hw::cVec4 position(Entity* entity) = 0;
    // An actor's rotation matrix (its model matrix without translation).
    virtual Hw::cMatrix rotation(Entity* entity) = 0;
    virtual bool hasBehavior(Entity* entity) = 0;
    // The targeting-enabled word is set.
    virtual bool targetingEnabled(Entity* entity) = 0;
    // The actor's finished word is set.
    virtual bool isFinished(Entity* entity) = 0;
    // Yaw from the actor's object to a world point.
    virtual float yawTo(Entity* entity, const Hw::cVec4& point) = 0;
    virtual Hw::cVec4 targetPartsPosition(Entity* entity) = 0;
    // The actor's aim point, starting from its position.
    virtual Hw::cVec4 targetPoint(Entity* entity) = 0;
    virtual bool isLockonBlocked(Entity* asker, const Hw::cVec4& from, const Hw::cVec4& to,
                                 const LockonTarget& target) = 0;
    virtual bool isComboTarget(Entity* entity) = 0;
    virtual bool isDiveKillTarget(Entity* entity) = 0;
    virtual float rangeOffset3(Entity* entity) = 0;
    virtual uint32_t collisionGroup(Entity* entity) = 0;
};

// The services in use (the game's unless replaced); null restores the game's.
LockonServices& lockonServices();
LockonServices& gameLockonServices();
void setLockonServices(LockonServices* services);

class LockonTargetTable {
public:
    static constexpr uint32_t kRecords = 256;
    static constexpr uint32_t kEntities = 256;
    static constexpr uint32_t kNoId = 0xFFFFFFFFu;
    static constexpr uint32_t kCandidates = 128;
    static constexpr uint32_t kLockCheckLayer = 30;
    static constexpr uint32_t kComboLayer = 6;
    static constexpr uint32_t kRequestOption = 8;

    struct Candidate {
        Entity* entity = nullptr;
        float key = 0.0f;
        float spare = 0.0f;
        LockonTarget copy;
        LockonTarget* record = nullptr;
    };

    LockonTargetTable() = default;
    ~LockonTargetTable();
    LockonTargetTable(const LockonTargetTable&) = delete;
    LockonTargetTable& operator=(const LockonTargetTable&) = delete;

    static LockonTargetTable& instance();

    // ---- lifetime ----
    void setup();
    void update();
    void reset();
    void cleanup();
    bool isSetUp() const { return lock_.isInitialized(); }

    // ---- records ----
    uint32_t add(const LockonTarget& record);
    LockonTarget* findById(uint32_t serial);
    void removeById(uint32_t serial);
    void removeByEntity(const Entity* entity);
    void setEnabledByEntity(const Entity* entity, uint32_t value);
    void setEnabledByEntityPart(const Entity* entity, uint16_t subNumber, uint32_t value);
    void clearMarks();
    LockonTarget* getCurrentTarget();
    void copyUsed(LockonTargetList& out);
    void copyByEntity(const Entity* entity, LockonTargetList& out);
    // Distinct entities the records resolve to, counting at most 16.
    uint32_t collectEntities(const LockonTargetList& records);
    uint32_t serialCounter() const { return counter_; }
    uint32_t registeredEntityCount();

    // ---- searches ----
    bool collectInCone(std::vector<LockonTarget*>& out, Entity* asker, float yaw, float maxAngle, float extra);
    bool collectInConeCopies(LockonTargetList& out, Entity* asker, float yaw, float maxAngle, float extra);
    uint32_t countVisible(Entity* asker, float extra);
    uint32_t countVisibleFrom(const Hw::cVec4& point, Entity* asker, float extra);
    LockonTarget* findComboTarget(Entity* asker, float maxDistance);
    LockonTarget* findDiveKillTarget(Entity* asker, float maxDistance);
    LockonTarget* findNearestPartOf(Entity* entity, const Hw::cVec4& point);
    LockonTarget* findBestPartOnScreen(const Hw::cVec4& point, Entity* entity);
    void collectEntitiesInRadius(Entity* asker, LockonHandleList& out, float radius);
    LockonTarget* stepTarget(Entity* asker, float extra, const LockonTarget* current, bool forward);
    void collectOnScreen(Entity* asker, LockonTargetList& out, float halfWidth, float halfHeight);
    LockonTarget* selectTarget(Entity* asker, float yaw, float maxAngle, float extra);
    bool collectNoLockInCone(LockonTargetList& out, Entity* asker, float yaw, float maxAngle, float extra);
    bool collectMarkedInCone(LockonTargetList& out, Entity* asker, float yaw, float maxAngle, float extra);
    bool collectBladeTargets(LockonTargetList& out, Entity* asker, float yaw, float maxAngle, float extra);
    // Live targets of other actors within radius plus each target's range.
    uint32_t countNear(Entity* entity, float radius);
    // The other actors with a live target within the radius, nearest first
    // (one handle per actor); the list is cleared first.
    void collectNear(const EntityHandle& entity, LockonHandleList& out, float radius);

    // The candidate sort: in place, smallest key first (equal keys in the
    // order this quicksort leaves them).
    static void sortCandidates(Candidate* entries, int32_t first, int32_t last);

private:
    // Enters the table lock while it is set up; held tells whether it did.
    class Guard {
    public:
        explicit Guard(LockonTargetTable& table);
        ~Guard();
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        bool held() const { return held_; }

    private:
        Hw::cCriticalSection& lock_;
        bool held_ = false;
    };
    void releaseRecord(uint32_t index);
    // Appends a candidate; with merge, lowers the keys of the entity's
    // listed entries instead when any is larger.
    void addCandidate(Entity* entity, float key, LockonTarget* record, bool merge);
    void sortList();
    bool collectFlagged(LockonTargetList& out, Entity* asker, float yaw, float maxAngle, float extra, int kind);
    uint32_t countVisibleImpl(const Hw::cVec4& start, Entity* asker, float extra);
    LockonTarget* findBestPartOnScreenLocked(const Hw::cVec4& point, Entity* entity);

    std::vector<Candidate> candidates_;
    uint32_t countWord_ = 0;
    EntityHandle handleWord_;
    Hw::cCriticalSection lock_;
    LockonTarget* records_ = nullptr;
    std::vector<EntityHandle> entities_;
    RayCastHandle castHandles_[kRecords];
    uint32_t counter_ = 0;
};
