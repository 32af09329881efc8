#include "behavior/BehaviorSmallClasses.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "animation/AnimationUnit.h"
#include "behavior/BehaviorWeapon.h"
#include "behavior/Entity.h"
#include "behavior/RigidBodyFollower.h"
#include "camera/CameraGame.h"
#include "havok/PhysicsLock.h"
#include "havok/collision/RigidBodyCollision.h"
#include "havok/collision/RigidBodyList.h"
#include "havok/phantom/PhantomManager.h"
#include "managers/GameWork.h"
#include "model/ModelMaterial.h"
#include "model/ObjId.h"
#include "phase/PhaseManager.h"
#include "stage/PathQuery.h"
#include "system/file/ErrorLog.h"
#include "system/math/Random.h"
#include "system/math/Matrix.h"
#include "system/math/Vector.h"
#include "system/save/SaveBlock.h"

namespace {

constexpr float kFrameSeconds = 0.016666668f;

Entity* currentPlayerEntity()
{
    PlayerManager* players = PlayerManager::getInstance();
    return players != nullptr ? players->getPlayerEntity() : nullptr;
}

cObj* objOf(const EntityHandle& handle)
{
    Entity* e = handle.getEntity();
    return e != nullptr ? e->getObj() : nullptr;
}

}  // namespace

// ------------------------------------------------------------------ BehaviorEs

const ObjClassInfo BehaviorEs::kClassInfo{&Behavior::kClassInfo};
const ObjClassInfo* BehaviorEs::getClassInfo() const { return &kClassInfo; }

bool BehaviorEs::setup()
{
    if (!Behavior::setup()) return false;
    AnimationUnit* unit = getAnimation();
    if (unit != nullptr) unit->setReady(true);
    if (objectId == 0x60014 && meshCount >= 2 && meshes != nullptr) meshes[1].flags &= ~cMesh::kHasMaterials;
    if (objectId == 0x60308 && meshCount >= 1 && meshes != nullptr) meshes[0].flags &= ~cMesh::kHasMaterials;
    return true;
}

void BehaviorEs::update()
{
    AnimationUnit* unit = getAnimation();
    if (unit == nullptr) return;
    unit->update();
    unit->processEvents();
}

void BehaviorEs::postUpdate()
{
    AnimationUnit* unit = getAnimation();
    if (unit != nullptr) unit->updatePost();
    refreshParts();
}

void BehaviorEs::lateUpdate()
{
    // The unit has no end-of-frame steps of its own yet; the base late
    // update steps the cloth.
    Behavior::lateUpdate();
}

// ---------------------------------------------------------------- EmAfterImage

const ObjClassInfo EmAfterImage::kClassInfo{&BehaviorAppBase::kClassInfo};
const ObjClassInfo* EmAfterImage::getClassInfo() const { return &kClassInfo; }

bool EmAfterImage::setup()
{
    if (!BehaviorAppBase::setup()) return false;
    setMeshDrawRates(*this, kDrawRate);
    return true;
}

void EmAfterImage::spawnLoverBand(int32_t kind, const Hw::cVec4& position, float value)
{
    bandKind = kind;
    bandPosition = position;
    bandValue = value;
    Entity* band = EntitySystem::instance().findEntityByName("loverBand", kLoverBandObjId);
    bandHandle.set(band);
    Behavior* actor = band != nullptr ? band->getBehavior() : nullptr;
    if (actor != nullptr) actor->setState(4, 0, 0, 0);
}

void EmAfterImage::clearLoverBand()
{
    bandKind = -1;
    bandHandle.reset();
}

// ---------------------------------------------------------------- BehaviorTest

const ObjClassInfo BehaviorTest::kClassInfo{&BehaviorAppBase::kClassInfo};
const ObjClassInfo* BehaviorTest::getClassInfo() const { return &kClassInfo; }

bool BehaviorTest::setup()
{
    if (!BehaviorAppBase::setup()) return false;
    if (AnimationUnit* unit = getAnimation()) unit->playMotion("000", 0, 0.2f, 1.0f, 0, -1.0f, 1.0f);
    return true;
}

