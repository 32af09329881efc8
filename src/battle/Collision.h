#pragma once
// Battle collisions: shapes that carry attack data, are registered with the
// battle collision manager and are matched against each other every frame.
// Thin until the battle rules exist: the records, reference counting, hit
// groups, shape parameters and the manager's two lists that the actor
// services fill; the matching itself is not here yet.
//
// Reference rule: create gives one reference; every holder (an actor's
// list, a manager list) takes its own with addRef and drops it with
// deactivate. The last drop frees the phantom, marks the collision released
// and frees it.
#include <atomic>
#include <cstdint>

#include "behavior/EntityHandle.h"
#include "system/math/Types.h"

class RigidBody;
class Entity;

// The record inside a CollisionAttackData.
struct CollisionAttackRecord {
    uint32_t kind = 0;   // the attack's No (327: defence)
    uint32_t power = 0;  // 999999 for a defence collision
    uint32_t word2 = 0;
    uint32_t word3 = 0;
    uint8_t reaction = 0;
    uint32_t flags = 0;   // 0x1000000: battle group 5; 0x40000: battle group 1
    uint32_t flags2 = 0;  // 0x4000000: the collision's flag bit 0
    uint32_t hitKind = 0;
    // Target bits, numbered from the most significant bit of each word.
    uint32_t targetBits[4] = {};
    uint16_t eventId = 0;
    uint16_t secondKey = 0;
    uint32_t secondKeyWord = 0;
    Hw::cVec4 direction{};
    float yaw = 0.0f;
    Hw::cMatrix matrix{};
    uint32_t ownerGroup = 0;
    uint32_t serial = 0;

    bool testTargetBit(uint32_t bit) const
    {
        return bit < 128 && (targetBits[bit >> 5] & (0x80000000u >> (bit & 31))) != 0;
    }
};

// Attack data: reference counted, freed through its virtual destructor.
class CollisionAttackData {
public:
    // The live count of attack data (tests).
    static std::atomic<int32_t> liveCount;

    static CollisionAttackData* create();
    virtual ~CollisionAttackData();
    void addRef() { ++refCount; }
    void release();

    CollisionAttackRecord record;
    uint32_t secondFlag = 0;
    int32_t refCount = 1;

protected:
    CollisionAttackData();
};

// One contact of a collision this frame (filled by whoever detects it);
// slots without attack data are empty.
struct CollisionContact {
    CollisionAttackData* attackData = nullptr;
    Hw::cVec4 vectorA{};
    Hw::cVec4 vectorB{};
    Entity* target = nullptr;
    Hw::cVec4 hitPosition{};
    float value = 0.0f;
};

// The record of one hit, as the battle rules pass it from attacker to
// target.
struct HitRecord {
    static constexpr uint32_t kFlagScaledDamage = 0x40000;
    // Attack flag bits the hit effects read.
    static constexpr uint32_t kFlagKindStrong = 0x20000000u;  // bit 29
    static constexpr uint32_t kFlagKindMedium = 0x00800000u;  // bit 23
    static constexpr uint32_t kFlagNoEffect = 0x10100000u;    // bits 20 and 28
    static constexpr uint16_t kNoPart = 0xFFFF;

    CollisionAttackRecord attack;  // power is the damage value
    Hw::cVec4 direction{};
    float yaw = 0.0f;
    Hw::cVec4 vectorA{};
    Hw::cVec4 vectorB{};
    EntityHandle attacker;
    EntityHandle target;
    uint32_t group = 0;
    int32_t partIndex = -1;
    Hw::cVec4 hitPosition{};
    float contactValue = 0.01f;
    uint32_t category = 11;
    // What the hit effects read: the part words the hit names, its name and
    // effect number.
    uint16_t partWord = kNoPart;
    uint16_t secondaryPartWord = kNoPart;
    char name[64] = {};
    uint32_t effectNumber = 0;
    uint32_t hitId = 0;
    // The cut handed to the target's cut information: the blade's plane
    // block, two floats and two words.
    Hw::cVec4 cutBlock[2] = {};
    float cutFloats[2] = {};
    uint32_t cutWords[2] = {};
};

class Collision {
public:
    enum Shape : uint32_t { kSphere, kCapsule, kBox, kCylinder, kMesh, kImpactWave, kImpactVolume };
    static constexpr uint32_t kNameSize = 32;

    // Live collisions (tests).
    static std::atomic<int32_t> liveCount;

    virtual ~Collision();

