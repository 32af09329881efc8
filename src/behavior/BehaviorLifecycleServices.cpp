// Lifecycle services of the actor base class: effect broadcasts by
// controller id, the animation unit's end of frame and the release of the
// animation map.
#include "behavior/Behavior.h"

#include "animation/AnimationUnit.h"
#include "behavior/Entity.h"
#include "effect/EspControler.h"
#include "effect/EspCtrlCustomImpl.h"
#include "stage/StageServices.h"

void Behavior::notifyEspControlerById(uint32_t controllerId, float value)
{
    const auto* container = static_cast<const EspCtrlCustomImpl*>(espControlerContainer);
    if (container == nullptr) return;
    if (cEspControler* controler = container->findControler(controllerId)) controler->broadcastParams(value, 0.0f);
}

void Behavior::releaseAnimationMap()
{
    if (animationMap == nullptr) return;
    if (AnimationMapManager* maps = AnimationMapManager::getInstance()) maps->release(objectId, animationMap);
    animationMap = nullptr;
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