void BehaviorTest::postUpdate()
{
    refreshParts();
    BehaviorAppBase::postUpdate();
}

// -------------------------------------------------------- BehaviorLockOnMarker

const ObjClassInfo BehaviorLockOnMarker::kClassInfo{&Behavior::kClassInfo};
const ObjClassInfo* BehaviorLockOnMarker::getClassInfo() const { return &kClassInfo; }

bool BehaviorLockOnMarker::setup()
{
    if (!Behavior::setup()) return false;
    stateWords[0] = 0;
    duration = remaining = -1.0f;
    return true;
}

void BehaviorLockOnMarker::cleanup()
{
    endMarker(0);
    endMarker(1);
    Behavior::cleanup();
}

void BehaviorLockOnMarker::update()
{
    Behavior::update();
    if (duration < 0.0f) return;
    remaining -= getTimeRate() * kFrameSeconds;
    if (remaining > 0.0f) return;
    if (stateWords[0] == 1) endMarker(0);
    if (stateWords[0] == 2) endMarker(1);
    stateWords[0] = 0;
}

void BehaviorLockOnMarker::postUpdate()
{
    Behavior::postUpdate();
    refreshParts();
}

void BehaviorLockOnMarker::hideFirstMarker()
{
    if (stateWords[0] != 1) return;
    duration = remaining = -1.0f;
    endMarker(0);
    stateWords[0] = 0;
}

void BehaviorLockOnMarker::hideSecondMarker()
{
    if (stateWords[0] != 2) return;
    endMarker(1);
    stateWords[0] = 0;
}

void BehaviorLockOnMarker::hideMarkers()
{
    duration = remaining = -1.0f;
    endMarker(0);
    endMarker(1);
    stateWords[0] = 0;
}

void BehaviorLockOnMarker::setMarkerPosition(const Hw::cVec4& where, bool restart)
{
    if (restart) remaining = duration;
    position = where;
}

// --------------------------------------------------------------- BehaviorDatsu

const ObjClassInfo BehaviorDatsu::kClassInfo{&Behavior::kClassInfo};
const ObjClassInfo* BehaviorDatsu::getClassInfo() const { return &kClassInfo; }

void BehaviorDatsu::stepTakeOut()
{
    switch (sequenceVariant) {
    case 1: stepTakeOut1(); break;
    case 2: stepTakeOut2(); break;
    case 3: stepTakeOut3(); break;
    default: stepTakeOut0(); break;
    }
}

// Phases 1 to 3 of the time-rate sequences (variants 0 and 3).
void BehaviorDatsu::stepTimeRatePhases(bool phaseGroupTest)
{
    if (stateWords[1] == 1) {
        if (entity != nullptr) SlowRateSetRate(entity->getTimeRateRef(), 1);
        link.linkValue = 214.0f;
        link.linkWord = 0;
        if (AnimationUnit* unit = getAnimation()) unit->motionUnit.setRate(0, 0.0f);
        stateWords[1] = 2;
    }
    if (stateWords[1] == 2) {
        const bool groupC = phaseGroupTest && SaveBlock::isPhaseGroupC(PhaseManager::currentPhase());
        if (!groupC && link.age > kAgeLimit) {
            link.screenTracking = 0;
            disable();
            stateWords[1] = 3;
        }
        return;
    }
    if (stateWords[1] == 3 && link.age > kAgeEnd) setState(2, 0, 0, 0);
}

void BehaviorDatsu::stepTakeOut0() { stepTimeRatePhases(true); }
void BehaviorDatsu::stepTakeOut3() { stepTimeRatePhases(false); }

// Phases 1 and 2 of the motion sequences (variants 1 and 2).
void BehaviorDatsu::stepPhaseAfterMotion()
{
    if (stateWords[1] == 1) {
        if (link.age > kAgeLimit) {
            stateWords[1] = 2;
            link.screenTracking = 0;
        }
        return;
    }
    if (stateWords[1] == 2 && link.age > kAgeEnd) setState(2, 0, 0, 0);
}

