#include "behavior/BehaviorPartsModel.h"

#include "animation/AnimationUnit.h"
#include "behavior/BehaviorWeapon.h"
#include "behavior/Entity.h"
#include "cut/CutServices.h"
#include "havok/collision/RigidBodyCollision.h"
#include "havok/collision/RigidBodyList.h"

const ObjClassInfo BehaviorPartsModel::kClassInfo{&BehaviorAppBase::kClassInfo};

const ObjClassInfo* BehaviorPartsModel::getClassInfo() const { return &kClassInfo; }

bool BehaviorPartsModel::setup()
{
    if (!BehaviorAppBase::setup()) return false;
    const uint32_t allContainers[3] = {1, 1, 1};
    createEffectContainers(allContainers);
    rigidBodyCustom = nullptr;
    for (RigidBodyList*& list : lists) list = nullptr;
    if (RigidBodyCollision* collision = loadKeyframedCollision(*this)) rigidBodies = collision;
    AnimationUnit* unit = getAnimation();
    if (unit != nullptr && unit->findMotionFile("0000") != nullptr) {
        unit->playMotion("0000", 0, 0.2f, 1.0f, 0, -1.0f, 1.0f);
        updateAnimation();
    }
    followMode = 0;
    ownerPart = -1;
    fullCopy = 0;
    requestPartsUpdate();
    if (rigidBodies != nullptr) rigidBodies->applyTransformFromObject(this);
    return true;
}

void BehaviorPartsModel::cleanup()
{
    for (RigidBodyList*& list : lists) {
        if (list != nullptr) list->releaseAll(false);
        delete list;
        list = nullptr;
    }
    if (rigidBodies != nullptr) {
        rigidBodies->removeFromWorld();
        delete rigidBodies;
        rigidBodies = nullptr;
    }
    releaseEspControlers();
    Behavior::cleanup();
}

void BehaviorPartsModel::resolveOwner()
{
    ownerEntity = ownerHandle.getEntity();
    ownerBehavior = ownerEntity != nullptr ? ownerEntity->getBehavior() : nullptr;
}

void BehaviorPartsModel::update()
{
    resolveOwner();
    Behavior::update();
}

void BehaviorPartsModel::postUpdate()
{
    updateAnimation();
    requestPartsUpdate();
    resolveOwner();
    followOwner();
    BehaviorAppBase::postUpdate();
}

void BehaviorPartsModel::lateUpdate()
{
    Behavior::lateUpdate();
    bool any = false;
    if (auto* custom = static_cast<RigidBodyList*>(rigidBodyCustom)) {
        custom->applyTransformToObject(*this);
        any = true;
    }
    for (RigidBodyList* list : lists)
        if (list != nullptr) {
            list->applyTransformToObject(*this);
            any = true;
        }
    if (any) requestPartsUpdate();
}

void BehaviorPartsModel::placeOnOwner()
{
    cObj* owner = ownerEntity != nullptr ? ownerEntity->getObj() : nullptr;
    if (owner == nullptr) return;
    partFlags |= cParts::kFlagPhysicsDriven;
    const cParts* reference = ownerPart != -1 ? owner->getParts(ownerPart) : nullptr;
    worldMatrix = reference != nullptr ? reference->worldMatrix : owner->worldMatrix;
    if ((followMode & kFollowParts) != 0 && (followMode & kFollowPartsSuppressed) == 0) {
        cParts* own = parts();
        for (uint16_t i = 0; own != nullptr && i < partsCount(); ++i) {
            const cParts* source = owner->getParts(own[i].partNumber);
            if (source == nullptr) continue;
            if (fullCopy != 0) {
                own[i].copyFrom(*source, false);
            } else {
                own[i].worldMatrix = source->worldMatrix;
            }
            own[i].partFlags |= cParts::kFlagPhysicsDriven;
        }
    }
    requestPartsUpdate();
}

void BehaviorPartsModel::driveBodies()
{
    if (rigidBodies != nullptr) rigidBodies->applyTransformFromObject(this);
    if (auto* custom = static_cast<RigidBodyList*>(rigidBodyCustom)) custom->applyTransformFromObject(*this);
    for (RigidBodyList* list : lists)
        if (list != nullptr) list->applyTransformFromObject(*this);
}

void BehaviorPartsModel::followOwner()
{
    if (ownerEntity == nullptr) return;
    placeOnOwner();
    driveBodies();
}

void BehaviorPartsModel::attachToOwner(Entity* owner, uint32_t cuttable)
{
    if (owner != nullptr) ownerHandle.set(owner);
    if (CutInfo* cut = getCutInfo()) cut->enableWord = cuttable;
    modelFlags = cuttable != 0 ? modelFlags & ~kModelNotCuttable : modelFlags | kModelNotCuttable;
    resolveOwner();
    if (owner != nullptr) placeOnOwner();
    driveBodies();
}

void BehaviorPartsModel::hookF(uint32_t, uint32_t)
{
    resolveOwner();
    if (ownerBehavior != nullptr) ownerBehavior->hookF(getTypeObjId(), 0);
}
