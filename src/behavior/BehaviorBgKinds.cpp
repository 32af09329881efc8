#include "behavior/BehaviorBgKinds.h"

#include <initializer_list>

#include "animation/AnimationUnit.h"
#include "behavior/Entity.h"
#include "havok/collision/RigidBodyCollision.h"
#include "havok/collision/RigidBodyManager.h"
#include "model/ModelMaterial.h"
#include "phase/PhaseManager.h"
#include "system/input/InputDevice.h"

const ObjClassInfo BehaviorBg::kClassInfo{&BehaviorBgBase::kClassInfo};
const ObjClassInfo BehaviorBa::kClassInfo{&BehaviorBgBase::kClassInfo};
const ObjClassInfo BehaviorBm::kClassInfo{&BehaviorBgBase::kClassInfo};
const ObjClassInfo BehaviorBh::kClassInfo{&BehaviorBgBase::kClassInfo};

namespace {

bool idIn(uint32_t id, std::initializer_list<uint32_t> ids)
{
    for (uint32_t v : ids)
        if (v == id) return true;
    return false;
}

}  // namespace

bool BgPendingRelease::run(Behavior& owner, const cEspControler& effects)
{
    if (pending == 0 || !effects.isDead()) return false;
    pending = 0;
    collisionId = 0;
    if (owner.entity != nullptr && owner.entity->releaseDeferred == 0) owner.entity->releaseDeferred = 1;
    return true;
}

// ---- BehaviorBg ---------------------------------------------------------------------

const ObjClassInfo* BehaviorBg::getClassInfo() const { return &kClassInfo; }
bool BehaviorBg::setup() { return BehaviorBgBase::setup(); }
void BehaviorBg::update() { updateAnimation(); }
void BehaviorBg::postUpdate()
{
    refreshParts();
    BehaviorBgBase::postUpdate();
}

// ---- BehaviorBa ---------------------------------------------------------------------

const ObjClassInfo* BehaviorBa::getClassInfo() const { return &kClassInfo; }

bool BehaviorBa::setup()
{
    if (!BehaviorBgBase::setup()) return false;
    if (AnimationUnit* unit = getAnimation()) {
        unit->setReady(true);
        unit->playMotion("0000", 0, 0.0f, 1.0f, 0, 0.0f, 1.0f);
        updateAnimation();
    }
    hideMeshesNamed("hide");
    const uint32_t type = getTypeObjId();
    if (type == 0xf0d41 && rigidBodies != nullptr) {
        rigidBodies->setFlagValueBits(0x8000000, 1);
        rigidBodies->setFlagValueBits(256, 0);
    }
    if (idIn(type, {0xf0020, 0xf0021, 0xf0023, 0xf0028, 0xf0029, 0xf002b, 0xf002c, 0xf0130})) clearRigidModeFlags();
    if (type == 0xff000 && rigidBodies != nullptr) setFollowParts(1);
    animationHold = 1;
    if (idIn(type, {0xf0151, 0xf0155, 0xf0157})) {
        if (rigidBodies != nullptr) rigidBodies->setKeyframed();
        setFollowParts(1);
        animationHold = 0;
    }
    return true;
}

void BehaviorBa::update()
{
    BehaviorBgBase::update();
    if (!(isModelSkipped() && animationHold != 0)) updateAnimation();
}

void BehaviorBa::postUpdate()
{
    release.run(*this, effects);
    refreshParts();
    BehaviorBgBase::postUpdate();
}

void BehaviorBa::onMotionStart(const char*)
{
    if (PhaseManager::currentPhase() != 0x430) return;
    const uint32_t type = getTypeObjId();
    const bool listed = (type >= 0xf0400 && type <= 0xf0404) || type == 0xf040a ||
                        (type >= 0xf040c && type <= 0xf0410) || type == 0xf0c06;
    if (listed) setPadVibrationLevels(0, 1.0f, 1.0f, 10);
}

// ---- BehaviorBm ---------------------------------------------------------------------

const ObjClassInfo* BehaviorBm::getClassInfo() const { return &kClassInfo; }

bool BehaviorBm::setup()
{
    if (!BehaviorBgBase::setup()) return false;
    hideMeshesNamed("hide");
    const uint32_t id = objectId;
    if (rigidBodies != nullptr && (id == 0xd017d || id == 0xd017e)) rigidBodies->addUserDataFlags(0x400000);
    if (id == 0xd024d && cutWork != nullptr) modelFlags &= ~0x400000u;
    return true;
}

bool BehaviorBm::checkHitByCut(const HitRecord* hit)
{
    if (idIn(objectId, {0xd0301, 0xd030e, 0xd030f})) return true;
    if (objectId == 0xd0291 && (modelFlags & 1)) {
        createThrowAttack();
        release.pending = 1;
        return false;
    }
    return BehaviorBgBase::checkHitByCut(hit);
}

void BehaviorBm::startFade(bool on)
{
    fading = on ? 1 : 0;
    if (on) fadeValue = 1.0f;
}

