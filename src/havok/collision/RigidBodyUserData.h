#pragma once
// The record behind the user-data word of every kit object the program puts
// into the world: the owner actor, the collision attributes that the filter
// tests and per-object bookkeeping. Records live on the "HAVOKUD" heap and
// are released by the user-data listeners when the kit deletes the object.
//
// The collision filter reads records inside the kit step without the lock,
// so every field is an atomic read and written relaxed; writers still hold
// the global lock.
#include <atomic>
#include <cstdint>

#include "platform/physics/PhysicsKit.h"
#include "system/container/Array.h"

class Entity;
class Behavior;
namespace Hw {
class cHeap;
}

struct RigidBodyUserData {
    static constexpr uint32_t kFieldCount = 41;

    // Field numbers with a fixed meaning.
    enum Field : uint32_t {
        kFlags = 0,
        kAttributes = 1,
        kVersusFilter = 2,
        kField3 = 3,
        kBuiltBody = 4,
        kPhantom = 5,
        kField6 = 6,
        kProxyTag = 7,
        kProxyControl = 8,
        kMainAttrValue = 9,
        kFlagValue = 10,
        kOverlapList = 11,
        kMotionType = 12,
        kLayer = 13,
        kPartIndex = 14,
        kField15 = 15,
        kDataUserWord = 16,
        kCollisionListener = 17,
        kBodyListener = 18,
        // The hit record the battle collision writes: kind, damage (float),
        // hit flags, mark, a further word, then the point (24-26) and the
        // impulse (27-29) as floats.
        kHitKind = 19,
        kHitDamage = 20,
        kHitFlags = 21,
        kHitMark = 22,
        kHitExtra = 23,
        kHitPoint = 24,
        kHitImpulse = 27,
        kImpactHistory = 30,
        kField31 = 31,
        kImpactEffect = 32,
        kMass = 35,
        kContactCount = 38,
        kContactCountSwitch = 39,
        kFilterFlags = 40,
    };

    // Field-0 flags.
    static constexpr uint32_t kFlagFollowPart = 0x1;
    static constexpr uint32_t kFlagPhantom = 0x10;
    static constexpr uint32_t kFlagVersusOn = 0x40;
    static constexpr uint32_t kFlagNoImpactEffect = 0x100;
    static constexpr uint32_t kFlagScaledPhantom = 0x1000;
    static constexpr uint32_t kFlagManagedPhantom = 0x2000;
    static constexpr uint32_t kFlagWall = 0x80000000u;
    // "FlagValue" bit set when "EmMovePass" is 0.
    static constexpr uint32_t kFlagValueMovePass = 0x80;

    // Fields 11, 17, 18 and 30 hold pointers, in 64-bit slots of their own;
    // their 32-bit words stay 0.
    static bool isPointerField(uint32_t k)
    {
        return k == kOverlapList || k == kCollisionListener || k == kBodyListener || k == kImpactHistory;
    }

    // Field k as its 32-bit word: 0 for k outside 0..40.
    uint32_t getField(uint32_t k) const { return k < kFieldCount ? fields[k].load(std::memory_order_relaxed) : 0; }
    int32_t getInt(uint32_t k) const { return static_cast<int32_t>(getField(k)); }
    float getFloat(uint32_t k) const;
    // Writes field k and sets its presence bit; ignored for k outside 0..40
    // and for the pointer fields.
    void setField(uint32_t k, uint32_t value);
    void setInt(uint32_t k, int32_t value) { setField(k, static_cast<uint32_t>(value)); }
    void setFloat(uint32_t k, float value);
    // Bits on or off in field k (presence bit set).
    void orField(uint32_t k, uint32_t bits) { setField(k, getField(k) | bits); }
    void clearFieldBits(uint32_t k, uint32_t bits) { setField(k, getField(k) & ~bits); }

    // The pointer fields; null (and nothing written) for any other k.
    void* getPointer(uint32_t k) const;
    void setPointer(uint32_t k, void* pointer);

    bool hasField(uint32_t k) const;
    uint64_t getPresenceMask() const;

    // Every field but 7, 8 and 16 that is not present yet gets its default
    // (14 and 15: -1; all others 0) and its presence bit.
    void initDefaults();

    // The owning entity's handle value (0 = none).
    uint32_t getOwnerHandle() const { return owner.load(std::memory_order_relaxed); }
    void setOwnerHandle(uint32_t handle) { owner.store(handle, std::memory_order_relaxed); }

    std::atomic<uint32_t> presence[2] = {};
    std::atomic<uint32_t> fields[kFieldCount] = {};
    std::atomic<uintptr_t> pointers[4] = {};
    std::atomic<uint32_t> owner{0};

private:
    static int pointerSlot(uint32_t k);
    void markPresent(uint32_t k);
};

// The unique hit ids of the attacks a body has already taken, newest first,
// at most 64. The holder comes from the caller's heap, the array from
// "HAVOK".
class ImpactHistory {
public:
    using Unit = uint32_t;
    static constexpr uint32_t kCapacity = 64;

    // Null when the holder or its array cannot be allocated.
    static ImpactHistory* create(Hw::cHeap* heap);
    ~ImpactHistory();
    ImpactHistory(const ImpactHistory&) = delete;
    ImpactHistory& operator=(const ImpactHistory&) = delete;

