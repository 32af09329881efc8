// Member services of the actor base class: effect broadcasts by controller
// id, riding on a parent, and the release of members held through managers.
#include "behavior/Behavior.h"

#include "animation/AnimationUnit.h"
#include "battle/BattleServices.h"
#include "behavior/Entity.h"
#include "effect/EspControler.h"
#include "effect/EspCtrlCustomImpl.h"
#include "stage/StageServices.h"
#include "system/math/Matrix.h"
#include "system/mem/Heap.h"

void Behavior::notifyEspControlerById(uint32_t controllerId, float value)
{
    const auto* container = static_cast<const EspCtrlCustomImpl*>(espControlerContainer);
    if (container == nullptr) return;
    if (cEspControler* controler = container->findControler(controllerId)) controler->broadcastParams(value, 0.0f);
}

void Behavior::updateAttachment()
{
    if (attached == 0) return;
    Entity* parent = parentHandle.getEntity();
    cObj* parentObj = parent != nullptr ? parent->getObj() : nullptr;
    if (parentObj == nullptr) return;
    const Hw::cMatrix* parentMatrix = &parentObj->worldMatrix;
    if (parentPartIndex != kParentWholeModel) {
        const cParts* part = parentObj->getParts(int32_t(parentPartIndex));
        if (part == nullptr) return;
        parentMatrix = &part->worldMatrix;
    } else if (Behavior* parentActor = parent->getBehavior(); parentActor != nullptr && !canCallDirect(parentActor)) {
        // The parent runs in this bucket: ride on its matrix as the frame
        // began (the parent is meant to sit in an earlier bucket).
        parentMatrix = &parentActor->snapshot().worldMatrix;
    }
    Hw::cMatrix scaling, rotationMatrix, local;
    MatrixScaling3(&scaling, scale);
    MatrixFromEuler(&rotationMatrix, angles, 5);
    MatrixMultiply(&local, scaling, rotationMatrix);
    local.m[3][0] = position.x;
    local.m[3][1] = position.y;
    local.m[3][2] = position.z;
    MatrixMultiply(&worldMatrix, local, *parentMatrix);
    partFlags |= kFlagPhysicsDriven;
    requestPartsUpdate();
}

void Behavior::releaseHeldMembers()
{
    if (animationMap != nullptr) {
        if (AnimationMapManager* maps = AnimationMapManager::getInstance()) maps->release(objectId, animationMap);
        animationMap = nullptr;
    }
    if (battleParameter != nullptr) {
        if (BattleParameterManager* parameters = BattleParameterManager::getInstance())
            parameters->release(objectId, battleParameter);
        battleParameter = nullptr;
    }
    if (pathCursor != nullptr) {
        Hw::deallocate(pathCursor, 0);
        pathCursor = nullptr;
    }
}

void Behavior::finishAnimationFrame()
{
    AnimationUnit* animation = entity != nullptr ? entity->getAnimation() : nullptr;
    if (animation == nullptr || !animation->isReady() || !animation->postControl.prepareAndApply()) return;
    updateChangedParts();
    constexpr uint16_t kMarks = cParts::kFlagChanged | cParts::kFlagUpdated;
    partFlags &= uint16_t(~kMarks);
    cPartsBlock& block = partsOwner()->partsBlock;
    for (uint32_t i = 0; i < block.count; ++i) block.records[i].partFlags &= uint16_t(~kMarks);
}
