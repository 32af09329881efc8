#include "behavior/BehaviorBgBase.h"

#include "battle/Collision.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "animation/AnimationUnit.h"
#include "behavior/BehaviorDatabase.h"
#include "behavior/Entity.h"
#include "effect/EspControler.h"
#include "havok/PhysicsLock.h"
#include "havok/collision/DamageRigidList.h"
#include "havok/collision/RigidBody.h"
#include "havok/collision/RigidBodyCollision.h"
#include "havok/collision/RigidBodyUserData.h"
#include "lib/xml/XmlBinary.h"
#include "managers/CutTarget.h"
#include "managers/GameWork.h"
#include "managers/LockonTarget.h"
#include "managers/StageObjectTables.h"
#include "model/ModelMaterial.h"
#include "object/ItemDropSpawner.h"
#include "sound/SoundEvents.h"
#include "system/flags/GameFlags.h"
#include "system/time/SlowRate.h"

const ObjClassInfo BehaviorBgBase::kClassInfo{&Behavior::kClassInfo};

void formatString256(char* out, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vsnprintf(out, 256, format, args);
    va_end(args);
}

namespace {

// The first file of the package whose name contains the text.
const void* packageFile(const Hw::cFilePackage& package, const char* name, uint32_t* size)
{
    const void* data = package.findFileData(name, 0);
    *size = data != nullptr ? package.findFileSizeBySubstring(name, 0) : 0;
    return data;
}

bool contains(const char* name, const char* text) { return name != nullptr && std::strstr(name, text) != nullptr; }

bool inList(uint32_t id, std::initializer_list<uint32_t> ids)
{
    for (uint32_t v : ids)
        if (v == id) return true;
    return false;
}

// Objects that mark themselves on the navigation display.
bool hasNavigationMarker(uint32_t id)
{
    auto in = [id](uint32_t lo, uint32_t hi) { return id >= lo && id < hi; };
    return id == 0xd5040 || in(0xf1000, 0xf2000) || in(0xe1000, 0xe2000) || in(0xd1000, 0xd2000) ||
           in(0x71000, 0x72000) || (id >= 0xf0d00 && id <= 0xf0d00 + 0xfe);
}

}  // namespace

BehaviorBgBase::BehaviorBgBase() = default;

BehaviorBgBase::~BehaviorBgBase() { BehaviorBgBase::cleanup(); }

const ObjClassInfo* BehaviorBgBase::getClassInfo() const { return &kClassInfo; }

// ---- enable, parameters, break and ready ----------------------------------------

void BehaviorBgBase::enable()
{
    objectFlags |= kObjActive;
    setCollisionEnable(true);
    if (rigidBodies != nullptr) {
        rigidBodies->setActive(1);
        rigidBodies->applyTransformFromObject(this);
    }
}

void BehaviorBgBase::disable()
{
    objectFlags &= ~kObjActive;
    setCollisionEnable(false);
}

void BehaviorBgBase::setParam(int32_t value)
{
    cObj::setParam(value);
    if (rigidBodies != nullptr) rigidBodies->setUserDataField15(uint32_t(value));
}

void BehaviorBgBase::onBreak()
{
    ItemDropSpawner::dropCheck(getTypeObjId(), userWordA, worldMatrix, objectId);
    if (behaviorData != nullptr) {
        behaviorData->words[1] = 1;
        behaviorData->words[2] = versusFilter;
        behaviorData->words[3] = breakValue;
        behaviorData->words[4] = 1;
    }
}

void BehaviorBgBase::markReady()
{
    const bool first = readyMarked == 0;
    readyMarked = 1;
    if (first && behaviorData != nullptr) behaviorData->words[5] = objectId;
    if (SituationManager* situation = SituationManager::getInstance())
        situation->postEvent(5, entity, position);
}

void BehaviorBgBase::onObjIdChange(uint32_t id)
{
    Behavior::onObjIdChange(id);
    if (rigidBodies != nullptr) rigidBodies->setSystemGroup(id);
}

