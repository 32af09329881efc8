#include "behavior/BehaviorWeapon.h"

#include <algorithm>
#include <iterator>

#include "behavior/Entity.h"
#include "behavior/RigidBodyFollower.h"
#include "havok/PhysicsLock.h"
#include "havok/character/CharacterControl.h"
#include "havok/collision/RigidBodyCollision.h"
#include "havok/collision/RigidBodyList.h"
#include "havok/collision/RigidBodyManager.h"
#include "sound/SoundEvents.h"
#include "system/math/Random.h"

namespace {

// The time-rate channel weapons follow.
constexpr int32_t kWeaponTimeRateChannel = 3;

struct SetStateSound {
    uint32_t objId;
    const char* event;
};

constexpr SetStateSound kSetStateSounds[] = {
    {0x310f0, "core_se_set_state_wep2_wp10f0"}, {0x32000, "core_se_set_state_wep2_wp2000"},
    {0x32010, "core_se_set_state_wep2_wp2010"}, {0x32020, "core_se_set_state_wep2_wp2020"},
    {0x32030, "core_se_set_state_wep2_wp2030"}, {0x32040, "core_se_set_state_wep2_wp2040"},
    {0x31000, "core_se_set_state_wep3_wp1000"}, {0x31010, "core_se_set_state_wep3_wp1010"},
    {0x31030, "core_se_set_state_wep3_wp1030"}, {0x31040, "core_se_set_state_wep3_wp1040"},
    {0x31050, "core_se_set_state_wep3_wp1050"}, {0x310a0, "core_se_set_state_wep3_wp10a0"},
    {0x310b0, "core_se_set_state_wep3_wp10b0"}, {0x310c0, "core_se_set_state_wep3_wp10c0"},
    {0x310e0, "core_se_set_state_wep3_wp10e0"},
};

RigidBodyList* customBodies(const Behavior& b) { return static_cast<RigidBodyList*>(b.rigidBodyCustom); }

void releaseThroughManager(RigidBody& body)
{
    if (!body.isNull() && RigidBodyManager::getInstance() != nullptr)
        RigidBodyManager::getInstance()->releaseAndClear(body);
    body.set(nullptr);
}

}  // namespace

RigidBodyCollision* loadKeyframedCollision(Behavior& actor)
{
    if (actor.entity == nullptr || actor.filePackage.findNthFileIndex("_col.hkx", 0) == Hw::cFilePackage::kNoFile)
        return nullptr;
    auto* collision = new RigidBodyCollision;
    if (!collision->setupFromPackage(actor.entity, actor.filePackage, "_col.hkx")) {
        delete collision;
        return nullptr;
    }
    collision->setKeyframedWithParams(1);
    return collision;
}

const ObjClassInfo BehaviorWeapon::kClassInfo{&Behavior::kClassInfo};

const ObjClassInfo* BehaviorWeapon::getClassInfo() const { return &kClassInfo; }

const char* BehaviorWeapon::setStateSoundOf(uint32_t objId)
{
    const auto* it = std::find_if(std::begin(kSetStateSounds), std::end(kSetStateSounds),
                                  [objId](const SetStateSound& s) { return s.objId == objId; });
    return it != std::end(kSetStateSounds) ? it->event : nullptr;
}

bool BehaviorWeapon::hasNoPhysics() const { return entity != nullptr && entity->variation == kVariationNoPhysics; }

void BehaviorWeapon::enable()
{
    objectFlags |= kObjActive;
    setCollisionEnable(true);
}

void BehaviorWeapon::disable()
{
    objectFlags &= ~kObjActive;
    setCollisionEnable(false);
}

bool BehaviorWeapon::setup()
{
    if (!Behavior::setup()) return false;
    if (entity != nullptr) SlowRateSetRate(entity->getTimeRateRef(), kWeaponTimeRateChannel);
    registeredRecord = nullptr;
    if (!hasNoPhysics()) {
        if (RigidBodyCollision* collision = loadKeyframedCollision(*this)) {
            collision->setCollisionEnabled(0);
            collision->setFlagsAll(kBodyFlags);
            rigidBodies = collision;
        }
        dropState = kDropNone;
        setupDone = 1;
    }
    if (const char* event = setStateSoundOf(objectId)) Sound::postEventAt(event, this, -1, 0);
    return true;
}

