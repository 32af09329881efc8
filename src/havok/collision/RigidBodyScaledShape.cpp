// Scaled copies of collision shapes for objects placed with a scale.
#include "havok/collision/RigidBody.h"

namespace RigidBodyUtil {

phys::Shape* createScaledShape(phys::Shape* shape, float sx, float sy, float sz)
{
    (void)shape, (void)sx, (void)sy, (void)sz;
    return nullptr;
}

void setScaledShape(phys::RigidBody* body, phys::Shape* shape, float sx, float sy, float sz)
{
    (void)body, (void)shape, (void)sx, (void)sy, (void)sz;
}

void scaleShape(phys::RigidBody* body, float sx, float sy, float sz)
{
    if (body) setScaledShape(body, body->getShape(), sx, sy, sz);
}

}  // namespace RigidBodyUtil