// ---- set-up and clean-up --------------------------------------------------------

bool BehaviorBgBase::setup()
{
    if (!Behavior::setup()) return false;
    createCutWork();
    physicsDrivesObject = (modelFlags & kModelPhysicsDrives) ? 1 : 0;
    objectDrivesPhysics = (entity != nullptr && entity->getAnimation() != nullptr) ? 1 : 0;
    followParts = 0;
    installationKeyframed = 0;
    if (entity != nullptr) SlowRateSetRate(entity->getTimeRateRef(), 3);

    // Rigid bodies; items (kind 7) have none unless they are of the
    // always-built range.
    const bool item = (objectId >> 16) == 7;
    const bool alwaysBuilt = objectId >= 0x71000 && objectId <= 0x71005;
    uint32_t size = 0;
    if ((!item || alwaysBuilt) && entity != nullptr && rigidBodies == nullptr) {
        if (const void* col = packageFile(filePackage, "_col.hkx", &size)) {
            auto* collision = new RigidBodyCollision;
            if (collision->setup(entity, col, size)) {
                rigidBodies = collision;
                if (modelFlags & kModelPhysicsDrives) collision->setFlagsAll(0x200000);
                if (collision->isValid()) {
                    const float mass = collision->getMass();
                    std::memcpy(&breakValue, &mass, sizeof(mass));
                }
            } else {
                delete collision;
            }
        }
    }
    if (behaviorData != nullptr) behaviorData->words[0] = (modelFlags & kModelPhysicsDrives) ? 0 : 1;

    if (const void* dr = packageFile(filePackage, "_DRInfo.bxm", &size)) {
        damageList = new DamageRigidList;
        damageEffects = new cEspControler;
        damageList->setEffectControler(damageEffects);
        damageList->load(entity != nullptr ? entity->getHandle() : EntityHandle(), dr, size, rigidBodies);
        objectFlags |= kObjHasDamageList;
    }
    requestPartsUpdate();

    if (const void* param = packageFile(filePackage, "_param.bxm", &size)) {
        cXmlBinary xml;
        if (xml.attach(param, size)) readParamFile(xml);
    }
    resetBodyMotionTypes();

    const uint32_t containerFlags[3] = {1, 0, 0};
    if (!createEffectContainers(containerFlags)) return false;
    layoutData = packageFile(filePackage, "_sco.bxm", &layoutSize);

    if (hasNavigationMarker(objectId) && entity != nullptr && meshes != nullptr)
        for (uint32_t i = 0; i < meshCount; ++i)
            if (contains(meshes[i].name(), "nr_navi_obj")) {
                cPlayerInfoManager::instance().addNavigationMarker(entity->getHandle(), i);
                break;
            }
    if (objectId == 0xd0700 && meshes != nullptr)
        for (uint32_t i = 0; i < meshCount; ++i)
            if (meshes[i].name() != nullptr && std::strcmp(meshes[i].name(), "Monitor_On") == 0) hideMesh(i, true);
    if (rigidBodies != nullptr &&
        inList(objectId, {0xd000f, 0xd0080, 0xd0084, 0xd0085, 0xd00cd, 0xd00e6, 0xd00e7, 0xd00ed, 0xd00ee, 0xd0171,
                          0xd017b, 0xd01f1, 0xd01f2, 0xd0226, 0xd0315, 0xd0316, 0xd0504, 0xe0084, 0xe0085, 0xe0086}))
        rigidBodies->setFlagsAll(0x800000);
    if (objectId == 0xd0300) modelFlags &= ~2u;
    return true;
}