    // A fresh hit-group id, active, timer 0.
    void activate();
    // Drops a reference; at zero the phantom goes, the collision is marked
    // released and freed.
    void deactivate();
    // Gives the hit-group id back, inactive, phantom to layer 31.
    void releaseHitGroup();
    void addRef() { ++refCount; }
    void setCategory(int32_t n) { category = n; }
    int32_t getCategory() const { return category; }
    void setOwner(EntityHandle entity, int32_t part)
    {
        owner = entity;
        ownerPart = part;
    }
    void setOffset(const Hw::cVec4& v) { offset = v; }
    void setShapeAngles(const Hw::cVec4& v) { angles = v; }
    void setMotionTag(int32_t mapId, float value)
    {
        motionMapId = mapId;
        motionMapValue = value;
    }
    void holdObjectData(uint32_t objId, uint32_t key);
    void releaseObjectData();
    // Shape and name from a rigid body; false for an empty holder.
    bool takeShapeFromBody(const RigidBody& body);
    void leaveRigidBody();
    // The collision's phantom of a group for an object id.
    void createPhantom(uint32_t group, uint32_t objId, uint32_t flag);
    void setName(const char* text);
    // Appends a contact (its attack data referenced); false when the slots
    // are full.
    bool addContact(const CollisionContact& contact);
    void clearContacts();
    void setUserValue(uint32_t value) { userValue = value; }

    int32_t refCount = 1;
    uint32_t hitGroupId = 0;
    uint32_t active = 0;
    uint32_t released = 0;
    float timer = 0.0f;
    uint32_t ownerObjId = 0;
    int32_t battleGroup = 0;
    uint32_t kindWord = 0;
    uint32_t groupNumber = 0;
    uint32_t flags = 0;
    int32_t category = 0;
    char name[kNameSize] = {};
    EntityHandle owner;
    int32_t ownerPart = -1;
    CollisionAttackData* attackData = nullptr;
    uint32_t motionCreated = 0;
    int32_t motionMapId = -1;
    float motionMapValue = 0.0f;
    uint32_t serial = 0;
    Shape shape = kSphere;
    // Shape parameters.
    float radius = 0.0f;
    float length = 0.0f;
    Hw::cVec4 extents{};
    Hw::cVec4 offset{};
    Hw::cVec4 angles{};
    // The phantom (group, object id, flag) and whether it exists.
    uint32_t hasPhantom = 0;
    uint32_t phantomGroup = 0;
    uint32_t phantomObjId = 0;
    uint32_t phantomFlag = 0;
    uint32_t phantomLayer = 0;
    // The object data held, and the body the shape came from.
    uint32_t heldObjId = 0;
    uint32_t heldKey = 0;
    uint32_t holdsObjectData = 0;
    void* body = nullptr;
    // The actor lists' words: the state (0, 2 and 3 may be removed by
    // group or tag), the tag, the collision id and a user value; the flag
    // bit set with an id.
    static constexpr uint32_t kFlagIdSet = 0x2;
    uint32_t state = 0;
    uint32_t tag = 0;
    uint32_t collisionId = 0;
    uint32_t collisionId2 = 0;
    uint32_t userValue = 0;
    // This frame's contacts.
    static constexpr uint32_t kMaxContacts = 8;
    CollisionContact contacts[kMaxContacts];
    uint32_t contactCount = 0;

    // Takes over the creator's reference of the attack data.
    Collision(Shape kind, CollisionAttackData* data, int32_t group, uint32_t objId);
};

struct CollisionSphere : Collision {
    using Collision::Collision;
    static Collision* create(CollisionAttackData* data, int32_t group, uint32_t objId);
};
struct CollisionCapsule : Collision {
    using Collision::Collision;
    static Collision* create(CollisionAttackData* data, int32_t group, uint32_t objId);
};
struct CollisionBox : Collision {
    using Collision::Collision;
    static Collision* create(CollisionAttackData* data, int32_t group, uint32_t objId);
};
struct CollisionCylinder : Collision {
    using Collision::Collision;
    static Collision* create(CollisionAttackData* data, int32_t group, uint32_t objId);
};
struct CollisionMesh : Collision {
    using Collision::Collision;
    static Collision* create(int32_t group, uint32_t objId, uint32_t arg);
};
// Growing shapes of the impact actors.
struct CollisionImpactWave : Collision {
    using Collision::Collision;
    static CollisionImpactWave* create(CollisionAttackData* data, int32_t group, uint32_t objId);
    void setWave(float start, float end, float growth);
    float startRadius = 0.0f, endRadius = 0.0f, growth = 0.0f;
};
struct CollisionImpactVolume : Collision {
    using Collision::Collision;
    static CollisionImpactVolume* create(CollisionAttackData* data, int32_t group, uint32_t objId);
    void setVolume(float start1, float end1, float growth1, float start2, float end2, float growth2);
    float sizes[2][3] = {};  // start, end, growth of each size
};
