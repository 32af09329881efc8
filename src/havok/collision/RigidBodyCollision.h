#pragma once
// The rigid bodies of one actor's collision data, held as the actor's own
// clone of the physics system that the physics data manager loaded.
// `RigidBodyCollection` is the interface: queries that find bodies and the
// operations that change one kit property or one user-data field of a
// selection of the bodies, in three forms:
//  - all: every body;
//  - ByName (value, text, firstOnly): bodies whose name contains the text
//    (a null text selects nothing);
//  - ByPart (value, part, firstOnly): bodies whose part index (the "._xxx"
//    suffix of the name) matches in its low 16 bits.
// firstOnly non-zero stops after the first selected body. Every walk runs
// in body order, skips null entries, holds the global lock for the walk and
// does nothing (returning false, 0, 0.0 or a null body) on a collection
// that is not valid. `RigidBodyCollision` is the concrete class of one
// model's collection.
//
// Velocity setters skip zero vectors (a zero velocity changes nothing; use
// `stopMotion` or `setVelocities` to stop bodies).
#include <cstdint>
#include <vector>

#include "havok/collision/HkPhysicsSystemContainer.h"
#include "havok/collision/RigidBody.h"
#include "havok/world/ClassRecords.h"
#include "platform/physics/PhysicsKit.h"
#include "system/math/Types.h"

class Entity;
class cObj;
class cParts;
struct RigidBodyUserData;
namespace Hw {
class cFilePackage;
}
class HkResource;
class HkPhysicsData;

class RigidBodyCollection {
public:
    RigidBodyCollection() = default;
    RigidBodyCollection(const RigidBodyCollection&) = delete;
    RigidBodyCollection& operator=(const RigidBodyCollection&) = delete;

    virtual const HkClass::Record* classId() const { return &HkClass::RigidBodyCollection; }
    // Gives back the system group a detached part took.
    virtual ~RigidBodyCollection();
    // Physics data set and a system held.
    virtual bool isValid() const = 0;
    virtual int32_t getBodyCount() const = 0;
    // First body whose name contains the text; null body for a null text.
    virtual RigidBody findBody(const char* text) const = 0;
    // Null body for an index outside 0 .. count - 1.
    virtual RigidBody getBodyAt(int32_t index) const = 0;
    // The resource id is the address of the collision file's data, as the
    // physics data manager holds it: the first physics system of its data
    // cloned into this collection (a system held before is taken out of its
    // world and released). False when the manager has no such resource or
    // it holds no system.
    virtual bool load(uintptr_t resourceId);
    virtual phys::PhysicsSystem* getPhysicsSystem() const { return container_.getSystem(); }
    virtual int32_t getPartsIndexOf(const phys::RigidBody* body) const;
    // 4095 for a null body.
    virtual int32_t getPartsIndex(const RigidBody& body) const;
    virtual RigidBody findBodyByPart(int32_t part) const;
    // The empty text and a null text find nothing.
    virtual RigidBody findBodyByName(const char* text) const;
    // First body whose name does not contain the text (an unnamed body
    // qualifies); null body for a null text.
    virtual RigidBody findBodyWithoutName(const char* text) const;
    virtual RigidBody findBodyByNameHash(uint32_t hash) const;
    virtual int16_t indexOf(const RigidBody& body) const;

