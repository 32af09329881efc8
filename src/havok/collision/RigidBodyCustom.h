#pragma once
// The program's own rigid body: a kit body that, when it is deleted while
// its user data still holds its contact hook listener (field 17), takes the
// listener off itself and deletes it. The rigid-body manager builds these.
#include "platform/physics/PhysicsKit.h"

class RigidBodyCustom : public phys::RigidBody {
public:
    // Null where the kit body would be null (no shape, position or rotation
    // not finite).
    static RigidBodyCustom* create(const phys::RigidBodyInfo& info);

protected:
    ~RigidBodyCustom() override;

private:
    RigidBodyCustom(phys::Shape* shape, Native* native) : phys::RigidBody(shape, native) {}
};
