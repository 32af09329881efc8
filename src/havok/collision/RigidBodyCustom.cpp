#include "havok/collision/RigidBodyCustom.h"

#include "havok/PhysicsLock.h"
#include "havok/collision/RigidBodyListener.h"
#include "havok/collision/RigidBodyUserData.h"

RigidBodyCustom* RigidBodyCustom::create(const phys::RigidBodyInfo& info)
{
    return static_cast<RigidBodyCustom*>(phys::RigidBody::create(
        info, [](phys::Shape* shape, Native* native) -> phys::RigidBody* { return new RigidBodyCustom(shape, native); }));
}

RigidBodyCustom::~RigidBodyCustom()
{
    RigidBodyUserData* record = RigidBodyUtil::getUserData(this);
    if (!record) return;
    RigidBodyCollisionListener* listener = nullptr;
    {
        GlobalLockScope lock;
        listener = static_cast<RigidBodyCollisionListener*>(record->getPointer(RigidBodyUserData::kCollisionListener));
        record->setPointer(RigidBodyUserData::kCollisionListener, nullptr);
    }
    if (listener) {
        listener->detach(*this);
        delete listener;
    }
}