    virtual void setLinearVelocity(const Hw::cVec3& velocity);
    virtual void setLinearVelocityByName(const Hw::cVec3& velocity, const char* text, int32_t firstOnly);
    virtual void setLinearVelocityByPart(const Hw::cVec3& velocity, int32_t part, int32_t firstOnly);
    virtual void scaleLinearVelocity(float factor);
    virtual void scaleLinearVelocityByName(float factor, const char* text, int32_t firstOnly);
    virtual void scaleLinearVelocityByPart(float factor, int32_t part, int32_t firstOnly);
    // velocity := velocity x factor + vector.
    virtual void scaleAddLinearVelocity(float factor, const Hw::cVec3& vector);
    virtual void setMaxLinearVelocity(float velocity);
    virtual void setMaxLinearVelocityByName(float velocity, const char* text, int32_t firstOnly);
    virtual void setMaxLinearVelocityByPart(float velocity, int32_t part, int32_t firstOnly);
    virtual void setAngularVelocity(const Hw::cVec3& velocity);
    virtual void setAngularVelocityByName(const Hw::cVec3& velocity, const char* text, int32_t firstOnly);
    virtual void setAngularVelocityByPart(const Hw::cVec3& velocity, int32_t part, int32_t firstOnly);
    virtual void scaleAngularVelocity(float factor);
    virtual void scaleAngularVelocityByName(float factor, const char* text, int32_t firstOnly);
    virtual void scaleAngularVelocityByPart(float factor, int32_t part, int32_t firstOnly);
    virtual void setMaxAngularVelocity(float velocity);
    virtual void setMaxAngularVelocityByName(float velocity, const char* text, int32_t firstOnly);
    virtual void setMaxAngularVelocityByPart(float velocity, int32_t part, int32_t firstOnly);
    // Every body that is not FIXED: both velocities 0.
    virtual void stopMotion();
    // Bodies that are not FIXED; zero vectors are set too.
    virtual void setVelocities(const Hw::cVec3& linear, const Hw::cVec3& angular);
    virtual void setVelocitiesByName(const Hw::cVec3& linear, const Hw::cVec3& angular, const char* text,
                                     int32_t firstOnly);
    virtual void setVelocitiesByPart(const Hw::cVec3& linear, const Hw::cVec3& angular, int32_t part,
                                     int32_t firstOnly);
    virtual void setMaxVelocities(float linear, float angular);
    virtual void setMaxVelocitiesByName(float linear, float angular, const char* text, int32_t firstOnly);
    virtual void setMaxVelocitiesByPart(float linear, float angular, int32_t part, int32_t firstOnly);
    virtual void setLinearDamping(float damping);
    virtual void setLinearDampingByName(float damping, const char* text, int32_t firstOnly);
    virtual void setLinearDampingByPart(float damping, int32_t part, int32_t firstOnly);
    virtual void setAngularDamping(float damping);
    virtual void setAngularDampingByName(float damping, const char* text, int32_t firstOnly);
    virtual void setAngularDampingByPart(float damping, int32_t part, int32_t firstOnly);
    virtual void setGravityFactor(float factor);
    virtual void setGravityFactorByName(float factor, const char* text, int32_t firstOnly);
    virtual void setGravityFactorByPart(float factor, int32_t part, int32_t firstOnly);
    // `applyPointImpulse` while the world's step time is not 0.
    virtual void applyPointImpulseIfStepping(const Hw::cVec3& impulse, const Hw::cVec3& point, int32_t byMass);
    // Every body that is not KEYFRAMED: the impulse (times the body's mass
    // with byMass) at the world point; a zero impulse skips the body.
    virtual void applyPointImpulse(const Hw::cVec3& impulse, const Hw::cVec3& point, int32_t byMass);
    // Bodies in a world: on wakes them, off asks them to sleep.
    virtual void setActive(int32_t on);
    // Bodies neither FIXED nor KEYFRAMED: the mass, field 35 and the
    // inertia for it (the lock taken per body).
    virtual void setMass(float mass);
    // The mean mass of the bodies (0.0 when not valid or without bodies).
    virtual float getMass() const;
    // On restores the layer of field 13; off moves bodies below layer 31 to
    // 31. The counted forms return the number of selected bodies.
    virtual void setCollisionEnabled(int32_t on);
    // With digitAfter a body matches only when a digit follows the text.
    virtual int32_t setCollisionEnabledByName(int32_t on, const char* text, int32_t firstOnly, int32_t digitAfter);
    virtual int32_t setCollisionEnabledByPart(int32_t on, int32_t part, int32_t firstOnly);
    // False, flag 0, when no body matches; else the first body's state
    // (firstOnly) or the AND of all.
    virtual bool isCollisionEnabledByName(const char* text, int32_t* flag, int32_t firstOnly) const;
    // True with a body; flag 1 when any body has collision.
    virtual bool isCollisionEnabled(int32_t* flag) const;
    // AND of the matching bodies' active state (first only); true when none
    // matches.
    virtual bool isActiveByName(const char* text, int32_t firstOnly) const;
    virtual bool isActive() const;
    virtual void setDeactivationEnabled(int32_t on);
    virtual void setCollisionFilterInfo(uint32_t info);
    virtual void setCollisionFilterInfoByName(uint32_t info, const char* text, int32_t firstOnly);
    virtual void setCollisionFilterInfoByPart(uint32_t info, int32_t part, int32_t firstOnly);
    virtual void setCollisionLayer(uint32_t layer);
    virtual void setCollisionLayerByName(uint32_t layer, const char* text, int32_t firstOnly);
    virtual void setCollisionLayerByPart(uint32_t layer, int32_t part, int32_t firstOnly);
    virtual void setSystemGroup(uint32_t group);
    virtual void setSystemGroupByName(uint32_t group, const char* text, int32_t firstOnly);
    virtual void setSystemGroupByPart(uint32_t group, int32_t part, int32_t firstOnly);
    virtual uint32_t getSystemGroup() const = 0;
    virtual void setUserDataField15(uint32_t value);
    // all: every body FIXED (true without bodies); otherwise some body.
    virtual bool isFixed(int32_t all) const;