void BehaviorDatsu::stepTakeOut1()
{
    if (stateWords[1] == 0) {
        link.linkValue = 214.0f;
        if (AnimationUnit* unit = getAnimation()) unit->playMotion("0001", 0, 0.2f, 1.0f, 0, -1.0f, 1.0f);
        stateWords[1] = 1;
        clothWord = 0;
    }
    stepPhaseAfterMotion();
}

void BehaviorDatsu::stepTakeOut2()
{
    if (stateWords[1] == 0) {
        Entity* linked = link.linkHandle.getEntity();
        if (linked != nullptr && linked->getBehavior() != nullptr) linked->getBehavior()->setState(1, 0, 0, 0);
        link.linkValue = 214.0f;
        if (AnimationUnit* unit = getAnimation()) unit->playMotion("0001", 0, 0.2f, 1.0f, 0, -1.0f, 1.0f);
        stateWords[1] = 1;
    }
    stepPhaseAfterMotion();
}

uint32_t BehaviorDatsu::datsuColor(int32_t kind, float timer)
{
    switch (kind) {
    case 1: return 0xFFFF0000u;
    case 2: return 0xFFFFFF00u;
    case 3: return 0xFFFFFFFFu;
    case 4: break;
    default: return 0xFF00FFFFu;
    }
    const float a = 6.2831855f * timer / kColorPeriod;
    // The sum can pass 255; only its low 8 bits count.
    auto channel = [](float angle) { return uint32_t(int32_t((std::sin(angle) + 1.0f) * 136.0f)) & 0xFFu; };
    return 0xFF000000u | channel(a + 5.2359877f) << 16 | channel(a + 3.1415927f) << 8 | channel(a + 1.0471976f);
}

uint32_t BehaviorDatsu::datsuEffectId(int32_t kind)
{
    switch (kind) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 4;
    case 4: return 3;
    default: return 0;
    }
}

