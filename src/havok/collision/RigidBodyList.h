#pragma once
// The loose rigid bodies one game object owns, each connected to a part of
// the owner's model. The list gives all its bodies one system group (drawn
// at the first connection, given back at `clear`), applies body operations
// to all of them at once, and copies transforms between the bodies and the
// model parts. Bodies are made and released through the rigid-body
// manager; the list owns its entries, not the bodies.
//
// Operations that touch bodies hold the global lock for their whole walk
// unless marked [U].
#include <cstdint>

#include "havok/collision/RigidBody.h"
#include "platform/physics/PhysicsKit.h"
#include "system/container/Array.h"
#include "system/math/Types.h"

class cModelBase;
class cParts;
class Entity;

class RigidBodyList {
public:
    static constexpr uint32_t kCapacity = 256;

    struct ConnectMap {
        phys::RigidBody* body = nullptr;
        uint32_t ownerKey = 0;        // the object id the group is drawn for
        int32_t partIndex = -1;       // -1: the owner object itself
        int32_t connectedPartIndex = -1;
        uint32_t word4 = 0;
        uint32_t word5 = 0;
    };
    // The caller's five words of a connection.
    struct ConnectWords {
        uint32_t ownerKey = 0;
        int32_t partIndex = -1;
        int32_t connectedPartIndex = -1;
        uint32_t word4 = 0;
        uint32_t word5 = 0;
    };

    RigidBodyList() = default;
    ~RigidBodyList();
    RigidBodyList(const RigidBodyList&) = delete;
    RigidBodyList& operator=(const RigidBodyList&) = delete;

    // Gives the body the list's group (drawn on first use) and appends it.
    // False (and a log line) when the list is full: the body then stays the
    // manager's alone.
    bool connect(phys::RigidBody* body, const ConnectWords& words);
    // Connects a clone of the body (without the original's user data).
    bool connectClone(const phys::RigidBody* body, const ConnectWords& words);
    uint32_t getCount() const { return bodies_.size(); }                             // [U]
    phys::RigidBody* getBodyAt(uint32_t k) const;                                    // [U] null past the end
    const ConnectMap* getEntryAt(uint32_t k) const;                                  // [U]
    lib::StaticArray<ConnectMap, kCapacity>& getInherited() { return inherited_; }   // [U]
    int32_t getInheritedPartIndex(uint32_t k) const;                                 // [U] -1 past the end
    void setExtraPartNumber(int32_t number) { extraPartNumber_ = number; }           // [U]
    void setExtraPart(bool on, const Hw::cMatrix& offset);                           // [U]
    const uint32_t* getSystemGroup() const { return systemGroup_; }                 // [U]

    // [U] Releases every body through the manager, empties the entries and
    // gives the group back (inherited entries stay).
    void clear();
    // Keep: every body out of its world but kept (addToWorld brings them
    // back); otherwise every body released and the entries emptied.
    void releaseAll(bool keep);
    void addToWorld(phys::World* world);
    void activateAll();
    void setDynamicAll();
    void setFixedAll();
    void setKeyframedAll();
    // The same, and field 12 records the motion type.
    void setDynamicAllRecorded();
    void setFixedAllRecorded();
    void setCollisionEnableAll(bool on);
    bool isCollisionEnabledAny() const;
    void setLayerAll(uint32_t layer);
    void setSystemGroupAll(uint32_t group);
    void addUserFlagsAll(uint32_t bits);
    void removeUserFlagsAll(uint32_t bits);
    void addUserDataFlagsAll(uint32_t bits);
    void removeUserDataFlagsAll(uint32_t bits);
    uint32_t getUserDataFlagsAny() const;
    void addVersusFilterAll(uint32_t bits);
    void setVersusFilterFieldAll(uint32_t value);
    void setUserDataFieldAll(uint32_t k, uint32_t value);
    void setUserDataFieldFloatAll(uint32_t k, float value);
    void setUserDataFloatAll(float value);
    void setMaxLinearVelocityAll(float velocity);
    void setMaxAngularVelocityAll(float velocity);
    void setGravityFactorAll(float factor);
    void setMassAll(float mass);
    float getTotalMass() const;
    // Each body's world centre of mass written in turn: the output ends as
    // the last body's (untouched for an empty list).
    void getCenterOfMass(Hw::cVec4* out) const;
    void applyLinearImpulseAll(const Hw::cVec3& impulse);
    void applyAngularImpulseAll(const Hw::cVec3& impulse);
    void applyPointImpulseAll(const Hw::cVec3& impulse, const Hw::cVec3& point);

    // Physics moves the model: each connected part (flag 4 set) gets the
    // owner's scale times the body's transform; the extra part, when on,
    // the extra offset times that.
    void applyTransformToObject(cModelBase& owner);
    // The model moves physics: each body takes its part's matrix without
    // scale (flag 4 cleared; the body is not woken).
    void applyTransformFromObject(cModelBase& owner);

    // Merges the list's bodies into one convex body named "debris" (the
    // support hull of their vertices; all vertices while game flag A26 is
    // set) with the summed mass, owned by `entity`, not in the world yet.
    // The old bodies are queued for removal, the entries copied into the
    // inherited ones, the reference matrix and the part centroid set. False,
    // with the list unchanged, when it has no first body, an entry's part
    // does not resolve, "HAVOK" has 768 KiB free or less, or the hull or the
    // body cannot be made. Holds the global lock, then the manager's.
    bool createDebris(cModelBase& owner, const Entity* entity);
    // [U] Gives the first body a new hull of the entries' shapes (as
    // `createDebris` builds it); its mass and settings stay.
    bool rebuildDebrisShape(cModelBase& owner);
    bool isDebrisBuilt() const { return extraPartFlag_ != 0; }                       // [U]
    const Hw::cMatrix& getReferenceMatrix() const { return extraOffset_; }           // [U]
    const Hw::cVec4& getPartCentroid() const { return partCentroid_; }               // [U]
    // [U] The part an entry drives: the owner for -1, else its part record;
    // null for an index outside the records.
    static cParts* partAt(cModelBase& owner, int32_t index);

private:
    // The debris hull of the entries' shapes in the first part's frame, and
    // the staged reference matrix; `mass` (may be null) sums the masses.
    phys::Shape* buildDebrisHull(cModelBase& owner, float* mass, Hw::cMatrix* reference) const;
    template <class Fn>
    void forEach(Fn fn) const;
    void setMotionAll(phys::MotionType type, uint32_t record);

    uint32_t* systemGroup_ = nullptr;
    lib::StaticArray<ConnectMap, kCapacity> bodies_;
    lib::StaticArray<ConnectMap, kCapacity> inherited_;
    int32_t extraPartNumber_ = -1;
    uint32_t extraPartFlag_ = 0;
    Hw::cMatrix extraOffset_{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    Hw::cVec4 partCentroid_{{0.0f, 0.0f, 0.0f}, 0.0f};
};