void BehaviorWeapon::cleanup()
{
    if (rigidBodies != nullptr) {
        rigidBodies->removeFromWorld();
        delete rigidBodies;
        rigidBodies = nullptr;
    }
    {
        GlobalLockScope lock;
        releaseThroughManager(carryingBody);
        releaseThroughManager(dropBody);
    }
    Behavior::cleanup();
}

void BehaviorWeapon::update()
{
    // The timers, the hold countdown and the state machine are the base
    // update's; the drop follows them.
    Behavior::update();
    stepDrop();
}

void BehaviorWeapon::postUpdate()
{
    Behavior::postUpdate();
    updateAttachment();
}

void BehaviorWeapon::lateUpdate()
{
    Behavior::lateUpdate();
    if (hasNoPhysics()) {
        requestPartsUpdate();
        return;
    }
    if (carryingBody.isNull()) return;
    cParts* part = getParts(0);
    cParts* target = part != nullptr ? part : static_cast<cParts*>(this);
    carryingBody.getTransform(&target->worldMatrix);
    target->partFlags |= cParts::kFlagPhysicsDriven;
    requestPartsUpdate();
}

void BehaviorWeapon::setCollisionEnable(bool on)
{
    Behavior::setCollisionEnable(on);
    if (rigidBodies != nullptr) rigidBodies->setCollisionEnabled(on ? 1 : 0);
    if (RigidBodyList* custom = customBodies(*this)) custom->setCollisionEnableAll(on);
}

uint32_t BehaviorWeapon::setCollisionParamC(uint32_t on)
{
    // Only the collection takes part; the custom bodies stay as they are.
    if (rigidBodies == nullptr) return 0;
    GlobalLockScope lock;
    if (on != 0) {
        rigidBodies->applyTransformFromObject(this);
        rigidBodies->setCollisionEnabled(1);
        rigidBodies->setDynamic();
        carryingBody = rigidBodies->getBodyAt(0);
    } else {
        rigidBodies->setCollisionEnabled(0);
        carryingBody.set(nullptr);
    }
    return 0;
}

void BehaviorWeapon::notifyHit(uint32_t value, Entity* attacker, Entity* victim)
{
    Behavior::notifyHit(value, attacker, victim);
    if (victim != nullptr) return;
    if (rigidBodies == nullptr || rigidBodies->getBodyCount() == 0) {
        Hw::cVec3 velocity;
        velocity.x = gRandom.RandomRangeFloat(-10.0f, 10.0f);
        velocity.y = gRandom.RandomRangeFloat(-10.0f, 10.0f);
        velocity.z = gRandom.RandomRangeFloat(-10.0f, 10.0f);
        Hw::cVec3 spin;
        spin.x = gRandom.RandomRangeFloat(-1.0f, 1.0f);
        spin.y = 1.0f;
        spin.z = gRandom.RandomRangeFloat(-1.0f, 1.0f);
        dropAsBody(spin, velocity, kDropLife);
    } else {
        setCollisionParamC(1);
    }
}

void BehaviorWeapon::dropAsBody(const Hw::cVec3& spin, const Hw::cVec3& velocity, float life)
{
    if (!dropBody.isNull() || dropState != kDropNone) return;
    GlobalLockScope lock;
    dropState = kDropJust;
    dropLife = life;
    dropFade = 1.0f;
    createThrownSphere(dropBody, *this, position, velocity, spin);
}

void BehaviorWeapon::stepDrop()
{
    if (dropBody.isNull() && dropState == kDropNone) return;
    GlobalLockScope lock;
    if (dropState == kDropJust) dropState = kDropFading;
    if (dropState == kDropFading) {
        setMeshDrawRates(*this, dropFade);
        dropFade -= kDropFadeStep;
        if (dropFade <= 0.0f) {
            dropState = kDropFinished;
            dropFade = 0.0f;
        }
    } else if (dropState == kDropFinished) {
        releaseThroughManager(dropBody);
        dropState = kDropNone;
        requestRelease();
    }
    followBody(*this, dropBody);
}