void BehaviorDatsu::updateDatsuColor(float globalRate)
{
    colorTimer += globalRate;
    if (colorTimer > kColorPeriod) colorTimer = 0.0f;
    const uint32_t c = datsuColor(colorKind, colorTimer);
    const float rgba[4] = {float((c >> 16) & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f, float(c & 0xFF) / 255.0f,
                           float(c >> 24) / 255.0f};
    auto colourMeshes = [&](const char* text) {
        for (uint32_t i = 0; meshes != nullptr && i < meshCount; ++i) {
            const char* name = meshes[i].name();
            if (name != nullptr && std::strstr(name, text) != nullptr)
                std::memcpy(meshes[i].baseColour, rgba, sizeof rgba);
        }
    };
    if (sequenceVariant == 0) {
        colourMeshes("blue_dai");
        colourMeshes("blue_tyu");
    } else if (sequenceVariant == 3) {
        colourMeshes("light_mesh");
    }
    if (meshVisibilityHold != 0) return;
    for (uint32_t i = 0; meshes != nullptr && i < meshCount; ++i) {
        const char* name = meshes[i].name();
        if (name != nullptr && (std::strcmp(name, "naizou_dai") == 0 || std::strcmp(name, "blue_dai") == 0))
            meshes[i].flags |= cMesh::kHasMaterials;
    }
}

void BehaviorDatsu::setDatsuEffect()
{
    setEspParamsById(datsuEffectId(colorKind), 0.0f, 0.0f);
}

void BehaviorDatsu::startDatsuMode1() { setState(1, 0, 0, 0); }

// ---------------------------------------------------------- BehaviorBulletBase

const ObjClassInfo BehaviorBulletBase::kClassInfo{&Behavior::kClassInfo};
const ObjClassInfo* BehaviorBulletBase::getClassInfo() const { return &kClassInfo; }

void BehaviorBulletBase::fillDefaultIds(uint32_t* entries, uint32_t, int32_t count)
{
    for (int32_t i = 0; entries != nullptr && i < count; ++i) entries[i * 3] = kDefaultPieceId;
}

void BehaviorBulletBase::setTarget(Entity* target, int32_t part, const Hw::cVec4& offset)
{
    targetHandle.set(target);
    targetPart = part;
    targetOffset = offset;
}

void BehaviorBulletBase::postUpdate()
{
    if (targetFlag != 0) {
        cObj* target = objOf(targetHandle);
        const cParts* part = target != nullptr ? target->getParts(targetPart) : nullptr;
        if (part != nullptr) {
            partFlags |= cParts::kFlagPhysicsDriven;
            Hw::cMatrix offset;
            MatrixTranslation(&offset, targetOffset.x, targetOffset.y, targetOffset.z);
            MatrixMultiply(&worldMatrix, offset, part->worldMatrix);
        }
    }
    Behavior::postUpdate();
    updateAnimation();
    if (rigidBodyCustom != nullptr)
        requestPartsUpdate();
    else
        refreshParts();
    driveCustomBodies();
}

void BehaviorBulletBase::lateUpdate()
{
    Behavior::lateUpdate();
    driveCustomBodies();
}

void BehaviorBulletBase::driveCustomBodies()
{
    auto* custom = static_cast<RigidBodyList*>(rigidBodyCustom);
    if (bodyPart != -1 && custom != nullptr) custom->applyTransformFromObject(*this);
}

void BehaviorBulletBase::stepRemoval()
{
    if (removalWord != 0 && stateWords[0] < 5) stateWords[0] = kModeRemoved;
}

void BehaviorBulletBase::stepOwnerWatch()
{
    if (stateWords[0] == 0) {
        stateWords[0] = 1;
        return;
    }
    if (stateWords[0] == 1 && tiedToOwner != 0 && ownerHandle.getEntity() == nullptr) requestRelease();
}

int32_t BehaviorBulletBase::dropCountOf(int32_t kind)
{
    switch (kind) {
    case 2: return 1;
    case 3: return gRandom.RandomRangeInt(1, 2);
    case 4: return gRandom.RandomRangeInt(1, 5);
    case 5: return gRandom.RandomRangeInt(10, 20);
    default: return 0;
    }
}

void BehaviorBulletBase::setupPhysics()
{
    if (RigidBodyCollision* collision = loadKeyframedCollision(*this)) {
        collision->setCollisionEnabled(0);
        collision->setAllTransform(this);
        collision->setSystemGroup(getSystemGroup());
        collision->setFlagsAll(256u | 128u);
        delete rigidBodies;
        rigidBodies = collision;
    }
    if (bulletKind == kKindStartStep) {
        startValues[0] = 4.0f;
        startValues[1] = 0.5f;
        startFlags |= 0x800u;
        startFlags2 |= 0x10000000u;
    }
    PhantomManager* phantoms = PhantomManager::getInstance();
    if (phantoms == nullptr) return;
    GlobalLockScope lock;
    phantom = phantoms->createSphere(position, kPhantomRadius, kPhantomLayer, getSystemGroup(), true);
}

void BehaviorBulletBase::releaseHeldEntities()
{
    for (EntityHandle& h : held) {
        if (Entity* e = h.getEntity()) {
            e->requestRelease();
            h.reset();
        }
    }
}

int32_t BehaviorBulletBase::runPathQuery(bool towardBlock)
{
    if (pathId == kNoPath) return 0;
    PathQuery query;
    query.position = position;
    query.pathId = pathId;
    query.pathSubId = pathSubId;
    if (towardBlock) {
        query.block = pathBlock;
    } else if (hasTargetPoint != 0) {
        query.hasTarget = true;
        query.target = targetPoint;
        query.targetPart = targetPointPart;
    }
    const int32_t result = query.run();
    pathResult = query.resultWord;
    return result;
}

int32_t BehaviorBulletBase::queryPathPoint(const Hw::cVec4& point) const
{
    return pathId == kNoPath ? 0 : PathQuery::queryPoint(point);
}

void BehaviorBulletBase::setCollisionEnable(bool on)
{
    Behavior::setCollisionEnable(on);
    // Off moves each body to the no-collision layer 31.
    if (rigidBodies != nullptr) rigidBodies->setCollisionEnabled(on ? 1 : 0);
}

// -------------------------------------------------------------- BehaviorBalkan

const ObjClassInfo BehaviorBalkan::kClassInfo{&BehaviorBulletBase::kClassInfo};
const ObjClassInfo* BehaviorBalkan::getClassInfo() const { return &kClassInfo; }

void BehaviorBalkan::onBulletHitRecord(const void* hitRecord, uint32_t)
{
    const Hit* hit = static_cast<const Hit*>(hitRecord);
    if (hit == nullptr) return;
    for (auto& group : records)
        for (ProjectileRecord& r : group)
            if ((r.activeBits & 1u) != 0 && r.id == hit->id) {
                r.hit = 1;
                r.position = hit->position;
            }
}

// -------------------------------------------------------------- BehaviorCamera

const ObjClassInfo BehaviorCamera::kClassInfo{&BehaviorAppBase::kClassInfo};
const ObjClassInfo* BehaviorCamera::getClassInfo() const { return &kClassInfo; }

namespace {

bool formatName(char (&out)[BehaviorCamera::kNameSize], const char* what, int written)
{
    if (written >= 0 && written < int(BehaviorCamera::kNameSize)) return true;
    out[0] = '\0';
    Hw::cErrorLog::instance().warning("camera motion name of %s does not fit", what);
    return false;
}

}  // namespace

bool BehaviorCamera::formatMotionFile(char (&out)[kNameSize], const char* typeText, uint32_t number)
{
    return formatName(out, typeText, std::snprintf(out, kNameSize, "%s_%04x.mot", typeText, number));
}

bool BehaviorCamera::formatMotionName(char (&out)[kNameSize], uint32_t number)
{
    return formatName(out, "a motion", std::snprintf(out, kNameSize, "%04x", number));
}

bool BehaviorCamera::formatEventFile(char (&out)[kNameSize], uint32_t number)
{
    return formatName(out, "an event motion", std::snprintf(out, kNameSize, "ET0002_%04x.mot", number));
}

float BehaviorCamera::controlSpeed(int32_t mode, float playerX, float pointX, float tolerance, float delta)
{
    if (mode == -1) return 1.0f;
    if (playerX - pointX > tolerance && (mode & 1) != 0) return 1.0f + delta;
    if (pointX - playerX > tolerance && (mode & 2) != 0) return 1.0f - delta;
    return 1.0f;
}

float BehaviorCamera::progressBlend(float z, float from, float to)
{
    const float lo = std::fmin(from, to), hi = std::fmax(from, to);
    const float clamped = std::fmin(std::fmax(z, lo), hi);
    const float span = std::fabs(to - from);
    const float blend = span > 0.0f ? std::fabs(clamped - from) / span : 0.0f;
    return 2.0f * blend - 1.0f;
}

bool BehaviorCamera::setup()
{
    if (!BehaviorAppBase::setup()) return false;
    if (entity != nullptr) SlowRateSetRate(entity->getTimeRateRef(), 3);
    setTransform(position, angles, scale);
    playState = 1;
    speedMode = -1;
    keepCameraFlag = 1;
    return true;
}

void BehaviorCamera::cleanup()
{
    if (getAnimation() != nullptr)
        if (cCameraGame* camera = cCameraGame::instance()) camera->startInterpolation(0);
    Behavior::cleanup();
}

bool BehaviorCamera::playCameraMotion(uint32_t number, float startFrame, uint32_t flags)
{
    progressTracking = 0;
    motionNumber = number;
    playFlags = flags;
    playState = 1;
    AnimationUnit* unit = getAnimation();
    if (entity == nullptr || unit == nullptr) return false;
    unit->setReady(true);
    unit->setFlag(-1, kCameraDrivenFlag, true);
    char type[kNameSize] = {};
    objIdToString(type, sizeof type, getTypeObjId() & 0xFFFFFFu, 0);
    char file[kNameSize], name[kNameSize];
    if (!formatMotionFile(file, type, number) || !formatMotionName(name, number)) return false;
    const uint32_t index = filePackage.findFileIndexExact(file);
    int32_t id;
    if (index != Hw::cFilePackage::kNoFile)
        id = unit->startMotion(Animation::MotionImage{filePackage.getFileData(index), filePackage.getFileSize(index)},
                               name, 0, 0.0f, 1.0f, flags, -1.0f, 1.0f);
    else
        id = unit->playMotion(name, 0, 0.0f, 1.0f, flags, -1.0f, 1.0f);
    if (id < 0) return false;
    if (unit->isReady()) unit->motionUnit.setFrame(id, startFrame * kFrameSeconds);
    playState = 0;
    return true;
}

void BehaviorCamera::playBridgeRun(const char* name1, const char* name2, const char* name3)
{
    if (AnimationUnit* unit = getAnimation()) {
        unit->setReady(true);
        unit->setFlag(-1, kCameraDrivenFlag, true);
    }
    playMotionNode("BridgeRun", 0.0f, kPlayOnce, 0);
    const char* names[3] = {name1, name2, name3};
    const int32_t fifth[3] = {0, 1, -1};
    for (int i = 0; i < 3; ++i) playMotionByName(-1, 0, 0, 0, fifth[i], names[i], 0.0f, kPlayOnce);
}

void BehaviorCamera::stopCameraMotion()
{
    playState = 1;
    if (AnimationUnit* unit = getAnimation()) {
        unit->setReady(false);
        unit->setFlag(-1, kCameraDrivenFlag, false);
    }
    linkedHandle.reset();
    if (cCameraGame* camera = cCameraGame::instance()) camera->overrideVector = {{0.0f, 1.0f, 0.0f}, 0.0f};
}

void BehaviorCamera::update()
{
    if (playState != 0) {
        Behavior::update();
        return;
    }
    cCameraGame* camera = cCameraGame::instance();
    auto track = [&] {
        if (progressTracking != 0) {
            Entity* player = currentPlayerEntity();
            if (player != nullptr) lastBlend = progressBlend(player->getPosition()->z, progressFrom, progressTo);
            if (AnimationUnit* unit = getAnimation()) unit->motionUnit.setBlendParameter(0, lastBlend, 0.0f, 0.0f);
        }
        if (keepCameraFlag == 0 && camera != nullptr) camera->motionFlag = 1;
    };
    if ((playFlags & kPlayOnce) == 0) {
        track();
        Behavior::update();
        return;
    }
    Entity* linked = linkedHandle.getEntity();
    Entity* player = currentPlayerEntity();
    if (speedMode != -1 && (speedMode & 3) != 0 && linked != nullptr && player != nullptr && linked->getObj()) {
        const cParts* point = linked->getObj()->getParts(0);
        const float pointX = point != nullptr ? point->worldMatrix.m[3][0] : linked->getPosition()->x;
        lastSpeed = controlSpeed(speedMode, player->getPosition()->x, pointX, speedTolerance, speedDelta);
        for (AnimationUnit* driven : {getAnimation(), linked->getAnimation()})
            if (driven != nullptr && driven->isReady()) driven->motionUnit.setSpeed(0, lastSpeed);
    }
    AnimationUnit* unit = getAnimation();
    const bool ended = unit == nullptr || unit->motionUnit.isEnd(0);
    if (ended && speedMode == -1) {
        stopCameraMotion();
        Behavior::update();
        return;
    }
    track();
    Behavior::update();
}

void BehaviorCamera::postUpdate()
{
    if (playState >= 2) return;
    BehaviorAppBase::postUpdate();
    if (playState == 0) updateAnimation();
}