void BehaviorBgBase::readParamFile(const cXml& xml)
{
    const int32_t root = xml.getRoot();
    auto has = [&](const char* key) { return xml.findChild(root, key) >= 0; };
    if (has("Carry")) attachPending = 1;
    if (has("CutZanMode")) cutZanMode = 1;
    if (has("NeedlessApplyRigidBody")) {
        needlessApplyRigidBody = 1;
        clearRigidModeFlags();
    }
    if (has("InstallationKeyframed")) {
        installationKeyframed = 1;
        objectDrivesPhysics = 1;
        physicsDrivesObject = 0;
        if (rigidBodies != nullptr) {
            const int32_t n = rigidBodies->getBodyCount();
            for (int32_t i = 0; i < n; ++i) RigidBodyUtil::addUserDataFlags(rigidBodies->getBodyAt(i).get(), 4);
            rigidBodies->setKeyframedWithParams(0);
        }
    }
    if (has("RideCheckActivate")) rideCheckActivate = 1;
    const int32_t se = xml.findChild(root, "AutoSePlay");
    if (se >= 0) {
        xml.getNodeValueI32(se, &autoSePlay);
        if (autoSePlay != 0) {
            char name[256];
            formatString256(name, "%x_se_setobj_play", objectId);
            setObjSoundHandle = Sound::postEventAtEx(name, position);
        }
    }
    if (has("ZanTargetDisp")) {
        zanTargetDisp = 1;
        auto readFloat = [&](const char* key, float* out) {
            const int32_t node = xml.findChild(root, key);
            if (node >= 0) xml.getNodeValueF32(node, out);
        };
        readFloat("ZanTargetRad", &zanTargetRad);
        readFloat("ZanTargetEnableRange", &zanTargetEnableRange);
        readFloat("ZanTargetHomingRange", &zanTargetHomingRange);
        CutTarget cut(entity, CutTarget::kStageObject, 0xf30, Hw::cVec4{{0, 0, 0}, 1}, Hw::cVec4{{0, 0, 0}, 1},
                      zanTargetRad, 0.5f, -1.0f);
        cut.cutDistance = zanTargetEnableRange;
        cutTargetId = CutTargetTable::instance().registerEntity(cut);
        LockonTarget lock;
        const float zero[4] = {};
        lock.set(1, entity, 0xf30, zero, 0, 1.0f, zanTargetHomingRange, 1, 8);
        const uint32_t id = LockonTargetTable::instance().add(lock);
        lockonTargetId = int32_t(id);
        if (LockonTarget* added = LockonTargetTable::instance().findById(id)) added->ownerByte = 3;
    }
    if (has("EnemyNoBreak")) enemyNoBreak = 1;
}

void BehaviorBgBase::stopSetObjSound()
{
    if (autoSePlay == 0) return;
    Sound::stopHandle(setObjSoundHandle, 3.0f);
    char name[256];
    formatString256(name, "%x_se_setobj_stop", objectId);
    Sound::postEventAtEx(name, position);
    autoSePlay = 0;
    setObjSoundHandle = 0;
}

void BehaviorBgBase::cleanup()
{
    stopSetObjSound();
    releaseAttackCollisions();
    releaseCollisions();
    releaseExtraCollisions();
    delete rigidBodies;
    rigidBodies = nullptr;
    delete damageEffects;
    damageEffects = nullptr;
    releaseEspControlers();
    delete damageList;
    damageList = nullptr;
    const EntityHandle self = entity != nullptr ? entity->getHandle() : EntityHandle();
    if (qteAlarm != 0) {
        cPlayerInfoManager::instance().removeQTECallAlarm(self);
        qteAlarm = 0;
    }
    if (zanTargetDisp != 0) {
        if (cutTargetId >= 0) CutTargetTable::instance().unregister(cutTargetId);
        if (lockonTargetId >= 0) LockonTargetTable::instance().removeById(uint32_t(lockonTargetId));
        cutTargetId = lockonTargetId = -1;
    }
    if (!self.isNull()) cPlayerInfoManager::instance().removeNavigationMarker(self);
    releaseLinkedActor();
    Behavior::cleanup();
}

// ---- frame operations -------------------------------------------------------------