    // ------------------------------------------------ user-data fields --
    void setFlagValueBits(uint32_t bits, int32_t on);  // field 10, no update
    void setFlagValueBitsByName(const char* text, uint32_t bits, int32_t on);
    void setFlagsAll(uint32_t bits);  // field 10 |= bits, update
    void setFlagsByName(const char* text, uint32_t bits);
    void clearFlags(uint32_t bits);
    void clearFlagsByName(const char* text, uint32_t bits);
    void addUserDataFlags(uint32_t bits);  // field 0, update
    void clearUserDataFlags(uint32_t bits);
    void setUserDataFlags(uint32_t value);
    void addAttributeBits(uint32_t bits);  // field 1, update
    void clearAttributeBits(uint32_t bits);
    void setAttributeBits(uint32_t value);
    void addVersusFilter(uint32_t bits);  // field 2, update
    void clearVersusFilter(uint32_t bits);
    void setVersusFilter(uint32_t value);
    void setUserDataField3(uint32_t value);  // field 3, update
    void clearUserDataField3(uint32_t bits);
    // OR of the field over all bodies.
    uint32_t getUserDataFlags() const;
    uint32_t getAttributeBits() const;
    uint32_t getVersusFilter() const;
    uint32_t getUserDataField3() const;
    // Every body's field shares a bit with the mask (true without bodies).
    bool hasUserDataFlags(uint32_t mask) const;
    bool hasAttributeBits(uint32_t mask) const;
    bool hasVersusFilter(uint32_t mask) const;
    bool hasUserDataField3(uint32_t mask) const;
    void setUserDataFloat(float value);  // field 31
    void setUserDataFloatByPart(int32_t part, float value);

    // ---------------------------------------------------- overlap lists --
    void createOverlapLists();
    void destroyOverlapLists();
    void clearOverlapLists();
    void freezeOverlapLists();
    void unfreezeOverlapLists();
    // 0 / null for a body index outside the bodies or a body without list.
    int32_t getOverlapCount(int32_t bodyIndex) const;
    Entity* getOverlapEntity(int32_t bodyIndex, int32_t entryIndex) const;

    // ------------------------------------------------------- whole system --
    bool isEmpty() const;      // no body; false without a system
    bool isNoneFixed() const;  // no body FIXED; false without a system
    bool isAllFixed() const;   // every body FIXED; false without a system
    // The binding of a one-body collection: 1 without a system or without
    // bodies, 0 for two or more; one body: -1 for part 4095, 1 for -1, else 0.
    int32_t getSingleBodyBinding() const;
    // The system into the game's physics world.
    void addToWorld();
    // Out of the world at once; keepReferences adds one reference to the
    // system and each body first.
    void removeFromWorldNow(int32_t keepReferences);
    // Hands the system to the removal queue in an `HkRemovePhysicsSystem`
    // job and empties the collection at once (it may be loaded again).
    void removeFromWorld();
    // Every constraint of the system marks the model part of its first
    // body with 0x100; those whose first body is the given one leave their
    // world.
    void removeConstraintsOf(phys::RigidBody* body);

    // ------------------------------------------ forms other callers ask for --
    // Bodies whose name contains the text (equals it with `exact`) join
    // (on) or leave (off) the game's physics world; the number selected.
    int32_t setBodiesInWorldByName(int32_t on, const char* text, int32_t firstOnly, int32_t exact);
    // The collision switch of `setCollisionEnabled` for the bodies whose
    // name contains (equals) the text; the number selected.
    int32_t setBodiesEnabledByName(int32_t on, const char* text, int32_t unused, int32_t exact);
    // Every body's restitution (the material factor bodies report).
    void setMaterialFactorAll(float factor);
    // The body list of a number: collections keep none, so null.
    void* getBodyList(int32_t listNumber) const;
    // The owner's object id; 0 without owner.
    uint32_t getGroupWord() const;

