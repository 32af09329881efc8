#pragma once
// Battle collisions as the actors use them: a shape bound to an owner that
// gathers contacts while active, the attack data a contact carries, and
// the hit record the battle rules pass from attacker to target. Thin until
// the battle rules exist: contacts are filled by whoever detects them.
#include <atomic>
#include <cstdint>

#include "behavior/EntityHandle.h"
#include "system/math/Types.h"

class Entity;

// The head of an attack: what a hit record copies from the attack data.
struct AttackRecord {
    uint32_t no = 0;
    uint32_t flags = 0;
    uint32_t flags2 = 0;
    uint32_t hitKind = 0;
    int32_t damage = 0;
};

// Reference-counted attack data of a collision.
struct CollisionAttackData {
    AttackRecord attack;
    uint32_t kind = 0;
    uint32_t targetBits = 0;
    uint32_t eventId = 0;
    uint32_t secondKey = 0;
    Hw::cVec4 direction{};
    float yaw = 0.0f;
    std::atomic<int32_t> references{1};

    void addRef() { references.fetch_add(1, std::memory_order_relaxed); }
    // Deletes the data with its last reference.
    void release();
};

// One contact of a collision this frame; slots without attack data are
// empty.
struct CollisionContact {
    CollisionAttackData* attackData = nullptr;
    Hw::cVec4 vectorA{};
    Hw::cVec4 vectorB{};
    Entity* target = nullptr;
    Hw::cVec4 hitPosition{};
    float value = 0.0f;
};

// The record of one hit.
struct HitRecord {
    static constexpr uint32_t kFlagScaledDamage = 0x40000;
    AttackRecord attack;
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
};

// A shape an attack collision is built from.
struct CollisionShapeDesc {
    uint32_t shape = 0;  // 0 sphere, 1 capsule, 2 box, 3 cylinder
    int32_t part = -1;
    float radius = 0.0f;
    float length = 0.0f;
    Hw::cVec4 offset{};
    uint32_t attribute = 0;
};
struct CollisionShapeSet {
    const CollisionShapeDesc* shapes = nullptr;
    uint32_t count = 0;
};

class Collision {
public:
    static constexpr uint32_t kMaxContacts = 8;
    static constexpr uint32_t kFlagIdSet = 0x2;

    // A collision of a kind for an object id, one reference held; null
    // when memory is short.
    static Collision* create(uint32_t kind, uint32_t objId);

    // A fresh hit-group id, active, timer 0.
    void activate();
    // Inactive and one reference less; the last one frees the collision.
    void deactivate();
    void addRef() { references.fetch_add(1, std::memory_order_relaxed); }
    void setCategory(int32_t n) { category = n; }
    int32_t getCategory() const { return category; }
    void setOwner(Entity* entity, int32_t part)
    {
        owner = entity;
        ownerPart = part;
    }
    void setUserValue(uint32_t value) { userValue = value; }
    void setMotionTag(int32_t mapId, uint32_t value)
    {
        motionMapId = mapId;
        motionTagValue = value;
    }
    // Takes the shape's parameters; false for a shape kind it does not know
    // or a negative size.
    bool bindShape(const CollisionShapeDesc& shape);
    void unbindShape() { shapeBound = 0; }
    // Appends a contact this frame; false when the slots are full.
    bool addContact(const CollisionContact& contact);
    void clearContacts();

    std::atomic<int32_t> references{1};
    uint32_t hitGroupId = 0;
    uint32_t active = 0;
    uint32_t released = 0;
    uint32_t state = 0;
    uint32_t kind = 0;
    uint32_t ownerObjId = 0;
    uint32_t group = 0;
    uint32_t collisionId = 0;
    uint32_t collisionId2 = 0;
    uint32_t tag = 0;
    uint32_t flags = 0;
    uint32_t userValue = 0;
    uint32_t attribute = 0;
    int32_t category = 0;
    int32_t motionMapId = -1;  // -1: not bound to an animation-map id
    uint32_t motionTagValue = 0;
    float timer = 0.0f;
    char name[32] = {};
    Entity* owner = nullptr;
    int32_t ownerPart = -1;
    uint32_t shapeBound = 0;
    CollisionShapeDesc shape;
    CollisionContact contacts[kMaxContacts];
    uint32_t contactCount = 0;
};
