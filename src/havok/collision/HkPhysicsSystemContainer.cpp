#include "havok/collision/HkPhysicsSystemContainer.h"

#include <new>

#include "havok/PhysicsLock.h"
#include "havok/collision/CollisionFormat.h"
#include "havok/collision/RigidBodyUserData.h"

HkPhysicsSystemContainer::~HkPhysicsSystemContainer() { removeFromWorld(); }

bool HkPhysicsSystemContainer::addToWorld(phys::World* world)
{
    if (!world || !system_) return false;
    world_ = world;
    world->addPhysicsSystem(system_);
    return true;
}

bool HkPhysicsSystemContainer::addSystemToWorld(phys::World* world, phys::PhysicsSystem* system)
{
    if (!world || !system) return false;
    system_ = system;
    return addToWorld(world);
}

void HkPhysicsSystemContainer::removeFromWorld()
{
    if (!world_ || !system_) return;
    world_->removePhysicsSystem(system_);
    world_ = nullptr;
}

void HkPhysicsSystemContainer::setSystem(phys::PhysicsSystem* system)
{
    removeFromWorld();
    system_ = system;
}

HkPhysicsSystemContainer* HkPhysicsSystemContainer::clone() const
{
    auto* copy = new (std::nothrow) HkPhysicsSystemContainer;
    if (copy && system_) copy->system_ = system_->clone();
    return copy;
}

void HkPhysicsSystemContainer::addReferences()
{
    if (!system_) return;
    system_->addReference();
    for (phys::RigidBody* body : system_->getRigidBodies()) body->addReference();
}

void HkPhysicsSystemContainer::setBodyMaterials(float friction, float restitution, float linearDamping,
                                                float angularDamping, float gravityFactor)
{
    if (!system_) return;
    GlobalLockScope lock;
    for (phys::RigidBody* body : system_->getRigidBodies()) {
        body->setFriction(friction);
        body->setRestitution(restitution);
        body->setLinearDamping(linearDamping);
        body->setAngularDamping(angularDamping);
        body->setGravityFactor(gravityFactor);
    }
}

void HkPhysicsSystemContainer::setBodyMaterialsOf(phys::PhysicsSystem* system, float friction, float restitution,
                                                  float linearDamping, float angularDamping, float gravityFactor)
{
    HkPhysicsSystemContainer temporary(system);
    temporary.setBodyMaterials(friction, restitution, linearDamping, angularDamping, gravityFactor);
    temporary.clear();
}

void HkPhysicsSystemContainer::importBodyProperties()
{
    if (!system_) return;
    for (phys::RigidBody* body : system_->getRigidBodies()) body->setUserData(0);
    applyBodyProperties();
}

void HkPhysicsSystemContainer::importBodyPropertiesOf(phys::PhysicsSystem* system)
{
    HkPhysicsSystemContainer temporary(system);
    temporary.importBodyProperties();
    temporary.clear();
}

void HkPhysicsSystemContainer::applyBodyProperties()
{
    if (!system_) return;
    GlobalLockScope lock;
    for (phys::RigidBody* body : system_->getRigidBodies()) applyBodyPropertiesOf(body);
}

void HkPhysicsSystemContainer::applyBodyPropertiesOf(phys::RigidBody* body)
{
    RigidBodyUserData* record = RigidBodyUtil::getUserData(body);
    if (!record) return;
    GlobalLockScope lock;
    for (const phys::WorldObject::Property& p : body->getProperties()) {
        if (p.key < CollisionFormat::kFirstPropertyKey || p.key > CollisionFormat::kLastPropertyKey) continue;
        const uint32_t k = p.key - CollisionFormat::kFirstPropertyKey;
        if (!RigidBodyUserData::isPointerField(k)) record->setField(k, static_cast<uint32_t>(p.value));
    }
}

void disableKitMessages() {}