    // ---------------------------------------------------------- motion modes --
    // Mode 0 DYNAMIC (the body's part becomes physics-driven, flag 0x4), 1
    // KEYFRAMED and 2 BOX_INERTIA (the part goes back to animation), any
    // other FIXED (flags unchanged). The body's part is the owner's part of
    // its field 14 (-1 the owner object, 4095 none). No lock of its own.
    void setBodyMotionMode(int32_t mode, phys::RigidBody* body) const;
    void setMotionMode(int32_t mode);
    void setDynamic() { setMotionMode(0); }
    void setKeyframed() { setMotionMode(1); }
    void setBoxInertia() { setMotionMode(2); }
    void setFixed() { setMotionMode(3); }
    void setMotionModeByPart(int32_t mode, int32_t part, int32_t firstOnly);
    void setMotionModeByName(int32_t mode, const char* text, int32_t firstOnly);
    void setDynamicByPart(int32_t part, int32_t firstOnly) { setMotionModeByPart(0, part, firstOnly); }
    void setKeyframedByPart(int32_t part, int32_t firstOnly) { setMotionModeByPart(1, part, firstOnly); }
    void setFixedByPart(int32_t part, int32_t firstOnly) { setMotionModeByPart(3, part, firstOnly); }
    void setDynamicByName(const char* text, int32_t firstOnly) { setMotionModeByName(0, text, firstOnly); }
    void setKeyframedByName(const char* text, int32_t firstOnly) { setMotionModeByName(1, text, firstOnly); }
    void setFixedByName(const char* text, int32_t firstOnly) { setMotionModeByName(3, text, firstOnly); }
    // One body under the global lock; the FIXED form changes no flag.
    void setBodyDynamic(phys::RigidBody* body);
    void setBodyKeyframed(phys::RigidBody* body);
    void setBodyBoxInertia(phys::RigidBody* body);
    void setBodyFixed(phys::RigidBody* body);
    // Every body changes type and records it in field 12; part flags stay.
    void setAllDynamic();
    void setAllFixed();
    // KEYFRAMED; with limits also damping 1.0 / 1.0 and maximum velocities
    // 200 / 160.
    void setKeyframedWithParams(int32_t withLimits);
    // Every body back to the type recorded in its field 12.
    void restoreMotionTypes();
    // Frees a part (and the parts hanging below it, at most 50) from the
    // constraint tree: its constraints leave the world, the parts get flag
    // 0x100, their first bodies become DYNAMIC (unless recorded FIXED) with
    // damping 0.5 / 0.4, the given limits and layer 11 of the owner's group;
    // the part's own body takes the impulse (null: none).
    void detachPart(int32_t part, const Hw::cVec3* impulse, float maxLinearVelocity, float maxAngularVelocity);
    static constexpr uint32_t kMaxDetachedParts = 50;

    // ------------------------------------------ bodies and model parts --
    // `owner` is the owner object; its part n is the part of a body's field
    // 14 (-1 the object itself, 4095 none). Missing parts are skipped.
    // Every body (woken when asleep) takes its part's transform.
    void applyTransformFromObject(cObj* owner);
    // Every body is woken; only those whose name contains the text move.
    void applyTransformFromObjectByName(cObj* owner, const char* text);
    // The bodies of the system (woken when asked), added to the game's
    // world when in none, take their parts' transforms.
    void setAllTransformFromObject(cObj* owner, int32_t activate, phys::PhysicsSystem* system);
    void setAllTransformFromObject(cObj* owner, int32_t activate);
    // Every body (woken when asked) writes its transform into its part.
    void setAllTransformToObject(cObj* owner, int32_t activate);
    // DYNAMIC bodies write their parts; the others take them.
    void setAllTransform(cObj* owner);
    // By the binding kind: 0 `mappingHk2Parts`; 1 the first body writes
    // its part (no lock); -1 nothing.
    void applyHk2PartsMapping(cObj* owner);
    // The same skipping bodies whose name contains the text.
    void applyHk2PartsMappingExcept(cObj* owner, const char* text);
    // Bodies with field-0 bit 0 take their part's transform; the others
    // write theirs into it (the object scaled by its scale).
    void mappingHk2Parts(cObj* owner);
    void mappingHk2PartsExcept(cObj* owner, const char* text);
    void mappingHk2PartsNullOnly(cObj* owner);
    // A velocity to set on a body, gathered before they are all set.
    struct VelocityEntry {
        Hw::cVec3 velocity;
        phys::RigidBody* body;
    };
    using VelocityList = std::vector<VelocityEntry>;
    // Keyframed bodies get the velocities that bring them onto their parts
    // in one step of the global rate / 60; other bodies write their parts.
    // Velocities are set together under the lock, each only when it
    // differs from the current one by more than 0.001.
    void followObjectParts(cObj* owner);
    // target: the owner object or one of its parts (may be null).
    static void followTarget(phys::RigidBody* body, cObj* owner, cParts* target, float dt, VelocityList* linear,
                             VelocityList* angular);
    // The hard-keyframe velocities onto (p, q) with inverse step k; without
    // lists they are set at once.
    static void keyframeVelocities(const phys::Vec3& p, const phys::Quat& q, float k, phys::RigidBody* body,
                                   VelocityList* linear, VelocityList* angular);
    // The record of body `index` and its transform as a matrix; null (the
    // matrix untouched) for a body outside the collection or one without
    // record.
    RigidBodyUserData* getBodyRecord(int32_t index, Hw::cMatrix* transform = nullptr) const;

