// The game object base: class records, the sixteen operations, collision
// system group, release, effect controller and scene name.
#include "model/ModelDraw.h"
#include "model/SceneModelSystem.h"
#include "model/Obj.h"

#include "model/ModelHooks.h"
#include "system/hash/NameHash.h"

const ObjClassInfo cObj::kClassInfo{nullptr};

cObj::~cObj()
{
    const ModelHooks& hooks = modelHooks();
    if (cutWork != nullptr && hooks.releaseCutWork) hooks.releaseCutWork(cutWork);
    cutWork = nullptr;
}

const ObjClassInfo* cObj::getClassInfo() const { return &kClassInfo; }

bool cObj::isKindOf(const ObjClassInfo* cls) const
{
    for (const ObjClassInfo* r = getClassInfo(); r != nullptr; r = r->parent)
        if (r == cls) return true;
    return false;
}

// Finding and building the model from the object's data comes with the
// object set-up; until then there is nothing to build from.

void cObj::release()
{
    if (effect == nullptr) return;
    const ModelHooks& hooks = modelHooks();
    if (hooks.fadeOutEffect) hooks.fadeOutEffect(effect, 1.0f, 0.0f);
    if (hooks.deleteEffect) hooks.deleteEffect(effect);
    effect = nullptr;
}

void cObj::updateParts() { requestPartsUpdate(); }
void cObj::enable() { objectFlags |= kObjActive; }
void cObj::disable() { objectFlags &= ~kObjActive; }
float cObj::getRate() { return 1.0f; }
void cObj::setParam(int32_t word) { paramWord = word; }

cObj* cObj::getIfAlive() { return (releaseFlags & (kReleaseDone | kReleaseRequested)) ? nullptr : this; }

uint32_t cObj::getSystemGroup() const
{
    if (groupOverridden) return overrideGroup;
    return systemGroupRecord ? *systemGroupRecord : 0;
}

uint32_t* cObj::getSystemGroupPtr() { return groupOverridden ? &overrideGroup : systemGroupRecord; }

void cObj::overrideSystemGroup(uint32_t group)
{
    savedGroup = systemGroupRecord ? *systemGroupRecord : 0;
    overrideGroup = group;
    groupOverridden = 1;
    onSystemGroupChange(group);
}

void cObj::restoreSystemGroup()
{
    if (!groupOverridden) return;
    overrideGroup = savedGroup;
    groupOverridden = 0;
    onSystemGroupChange(systemGroupRecord ? *systemGroupRecord : 0);
}

void cObj::requestRelease()
{
    if (entity != nullptr) {
        const ModelHooks& hooks = modelHooks();
        if (hooks.requestEntityRelease) hooks.requestEntityRelease(entity);
        return;
    }
    if (releaseFlags & kReleaseRequested) return;
    releaseFlags |= kReleaseRequested;
    disable();
    release();
}

bool cObj::isDrawable() const
{
    if (releaseFlags & (kReleaseDone | kReleaseRequested)) return false;
    if (objectFlags & (0x2u | 0x4u | 0x8u | 0x10000u)) return false;
    return meshCount != 0;
}

void cObj::dropDeadAttachTarget()
{
    if (attachTarget && (attachTarget->releaseFlags & (kReleaseDone | kReleaseRequested))) attachTarget = nullptr;
}

void cObj::fadeOutEffect(float time)
{
    const ModelHooks& hooks = modelHooks();
    if (effect && hooks.fadeOutEffect) hooks.fadeOutEffect(effect, time, 0.0f);
}

bool cObj::hasLiveEffect() const
{
    const ModelHooks& hooks = modelHooks();
    return effect != nullptr && hooks.isEffectLive != nullptr && hooks.isEffectLive(effect);
}

void cObj::forwardEffect()
{
    const ModelHooks& hooks = modelHooks();
    if (effect && hooks.forwardEffect) hooks.forwardEffect(effect);
}

void cObj::setSceneName(uint32_t hash)
{
    sceneNameHash = hash;
    SceneModelSystem::instance().addNamedObject(this);
}

bool cObj::hasSceneName(const char* text) const { return text != nullptr && sceneNameHash == NameHash(text); }

void cObj::updateModel()
{
    const ModelHooks& hooks = modelHooks();
    if (hooks.updateModel) hooks.updateModel(this, attachTarget);
}

void cObj::drawModel()
{
    if (!(modelFlags & kModelDrawn)) return;
    ModelDraw::submit(*this, SceneModelSystem::instance().frameFlags());
}

bool cObj::sharePartsOf(cObj* other)
{
    if (other == nullptr) return false;
    dataIdCopy = other->dataId;
    return cModelBase::sharePartsOf(other);
}