void BehaviorBgBase::preUpdate()
{
    Behavior::preUpdate();
    if (!(objectFlags & kObjActive) || damageList == nullptr || isModelSkipped()) return;
    damageList->update();
    if (!damageList->isLoaded()) return;
    if (damageList->applyHits() != 0 && damageList->getTotalHp() <= 0.0f) stopSetObjSound();
}

void BehaviorBgBase::update()
{
    Behavior::update();
    if (pushed != 0) {
        pushedLife -= 1.0f;
        if (pushedLife < 0.0f) requestRelease();
    }
}

void BehaviorBgBase::postUpdate()
{
    Behavior::postUpdate();
    updateAttachment();
    if (!(objectFlags & kObjActive) || objectDrivesPhysics == 0 || rigidBodies == nullptr) return;
    if (followParts != 0)
        rigidBodies->followObjectParts(this);
    else
        rigidBodies->applyTransformFromObject(this);
}

void BehaviorBgBase::lateUpdate()
{
    Behavior::lateUpdate();
    if (!(objectFlags & kObjActive) || physicsDrivesObject == 0 || rigidBodies == nullptr) return;
    if (followParts == 0) rigidBodies->applyHk2PartsMapping(this);
    requestPartsUpdate();
}

bool BehaviorBgBase::isHiddenByGroup() const
{
    return hideGroupEnabled != 0 && !testGameFlagA(4) && HideGroupTable::instance().sharesActive(hideGroupMask);
}

void BehaviorBgBase::lastUpdate()
{
    if (isHiddenByGroup())
        objectFlags |= kObjHidden;
    else
        objectFlags &= ~kObjHidden;
    Behavior::lastUpdate();
}

// ---- collision ----------------------------------------------------------------------

void BehaviorBgBase::setCollisionEnable(bool on)
{
    Behavior::setCollisionEnable(on);
    if (rigidBodies != nullptr) rigidBodies->setCollisionEnabled(on ? 1 : 0);
}

uint32_t BehaviorBgBase::isCollisionEnabled()
{
    int32_t flag = 0;
    return rigidBodies != nullptr && rigidBodies->isCollisionEnabled(&flag) && flag != 0 ? 1 : 0;
}

// ---- carrying and throwing ------------------------------------------------------------

void BehaviorBgBase::hookC(uint32_t, uint32_t, uint32_t) { detachFromParent(); }

bool BehaviorBgBase::attachToParent(Entity* parent, int32_t partIndex)
{
    objectDrivesPhysics = 1;
    return Behavior::attachToParent(parent, partIndex);
}

namespace {

void clearCarryPartFlag(BehaviorBgBase& actor)
{
    cParts* part = actor.getParts(0xF00);
    (part != nullptr ? part : &actor)->partFlags &= ~cParts::kFlagPhysicsDriven;
}

void throwBodies(RigidBodyCollection* bodies, const Hw::cVec4* linear)
{
    if (bodies == nullptr) return;
    bodies->setAngularVelocity({2.7925267f, 3.4906585f, 2.443461f});
    if (linear != nullptr) bodies->setLinearVelocity(*linear);
    bodies->setLinearDamping(1.0f);
    bodies->setAngularDamping(0.6f);
    bodies->setMaxAngularVelocity(120.0f);
    bodies->setMaxLinearVelocity(200.0f);
}

}  // namespace

void BehaviorBgBase::detachFromParent()
{
    parentHandle.reset();
    attached = 0;
    if (updatePriority != previousPriority) restorePriority();
    restoreSystemGroup();
    resetBodyMotionTypes();
    clearCarryPartFlag(*this);
}

void BehaviorBgBase::dropFromParent(const Hw::cVec4& linearVelocity)
{
    parentHandle.reset();
    attached = 0;
    droppedFromParent = 1;
    throwBodies(rigidBodies, &linearVelocity);
    if (updatePriority != previousPriority) restorePriority();
    throwCountdown = kThrowCountdown;
    resetBodyMotionTypes();
    clearCarryPartFlag(*this);
    createThrowAttack();
    throwTimer = kThrowTime;
}

