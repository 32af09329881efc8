#pragma once
// The holder of one kit physics system (bodies, phantoms and constraints
// exported together) and of the world it was added to. Rigid-body
// collections keep one: they put the clone of a loaded system into it, add
// it to the game's world, take it out and clear it. The container takes no
// kit reference on the system: its owner keeps the system alive.
//
// The add and remove operations make kit world calls without a lock of
// their own: callers hold the global lock.
#include <cstdint>

#include "platform/physics/PhysicsKit.h"

class HkPhysicsSystemContainer {
public:
    HkPhysicsSystemContainer() = default;
    explicit HkPhysicsSystemContainer(phys::PhysicsSystem* system) : system_(system) {}
    // Takes a system that is still in a world out of it; the system itself
    // is not released.
    virtual ~HkPhysicsSystemContainer();
    HkPhysicsSystemContainer(const HkPhysicsSystemContainer&) = delete;
    HkPhysicsSystemContainer& operator=(const HkPhysicsSystemContainer&) = delete;

    // False, nothing changed, when the world or the held system is null.
    bool addToWorld(phys::World* world);
    // False when either is null; otherwise stores both and adds.
    bool addSystemToWorld(phys::World* world, phys::PhysicsSystem* system);
    // With both set: the system leaves the world, which is forgotten.
    void removeFromWorld();
    // A held system in a world leaves it first; then the given one (null
    // allowed) is held.
    void setSystem(phys::PhysicsSystem* system);
    bool hasSystem() const { return system_ != nullptr; }
    // Forgets both pointers without a kit call.
    void clear()
    {
        world_ = nullptr;
        system_ = nullptr;
    }
    // A new container (the caller deletes it) holding a clone of the
    // system, in no world: new bodies, phantoms and constraints that share
    // the shapes. Empty when no system is held or the clone fails. The
    // holder of the returned container owns the clone's reference.
    HkPhysicsSystemContainer* clone() const;
    // One kit reference more on the system and on each of its bodies.
    void addReferences();
    // Under the global lock, every body: friction and restitution, linear
    // and angular damping and the gravity factor (the last three in the
    // kit's 16-bit form).
    void setBodyMaterials(float friction, float restitution, float linearDamping, float angularDamping,
                          float gravityFactor);
    static void setBodyMaterialsOf(phys::PhysicsSystem* system, float friction, float restitution,
                                   float linearDamping, float angularDamping, float gravityFactor);
    // Every body's user-data word := 0, so that it is without record until
    // it gets its own; then `applyBodyProperties` (which writes nothing, no
    // body having a record yet).
    void importBodyProperties();
    static void importBodyPropertiesOf(phys::PhysicsSystem* system);
    // For every body that has a record: the low 32 bits of each property
    // 0x2001 + k are written into field k (under the global lock). Set-up
    // runs it once it has attached the records.
    void applyBodyProperties();
    // The same for one body (nothing without its record).
    static void applyBodyPropertiesOf(phys::RigidBody* body);

    phys::World* getWorld() const { return world_; }
    phys::PhysicsSystem* getSystem() const { return system_; }

private:
    phys::World* world_ = nullptr;
    phys::PhysicsSystem* system_ = nullptr;
};

// The physics data manager's start-up step that silences kit messages. The
// kit over Bullet prints none of them, so it does nothing.
void disableKitMessages();
