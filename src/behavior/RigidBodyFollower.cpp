#include "behavior/RigidBodyFollower.h"

#include "behavior/Behavior.h"
#include "behavior/Entity.h"
#include "havok/PhysicsLock.h"
#include "havok/collision/RigidBodyManager.h"
#include "model/ModelMaterial.h"

namespace {

constexpr float kSphereRadius = 0.2f;
constexpr uint32_t kThrownLayer = 11;

}  // namespace

void createThrownSphere(RigidBody& out, cObj& obj, const Hw::cVec4& position, const Hw::cVec3& linearVelocity,
                        const Hw::cVec3& angularVelocity)
{
    out.set(nullptr);
    RigidBodyManager* manager = RigidBodyManager::getInstance();
    if (manager == nullptr) return;
    phys::RigidBodyInfo info;
    info.mass = 1.0f;
    info.linearDamping = 0.4f;
    info.angularDamping = 0.4f;
    info.friction = 0.8f;
    info.maxLinearVelocity = 20.0f;
    info.maxAngularVelocity = 120.0f;
    info.filterInfo = (obj.getSystemGroup() << 16) | kThrownLayer;
    manager->createSphere(out, info, position, Hw::cVec3{}, kSphereRadius, true);
    if (out.isNull()) return;
    out.setVelocities(linearVelocity, angularVelocity);
    RigidBodyUtil::addUserFlags(out.get(), 1u | 2u);
}

void setMeshDrawRates(cModelBase& model, float rate)
{
    for (uint32_t i = 0; model.meshes != nullptr && i < model.meshCount; ++i) model.meshes[i].baseTint[3] = rate;
}

void followBody(cObj& obj, const RigidBody& body)
{
    obj.partFlags |= cParts::kFlagPhysicsDriven;
    if (!body.isNull()) body.getTransform(&obj.worldMatrix);
    obj.requestPartsUpdate();
}

void RigidBodyFollower::start(Entity* ownerEntity, const Hw::cVec3* linearVelocity,
                              const Hw::cVec3* angularVelocity, float frames)
{
    if (isActive() || ownerEntity == nullptr || ownerEntity->getBehavior() == nullptr) return;
    cObj* obj = ownerEntity->getObj();
    if (obj == nullptr) return;
    GlobalLockScope lock;
    owner.set(ownerEntity);
    duration = frames;
    state = kFading;
    fade = 1.0f;
    finished = 0;
    createThrownSphere(body, *obj, obj->position, linearVelocity != nullptr ? *linearVelocity : Hw::cVec3{},
                       angularVelocity != nullptr ? *angularVelocity : Hw::cVec3{});
}

void RigidBodyFollower::update()
{
    if (state == kIdle) return;
    Entity* ownerEntity = owner.getEntity();
    cObj* obj = ownerEntity != nullptr ? ownerEntity->getObj() : nullptr;
    if (obj == nullptr) return;
    GlobalLockScope lock;
    if (state == kFading) {
        setMeshDrawRates(*obj, fade);
        // A duration of 0 or less fades at once. The float steps leave a
        // remainder of rounding after `duration` of them: less than half a
        // step left counts as the end.
        const float step = duration > 0.0f ? 1.0f / duration : 1.0f;
        fade -= step;
        if (fade <= step * 0.5f) {
            state = kFinishing;
            fade = 0.0f;
        }
    } else if (state == kFinishing) {
        if (!body.isNull() && RigidBodyManager::getInstance() != nullptr)
            RigidBodyManager::getInstance()->releaseAndClear(body);
        state = kIdle;
        finished = 1;
    }
    followBody(*obj, body);
}

void RigidBodyFollower::stop()
{
    if (!body.isNull() && RigidBodyManager::getInstance() != nullptr) {
        GlobalLockScope lock;
        RigidBodyManager::getInstance()->releaseAndClear(body);
    }
    body.set(nullptr);
    state = kIdle;
}
