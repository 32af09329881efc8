#include "havok/character/CharacterProxyListener.h"

#include <cmath>

#include "havok/collision/RigidBodyUserData.h"

namespace {

// The overlap list of the touched entity and the character's owner entity;
// false when either is missing.
bool overlapTarget(const phys::CdPoint& point, OverlapEntityList*& list, Entity*& owner)
{
    phys::WorldObject* a = point.objectA;
    phys::WorldObject* b = point.objectB;
    owner = a && a->isPhantom() ? RigidBodyUtil::getOwnerEntity(a) : nullptr;
    if (!b || !b->isEntity()) return false;
    RigidBodyUserData* data = RigidBodyUtil::getUserData(b);
    if (!data) return false;
    list = static_cast<OverlapEntityList*>(data->getPointer(RigidBodyUserData::kOverlapList));
    return list != nullptr;
}

}  // namespace

void CharacterProxyListener::contactPointAdded(phys::CharacterProxy& proxy, const phys::CdPoint& point)
{
    (void)proxy;
    OverlapEntityList* list = nullptr;
    Entity* owner = nullptr;
    if (overlapTarget(point, list, owner)) list->add(owner);
}

void CharacterProxyListener::contactPointRemoved(phys::CharacterProxy& proxy, const phys::CdPoint& point)
{
    (void)proxy;
    OverlapEntityList* list = nullptr;
    Entity* owner = nullptr;
    if (overlapTarget(point, list, owner)) list->remove(owner);
}

phys::Vec3 CharacterProxyListener::shapeImpulse(const phys::Vec3& impulse)
{
    phys::Vec3 v = impulse;
    if (v.x == 0.0f && v.y == 0.0f && v.z == 0.0f) return {};
    const float square = v.x * v.x + v.y * v.y + v.z * v.z;
    if (!(square > 0.0f) || !std::isfinite(square) || std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z)) {
        v = {0.0f, 1.0f, 0.0f};
    } else {
        const float inverse = 1.0f / std::sqrt(square);
        v = {v.x * inverse, v.y * inverse, v.z * inverse};
    }
    if (v.y <= -0.5f) v = {v.x * 0.1f, v.y * 0.1f, v.z * 0.1f};
    return v;
}

void CharacterProxyListener::objectInteraction(phys::CharacterProxy& proxy, const phys::ObjectInteraction& input,
                                               phys::ObjectInteractionResult& result)
{
    (void)proxy, (void)input;
    result.objectImpulse = shapeImpulse(result.objectImpulse);
}

bool CharacterControlPointCollector::acceptPoint(const phys::CdPoint& point) const
{
    if (!point.objectB) return false;
    const RigidBodyUserData* data = RigidBodyUtil::getUserData(point.objectB);
    return !(data && (data->getField(RigidBodyUserData::kFlags) & RigidBodyUserData::kFlagManagedPhantom));
}