void BehaviorBm::postUpdate()
{
    release.run(*this, effects);
    if (fading != 0) {
        fadeValue -= getDeltaTime();
        if (fadeValue <= 0.0f) {
            fadeValue = 0.0f;
            if (entity != nullptr) entity->requestRelease();
        }
        for (uint32_t i = 0; meshes != nullptr && i < meshCount; ++i)
            for (uint32_t m = 0; m < meshes[i].materialCount; ++m)
                if (meshes[i].materials[m] != nullptr) meshes[i].materials[m]->drawRate = fadeValue;
    }
    BehaviorBgBase::postUpdate();
}

// ---- BehaviorBh ---------------------------------------------------------------------

const ObjClassInfo* BehaviorBh::getClassInfo() const { return &kClassInfo; }

bool BehaviorBh::setup()
{
    if (!BehaviorBgBase::setup()) return false;
    setFlag(kFlagStarted);
    life = 0.0f;
    const uint32_t id = objectId;
    if (id == 0xe009c) {
        if (rigidBodies != nullptr) rigidBodies->setCollisionLayerByName(31, "hvk_smoke", 1);
        setFlag(kFlagLifeCountdown);
        life = 10.0f;
        disable();
    }
    if (rigidBodies != nullptr && idIn(id, {0xe009b, 0xe009d, 0xe0040, 0xe00d4, 0xe0121}))
        rigidBodies->addUserDataFlags(0x80000);
    return true;
}

void BehaviorBh::cleanup()
{
    releaseBoxBody();
    BehaviorBgBase::cleanup();
}

void BehaviorBh::update()
{
    BehaviorBgBase::update();
    if (!testFlag(kFlagLifeCountdown) && !(objectFlags & kObjLifeCountdown)) return;
    life -= getDeltaTime();
    if (life < 0.0f && entity != nullptr) entity->requestRelease();
}

void BehaviorBh::preUpdate()
{
    if (testFlag(kFlagLifeCountdown)) return;
    BehaviorBgBase::preUpdate();
    if (!testFlag(kFlagBreakStart)) return;
    fadeOutEffect(1.0f);
    clearFlag(kFlagBreakStart);
    setFlag(kFlagLifeCountdown);
    disable();
    if (testFlag(kFlagShortLife)) {
        life = 4.0f;
        clearFlag(kFlagShortLife);
    }
}

void BehaviorBh::postUpdate()
{
    if (started == 0) {
        started = 1;
        markEntityStarted();
    }
    BehaviorBgBase::postUpdate();
    if (!testFlag(kFlagContactEnd) || entity == nullptr) return;
    bool contact = false;
    for (int32_t i = 0; rigidBodies != nullptr && i < rigidBodies->getBodyCount() && !contact; ++i)
        contact = rigidBodies->getOverlapCount(i) > 0;
    contactFrames = contact ? contactFrames + 1 : 0;
    secondLife -= getDeltaTime();
    if (contactFrames > kMaxContactFrames || secondLife <= 0.0f) entity->requestRelease();
}

void BehaviorBh::markEntityStarted() { setFlag(kFlagStarted); }

void BehaviorBh::onBreakRequest(uint32_t a, uint32_t)
{
    if (a == 0) return;
    if (!(modelFlags & kModelBreakRequested)) setFlag(kFlagBreakStart);
    modelFlags |= kModelBreakRequested;
}

void BehaviorBh::lateUpdate()
{
    BehaviorBgBase::lateUpdate();
    if (boxBodyRegistered == 0 || boxBody.isNull()) return;
    Hw::cQuat rotation{{0.0f, 0.0f, 0.0f}, 1.0f};
    if (rigidBodies != nullptr) {
        const RigidBody first = rigidBodies->getBodyAt(0);
        Hw::cVec4 ignored{};
        if (!first.isNull()) first.getPositionAndRotation(&ignored, &rotation);
    }
    boxBody.setPosition(position);
    boxBody.setRotation(rotation);
}

bool BehaviorBh::createBoxBody()
{
    releaseBoxBody();
    RigidBodyManager* manager = RigidBodyManager::getInstance();
    if (manager == nullptr) return false;
    boxBodyRegistered = 1;
    phys::RigidBodyInfo info;
    info.filterInfo = 27;
    info.mass = 0.0f;
    const Hw::cVec4 size{{2.5f, 3.25f, 5.0f}, 0.0f};
    manager->createBox(boxBody, info, position, rotation, size, true);
    if (!boxBody.isNull()) RigidBodyUtil::addUserFlags(boxBody.get(), kBoxBodyUserFlag);
    return !boxBody.isNull();
}

void BehaviorBh::releaseBoxBody()
{
    if (boxBodyRegistered != 0) {
        if (RigidBodyManager* manager = RigidBodyManager::getInstance()) manager->releaseAndClear(boxBody);
        boxBody = nullptr;
    }
    boxBodyRegistered = 0;
}