    bool contains(Unit id) const;
    // Inserts at the front; the oldest entry goes first when full.
    void add(Unit id);
    uint32_t getCount() const { return units_ ? units_->size() : 0; }
    Unit getAt(uint32_t i) const { return i < getCount() ? (*units_)[i] : 0; }

private:
    ImpactHistory() = default;
    lib::AllocatedArray<Unit>* units_ = nullptr;
};

// The entities whose phantoms overlap a body, at most 16, in order of
// arrival. Allocated on "HAVOK".
class OverlapEntityList {
public:
    static constexpr uint32_t kCapacity = 16;

    // Null when "HAVOK" cannot give one.
    static OverlapEntityList* create();

    // Both are ignored while frozen; add ignores an entity already held and
    // one past the 16th.
    void add(Entity* entity);
    void remove(Entity* entity);
    // Null at or past the count and for a stale handle.
    Entity* getEntityAt(uint32_t index) const;
    uint32_t getCount() const { return handles_.size(); }
    void clear() { handles_.clear(); }
    void freeze() { frozen_ = 1; }
    void unfreeze() { frozen_ = 0; }
    bool isFrozen() const { return frozen_ != 0; }

private:
    lib::StaticArray<uint32_t, kCapacity> handles_;
    uint32_t frozen_ = 0;
};

// A body's collision listener, owned by its record (field 17): it hands
// every confirmed contact point of the body to the program's contact
// handler (`onRigidBodyContact`).
class RigidBodyCollisionListener : public phys::BodyContactListener {
public:
    // Registers with the body and stores itself in field 17.
    explicit RigidBodyCollisionListener(phys::RigidBody* body);
    ~RigidBodyCollisionListener() override = default;
    // Unregisters the listener from its body.
    virtual void detach(phys::WorldObject& body);
    void contactPointConfirmed(const phys::ContactEvent& event) override;
};

namespace UserData {

// Both release an object's record when the kit deletes the object.
class EntityUserDataListener : public phys::WorldObjectListener {
public:
    void objectRemoved(phys::WorldObject& object) override { (void)object; }
    void objectDeleted(phys::WorldObject& object) override;
};
class PhantomUserDataListener : public phys::WorldObjectListener {
public:
    void objectRemoved(phys::WorldObject& object) override { (void)object; }
    void objectDeleted(phys::WorldObject& object) override;
};

// Creates both program-wide instances (false on failure); records can be
// attached only while they exist.
bool createListeners();
void destroyListeners();
EntityUserDataListener* getEntityListener();
PhantomUserDataListener* getPhantomListener();

}  // namespace UserData

// The exported attributes of one body of a collision data resource.
class PhysicsAttributeGroup {
public:
    virtual ~PhysicsAttributeGroup() = default;
    // False when the body has no int attribute of that name.
    virtual bool getInt(const char* name, int32_t* value) const = 0;
};

// Finds a body's attribute group in a data resource by the body's name
// (compared without regard to case); null when the resource, the body or
// its attributes are missing. The physics data manager provides it.
class PhysicsAttributeSource {
public:
    virtual ~PhysicsAttributeSource() = default;
    virtual const PhysicsAttributeGroup* findBodyAttributes(uintptr_t resourceId, const char* bodyName) const = 0;
};

namespace RigidBodyUtil {

// The record of an object; null for a null object or one without record.
RigidBodyUserData* getUserData(const phys::WorldObject* object);

// Creates an object's record on "HAVOKUD" and registers the user-data
// listener of its kind; 1 on success (also when it has one), else 0.
uint32_t attachUserData(phys::WorldObject* object);
// Frees the record and everything it owns; the listeners call it.
void releaseUserData(phys::WorldObject* object);

void setOwnerBehavior(phys::WorldObject* object, const Entity* owner);
Entity* getOwnerEntity(const phys::WorldObject* object);
Behavior* getOwnerBehavior(const phys::WorldObject* object);

// Field 10 ("FlagValue"); 0 without object or record.
uint32_t getFlagValue(const phys::WorldObject* object);
void getFlagValue(const phys::WorldObject* object, uint32_t& value);
uint32_t getFlagValueUnlocked(const phys::WorldObject* object);
void getFlagValueUnlocked(const phys::WorldObject* object, uint32_t& value);
bool hasFlagValue(const phys::WorldObject* object, uint32_t bits);
bool hasFlagValueUnlocked(const phys::WorldObject* object, uint32_t bits);
void setFlagValue(phys::WorldObject* object, uint32_t value);
void setFlagValueUnlocked(phys::WorldObject* object, uint32_t value);
void changeFlagValue(phys::WorldObject* object, uint32_t bits, bool on);

// Field 2 ("VersusFilter"), read without the lock.
uint32_t getVersusFilter(const phys::WorldObject* object);

// The source of the bodies' exported attributes (null: none).
void setAttributeSource(const PhysicsAttributeSource* source);
// Copies "MainAttrValue", "FlagValue", "VersusFilter" and "EmMovePass" of
// the body's exported attributes into its record.
void readAttributes(phys::WorldObject* body, uintptr_t resourceId);

// The collision layer a "FlagValue" asks for; -1 when it asks for none.
int32_t layerFromFlagValue(uint32_t flagValue);

}  // namespace RigidBodyUtil
