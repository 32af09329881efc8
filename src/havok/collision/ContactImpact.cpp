// The contact hook of manager-made bodies: impact sounds and the first
// stage impact effect of an actor's body.
#include "havok/PhysicsLock.h"
#include "havok/collision/EffectCollisionMaterial.h"
#include "havok/collision/PhysicsOwner.h"
#include "havok/collision/RigidBodyUserData.h"
#include "havok/collision/RigidMaterialTable.h"
#include "system/flags/GameFlags.h"

namespace {
using UD = RigidBodyUserData;

// Game flag A25: impact effects off.
constexpr uint32_t kFlagNoImpactEffects = 25;
constexpr uint32_t kSkipBits = 0x8u | 0x4u;

PhysicsOwner::ImpactSide sideOf(const phys::WorldObject* body, Entity* owner)
{
    PhysicsOwner::ImpactSide side;
    side.entity = owner;
    if (const UD* r = RigidBodyUtil::getUserData(body)) {
        side.attribute = r->getField(UD::kMainAttrValue);
        side.word6 = r->getField(6);
        side.value34 = r->getFloat(34);
        side.mass = r->getFloat(UD::kMass);
    }
    return side;
}
}  // namespace

void onRigidBodyContact(phys::WorldObject* a, phys::WorldObject* b, const phys::Vec3& point, uint32_t skip)
{
    if (skip != 0) return;
    const UD* ra = RigidBodyUtil::getUserData(a);
    const UD* rb = RigidBodyUtil::getUserData(b);
    if ((ra && (ra->getField(UD::kFlags) & kSkipBits)) || (rb && (rb->getField(UD::kFlags) & kSkipBits))) return;
    Entity* ownerA = RigidBodyUtil::getOwnerEntity(a);
    Entity* ownerB = RigidBodyUtil::getOwnerEntity(b);
    PhysicsOwner::ImpactSoundRecord record;
    record.sides[0] = sideOf(a, ownerA);
    record.sides[1] = sideOf(b, ownerB);
    const uint32_t idA = PhysicsOwner::objIdOfEntity(ownerA);
    if (ownerA && ownerB && idA == PhysicsOwner::objIdOfEntity(ownerB)) return;
    PhysicsOwner::postImpactSounds(record);

    if (testGameFlagA(kFlagNoImpactEffects) || !ownerA || ownerB || !ra || ra->getField(UD::kImpactEffect) != 0)
        return;
    const EffectCollisionMaterial* table = EffectCollisionMaterial::getInstance();
    uint32_t high = 0, low = 0;
    if (!table || !table->findEffect(&high, &low, static_cast<int32_t>(record.sides[1].attribute),
                                     record.sides[0].mass, idA, true))
        return;
    {
        WorldLockGuard lock;
        RigidBodyUtil::getUserData(a)->setField(UD::kImpactEffect, 1);
    }
    PhysicsOwner::requestEffectAtPosition(high, low, Hw::cVec4{{point.x, point.y, point.z}, 1.0f});
}