    // How set-up bound the bodies: 0 model parts, 1 object root, -1 unmapped.
    int32_t getBindingKind() const { return bindingKind_; }
    // The owner's part of a body's part number: -1 the owner object, 4095
    // and missing parts null (null owner: null).
    static cParts* partOfOwner(cObj* owner, int32_t part);

    const HkPhysicsSystemContainer& getContainer() const { return container_; }
    const HkResource* getRoot() const { return root_; }
    const HkPhysicsData* getPhysicsData() const { return physicsData_; }

protected:
    // A body selection; a null text selects nothing.
    struct Selection {
        enum Kind { kAll, kName, kPart } kind = kAll;
        const char* text = nullptr;
        int32_t part = 0;
        bool firstOnly = false;
        bool digitAfter = false;
        bool exact = false;
        bool matches(const phys::RigidBody* body) const;
    };
    static Selection all() { return {}; }
    static Selection byName(const char* text, int32_t firstOnly, bool digitAfter = false)
    {
        return {Selection::kName, text, 0, firstOnly != 0, digitAfter};
    }
    static Selection byPart(int32_t part, int32_t firstOnly) { return {Selection::kPart, nullptr, part, firstOnly != 0, false}; }
    // Calls fn on every selected body under the global lock; the number of
    // bodies selected.
    template <class Fn>
    int32_t walk(const Selection& selection, Fn fn) const;
    // The owner's model part of a body's field 14 (-1: the owner object);
    // null without owner or part.
    virtual cObj* getOwnerObj() const { return nullptr; }

    template <class Fn>
    void eachBodyUnlocked(Fn fn) const;

    HkPhysicsSystemContainer container_;
    int32_t bindingKind_ = 0;
    uint32_t* detachedGroup_ = nullptr;
    const HkResource* root_ = nullptr;
    const HkPhysicsData* physicsData_ = nullptr;
};

class RigidBodyCollision : public RigidBodyCollection {
public:
    RigidBodyCollision() = default;
    // Hands the system to the removal queue.
    ~RigidBodyCollision() override;

    const HkClass::Record* classId() const override { return &HkClass::RigidBodyCollision; }
    bool isValid() const override { return physicsData_ && container_.hasSystem(); }
    int32_t getBodyCount() const override;
    RigidBody findBody(const char* text) const override;
    RigidBody getBodyAt(int32_t index) const override;
    // The base load, then the bodies' user-data words cleared
    // (`HkPhysicsSystemContainer::importBodyProperties`).
    bool load(uintptr_t resourceId) override;
    phys::PhysicsSystem* getPhysicsSystem() const override { return container_.getSystem(); }
    // The summed mass of the bodies (FIXED and KEYFRAMED ones count 0.0),
    // read without the lock.
    float getMass() const override;
    // The owner's collision system group; 0 without owner.
    uint32_t getSystemGroup() const override;
    RigidBody getBodyAtChecked(int32_t index) const { return getBodyAt(index); }

    // Builds the bodies of collision data for an owner (null allowed):
    // loads the data (registered with the data manager), gives every body
    // its record, listener, owner, layer and group, scales its shape to the
    // owner, places it at its model part (or the object) and adds the
    // system to the game's world. False for size 0 or a failed load.
    bool setup(Entity* owner, const void* data, uint32_t size);
    // `setup` with the first file of that name in the package.
    bool setupFromPackage(Entity* owner, const Hw::cFilePackage& package, const char* name);
    // -1 for part 4095, 1 for -1, 0 for a model part.
    int32_t classifyBinding(const phys::RigidBody* body) const;
    // The layer rule of a new body, then filter info (layer & 31) | group << 16.
    static void assignCollisionFilter(phys::RigidBody* body, uint32_t flagValue, uint32_t group);
    void setOwner(cObj* owner) { owner_ = owner; }
    cObj* getOwner() const { return owner_; }

protected:
    cObj* getOwnerObj() const override { return owner_; }
    // The steps both bindings share; the group the body got.
    uint32_t bindCommon(phys::RigidBody* body, uintptr_t resourceId);
    void bindBodyToPart(phys::RigidBody* body, uintptr_t resourceId);
    void bindBodyToRoot(phys::RigidBody* body, uintptr_t resourceId);

    Entity* ownerEntity_ = nullptr;
    cObj* owner_ = nullptr;
};