void BehaviorBgBase::hookD(const Hw::cVec4& target)
{
    parentHandle.reset();
    attached = 0;
    droppedFromParent = 1;
    throwBodies(rigidBodies, nullptr);
    if (updatePriority != previousPriority) restorePriority();
    resetBodyMotionTypes();
    clearCarryPartFlag(*this);
    thrown = 1;
    throwTarget = target;
    throwStep = {};
    throwCountdown = kThrowCountdown;
    createThrowAttack();
}

void BehaviorBgBase::resetBodyMotionTypes()
{
    if (rigidBodies == nullptr) return;
    const int32_t n = rigidBodies->getBodyCount();
    for (int32_t i = 0; i < n; ++i) {
        RigidBody body = rigidBodies->getBodyAt(i);
        if (body.hasFlagValueBits(kBodyKeepMotionA | kBodyKeepMotionB)) {
            const uint32_t recorded = body.getUserDataField(RigidBodyUserData::kMotionType);
            if (recorded != 0) body.setMotionTypeUnlessFixed(phys::MotionType(recorded));
        } else if (attachPending != 0) {
            body.setDynamic();
        }
    }
}

void BehaviorBgBase::createThrowAttack()
{
    if (rigidBodies == nullptr) return;
    motionParam = MotionParam{};
    motionParam.attackId = 394;
    motionParam.attackValue = 50;
    motionParam.kind = 7;
}

void BehaviorBgBase::stopCarryAndBreak()
{
    droppedFromParent = 0;
    thrown = 0;
    if (damageList != nullptr) damageList->forceBreak(0, 4);
}

void BehaviorBgBase::checkThrowLanding(bool countTimer)
{
    if (rigidBodies == nullptr) return;
    const RigidBody first = rigidBodies->getBodyAt(0);
    if (first.isNull()) return;
    const uint32_t overlaps = RigidBodyUtil::getOverlapCount(first.get());
    for (uint32_t i = 0; i < overlaps; ++i) {
        Entity* other = RigidBodyUtil::getOverlapEntityAt(first.get(), i);
        cObj* obj = other != nullptr ? other->getObj() : nullptr;
        if (obj != nullptr && obj != this && obj->objectId != 0x700000) {
            stopCarryAndBreak();
            return;
        }
    }
    if (!countTimer) return;
    throwTimer -= getTimeRate();
    if (throwTimer <= 0.0f) stopCarryAndBreak();
}

void BehaviorBgBase::stepThrow()
{
    if (droppedFromParent == 0) return;
    if (throwCountdown != 0 && --throwCountdown == 0) restoreSystemGroup();
    if (thrown == 0) {
        checkThrowLanding(true);
        return;
    }
    const float r = getTimeRate();
    const float k = std::pow(0.08f, r);
    float dx = (throwTarget.x - position.x) * k, dz = (throwTarget.z - position.z) * k;
    const float len = std::sqrt(dx * dx + dz * dz);
    if (len > 0.5f * r && len > 0.0f) {
        dx = dx / len * 0.5f * r;
        dz = dz / len * 0.5f * r;
    }
    throwStep = {dx, 0.0f, dz};
    position.x += dx;
    position.z += dz;
    requestPartsUpdate();
    const float ex = throwTarget.x - position.x, ez = throwTarget.z - position.z;
    if (std::sqrt(ex * ex + ez * ez) >= 1.0f) {
        checkThrowLanding(false);
        return;
    }
    stopCarryAndBreak();
}

// ---- cut pieces, pushing and small operations ------------------------------------------

void BehaviorBgBase::fillDefaultIds(uint32_t* entries, uint32_t, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) entries[i * 3] = kCutPieceObjId;
}

void BehaviorBgBase::fillCutPieceRecord(const void*, uint32_t* record)
{
    if (record != nullptr) record[0] = kCutPieceObjId;
}

bool BehaviorBgBase::checkHitByCut(const HitRecord* hit)
{
    if (cutZanMode != 0 && hit != nullptr && hit->cutWords[0] == 0) return true;
    return isTargetOfLockon(hit, 0);
}

bool BehaviorBgBase::queryHookAD()
{
    if (damageList == nullptr || damageList->getTotalHp() > 0.0f) return false;
    return brokenOnce != 0;
}

void BehaviorBgBase::setHideGroup(uint32_t objId)
{
    HideGroupTable::instance().groupsOf(objId, hideGroupMask);
    hideGroupEnabled = 1;
}

void BehaviorBgBase::linkActor(Entity* actor, uint32_t)
{
    linkedActor = actor != nullptr ? actor->getHandle() : EntityHandle();
    if (actor != nullptr && actor->getObj() != nullptr) actor->getObj()->overrideSystemGroup(objectId);
}

void BehaviorBgBase::releaseLinkedActor()
{
    if (Entity* e = linkedActor.getEntity()) e->requestRelease();
    linkedActor.reset();
}

void BehaviorBgBase::setRigidModeFlags(uint32_t physicsDrives, uint32_t objectDrives, uint32_t follow)
{
    if (physicsDrives) physicsDrivesObject = 1;
    if (objectDrives) objectDrivesPhysics = 1;
    if (follow) followParts = 1;
}

void BehaviorBgBase::hideMeshesNamed(const char* text)
{
    for (uint32_t i = 0; meshes != nullptr && i < meshCount; ++i)
        if (contains(meshes[i].name(), text)) hideMesh(i, true);
}

void BehaviorBgBase::showHideMeshes()
{
    for (uint32_t i = 0; meshes != nullptr && i < meshCount; ++i) {
        const char* name = meshes[i].name();
        if (contains(name, "appear"))
            hideMesh(i, true);
        else if (contains(name, "hide"))
            hideMesh(i, false);
    }
}

void BehaviorBgBase::showAppearMeshes()
{
    for (uint32_t i = 0; meshes != nullptr && i < meshCount; ++i) {
        const char* name = meshes[i].name();
        if (contains(name, "hide"))
            hideMesh(i, true);
        else if (contains(name, "appear"))
            hideMesh(i, false);
    }
}

void BehaviorBgBase::pushByContact()
{
    if (pushed != 0) return;
    pushed = 1;
    pushedLife = kPushedLife;
}

bool BehaviorBgBase::pushByContactHeld()
{
    if (damageList == nullptr) {
        pushByContact();
        return false;
    }
    for (uint32_t i = 0; i < damageList->getLoadedCount(); ++i)
        if (damageList->record(i).id == 0) {
            if (damageList->record(i).level == 0) return damageList->forceBreak(i, 1);
            break;
        }
    pushByContact();
    return true;
}

bool BehaviorBgBase::hasDamageLevel(uint8_t level) const
{
    return damageList != nullptr && damageList->findLevelById(level) >= 0;
}

bool BehaviorBgBase::forceDamageBreak(uint32_t index, uint8_t level)
{
    return damageList != nullptr && damageList->forceBreak(index, level);
}

bool BehaviorBgBase::countDownPushedLife()
{
    if (pushed == 0) return false;
    pushedLife -= 1.0f;
    return pushedLife < 0.0f;
}

void BehaviorBgBase::enableWithOptions(uint32_t options)
{
    if ((lockWord & 1) && !(options & 2)) return;
    objectFlags |= kObjActive;
    if (options & 1) {
        setCollisionEnable(true);
        if (rigidBodies != nullptr) {
            rigidBodies->setActive(1);
            rigidBodies->applyTransformFromObject(this);
        }
    }
}

void BehaviorBgBase::disableWithOptions(uint32_t options)
{
    if ((lockWord & 1) && !(options & 2)) return;
    objectFlags &= ~kObjActive;
    if (options & 1) setCollisionEnable(false);
}
