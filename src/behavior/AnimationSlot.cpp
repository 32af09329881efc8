// Animation slots: every motion an actor starts is remembered with the
// animation-map id that started it, so that the once-a-frame animation step
// can end the effects and retire the collisions tied to an animation that
// has stopped. The play forms turn map ids into motions through the
// actor's animation map.
#include <cstdio>
#include <cstring>

#include "animation/AnimationUnit.h"
#include "battle/BattleServices.h"
#include "battle/Collision.h"
#include "behavior/Behavior.h"
#include "behavior/BehaviorMemberHeap.h"
#include "behavior/Entity.h"
#include "model/ObjId.h"
#include "phase/PhaseManager.h"
#include "stage/AnimationMap.h"
#include "stage/StageServices.h"
#include "system/mem/ResourceHeaps.h"
#include "system/file/ErrorLog.h"
#include "system/save/SaveBlock.h"

namespace {
AnimationUnit* readyAnimation(const Behavior& b)
{
    AnimationUnit* a = b.entity != nullptr ? b.entity->getAnimation() : nullptr;
    return a != nullptr && a->isReady() ? a : nullptr;
}

Behavior::AnimationSlot* slotOfHandle(Behavior::AnimationSlotList* slots, int32_t handle)
{
    if (slots == nullptr) return nullptr;
    for (uint32_t i = 0; i < slots->count; ++i)
        if (slots->entries[i].handle == handle) return &slots->entries[i];
    return nullptr;
}

void eraseSlot(Behavior::AnimationSlotList& slots, uint32_t i)
{
    for (uint32_t j = i + 1; j < slots.count; ++j) slots.entries[j - 1] = slots.entries[j];
    --slots.count;
}

int32_t tagMapId(Behavior& b, int32_t handle, int32_t mapId)
{
    if (handle == -1) return -1;
    if (Behavior::AnimationSlot* s = slotOfHandle(b.getAnimationSlotList(), handle)) s->mapId = mapId;
    return handle;
}
}  // namespace

int32_t Behavior::startMotion(const char* motion, int32_t slot, float interpolation, float speed, uint32_t flags,
                              float startFrame, float rate)
{
    AnimationUnit* animation = entity != nullptr ? entity->getAnimation() : nullptr;
    if (animation == nullptr || motion == nullptr) return -1;
    const int32_t handle = animation->playMotion(motion, slot, interpolation, speed, flags, startFrame, rate);
    const uint32_t phase = PhaseManager::currentPhase();
    if ((SaveBlock::isPhaseGroupC(phase) || SaveBlock::isPhaseGroupD(phase)) && (flags & kMotionNoSequence) == 0) {
        char objName[16] = {};
        objIdToString(objName, sizeof objName, static_cast<eObjId>(getTypeObjId()) & 0xFFFFFFu, 0);
        char sequence[65];
        std::snprintf(sequence, sizeof sequence, "%s_%s", objName, motion);
        if (animation->isReady() && handle != -1) animation->addSequence(handle, sequence);
    }
    if (handle != -1) recordAnimationSlot(handle, motion);
    animation->rates[0] = animation->rates[1] = animation->rates[2] = 1.0f;
    animation->controlFlags &= ~1u;
    onMotionStart(motion);
    motionStarted = 1;
    return handle;
}

bool Behavior::recordAnimationSlot(int32_t handle, const char* name)
{
    if (name == nullptr || std::strlen(name) >= sizeof(AnimationSlot::motionName)) {
        Hw::cErrorLog::instance().warning("actor %08x: motion name \"%.40s\" not recorded (more than %zu characters)",
                                          objectId, name ? name : "", sizeof(AnimationSlot::motionName) - 1);
        return false;
    }
    if (animationSlots == nullptr) animationSlots = newOnBehaviorHeap<AnimationSlotList>();
    AnimationSlotList* slots = getAnimationSlotList();
    if (slots == nullptr) return false;
    if (AnimationSlot* s = slotOfHandle(slots, handle)) {
        s->previousTime = 0.0f;
        std::strcpy(s->motionName, name);
        return true;
    }
    if (slots->count >= AnimationSlotList::kCapacity) {
        Hw::cErrorLog::instance().warning("actor %08x: all %u animation slots taken, \"%s\" not recorded", objectId,
                                          AnimationSlotList::kCapacity, name);
        return false;
    }
    AnimationSlot& record = slots->entries[slots->count++];
    record = AnimationSlot{};
    record.handle = handle;
    std::strcpy(record.motionName, name);
    return true;
}

// ---------------------------------------------------------------- map entries

const AnimationMap::Unit* Behavior::findMapEntry(int32_t mapId) const
{
    const AnimationMap* map = getAnimationMap();
    return map != nullptr ? map->find(mapId) : nullptr;
}

namespace {
// A field of a map entry; the default for an id without entry.
template <class T, class Field>
T entryField(const Behavior& b, int32_t mapId, Field field, T none)
{
    const AnimationMap::Unit* e = b.findMapEntry(mapId);
    return e != nullptr ? T(field(*e)) : none;
}
}  // namespace

const char* Behavior::getMapMotion(int32_t mapId) const
{
    return entryField<const char*>(*this, mapId, [](const AnimationMap::Unit& e) { return e.motionName; }, nullptr);
}
uint32_t Behavior::isMapEntryLooping(int32_t mapId) const
{
    return entryField<uint32_t>(*this, mapId, [](const AnimationMap::Unit& e) { return e.loop; }, 0);
}
float Behavior::getMapInterpolation(int32_t mapId) const
{
    return entryField<float>(*this, mapId, [](const AnimationMap::Unit& e) { return e.interpolation; }, 0.0f);
}
float Behavior::getMapStartFrame(int32_t mapId) const
{
    return entryField<float>(*this, mapId, [](const AnimationMap::Unit& e) { return e.startFrame; }, 0.0f);
}
uint32_t Behavior::getMapFlagA(int32_t mapId) const
{
    return entryField<uint32_t>(*this, mapId, [](const AnimationMap::Unit& e) { return e.flagA; }, 0);
}
uint32_t Behavior::getMapFlagB(int32_t mapId) const
{
    return entryField<uint32_t>(*this, mapId, [](const AnimationMap::Unit& e) { return e.flagB; }, 0);
}
uint32_t Behavior::getMapFlagC(int32_t mapId) const
{
    return entryField<uint32_t>(*this, mapId, [](const AnimationMap::Unit& e) { return e.flagC; }, 0);
}

namespace {
uint32_t entryFlags(const AnimationMap::Unit& e)
{
    return (e.flagA ? 0x10000u : 0u) | (e.flagB ? 0x20000u : 0u) | (e.flagC ? 64u : 0u) |
           (e.loop ? 0u : Behavior::kMotionOnce);
}
}  // namespace

uint32_t Behavior::getMapEntryFlags(int32_t mapId) const
{
    const AnimationMap::Unit* e = findMapEntry(mapId);
    return e != nullptr ? entryFlags(*e) : 0;
}

// ---------------------------------------------------------------- play forms

namespace {
// The node already playing the motion, else a new start.
int32_t startIfNotActive(Behavior& b, const char* motion, int32_t slot, float interpolation, float speed,
                         uint32_t flags, float startFrame, float rate)
{
    AnimationUnit* animation = b.entity != nullptr ? b.entity->getAnimation() : nullptr;
    if (animation == nullptr || motion == nullptr) return -1;
    const int32_t playing = animation->motionUnit.findNodeByName(motion);
    if (playing != -1 && !animation->motionUnit.isEnd(playing)) return playing;
    return b.startMotion(motion, slot, interpolation, speed, flags, startFrame, rate);
}
}  // namespace

int32_t Behavior::playAnimation(int32_t mapId, int32_t slot, float interpolation, float speed, uint32_t flags,
                                float startFrame, float rate)
{
    const char* motion = getMapMotion(mapId);
    if (motion == nullptr) return -1;
    return tagMapId(*this, startMotion(motion, slot, interpolation, speed, flags, startFrame, rate), mapId);
}

int32_t Behavior::playAnimationIfNotActive(int32_t mapId, int32_t slot, float interpolation, float speed,
                                           uint32_t flags, float startFrame, float rate)
{
    const char* motion = getMapMotion(mapId);
    if (motion == nullptr) return -1;
    return tagMapId(*this, startIfNotActive(*this, motion, slot, interpolation, speed, flags, startFrame, rate), mapId);
}

int32_t Behavior::playAnimationDefault(int32_t mapId)
{
    const AnimationMap::Unit* e = findMapEntry(mapId);
    if (e == nullptr) return -1;
    return tagMapId(*this, startMotion(e->motionName, 0, e->interpolation, 1.0f, getMapEntryFlags(mapId), e->startFrame, 1.0f),
                    mapId);
}

namespace {
// The entry's defaults, with the interpolation or start frame given, when
// the motion is not active yet.
int32_t playDefaultIfNotActive(Behavior& b, int32_t mapId, const float* interpolation, const float* startFrame)
{
    const AnimationMap::Unit* e = b.findMapEntry(mapId);
    if (e == nullptr) return -1;
    const int32_t handle = startIfNotActive(b, e->motionName, 0, interpolation ? *interpolation : e->interpolation, 1.0f,
                                            b.getMapEntryFlags(mapId), startFrame ? *startFrame : e->startFrame, 1.0f);
    return tagMapId(b, handle, mapId);
}
}  // namespace

int32_t Behavior::playAnimationDefaultWithInterpolation(int32_t mapId, float interpolation)
{
    return playDefaultIfNotActive(*this, mapId, &interpolation, nullptr);
}

int32_t Behavior::playAnimationDefaultWithStartFrame(int32_t mapId, float startFrame)
{
    return playDefaultIfNotActive(*this, mapId, nullptr, &startFrame);
}

namespace {
// Starts an entry of another entity's animation map through start (the
// entry's motion name given) and tags the own slot with the map id; -1
// without that map or entry.
template <class Start>
int32_t playFromEntityMap(Behavior& b, Entity* other, int32_t mapId, Start start)
{
    const Behavior* owner = other != nullptr ? other->getBehavior() : nullptr;
    const AnimationMap* map = owner != nullptr ? owner->getAnimationMap() : nullptr;
    const AnimationMap::Unit* e = map != nullptr ? map->find(mapId) : nullptr;
    return e != nullptr ? tagMapId(b, start(*e), mapId) : -1;
}
}  // namespace

int32_t Behavior::playEntityAnimationDefault(int32_t mapId, Entity* other)
{
    return playFromEntityMap(*this, other, mapId, [&](const AnimationMap::Unit& e) {
        return playMotionOfEntity(other, e.motionName, 0, e.interpolation, 1.0f, entryFlags(e), e.startFrame, 1.0f);
    });
}

int32_t Behavior::playAnimationFromEntityMap(int32_t mapId, Entity* other, int32_t slot, float interpolation,
                                             float speed, uint32_t flags, float startFrame, float rate)
{
    return playFromEntityMap(*this, other, mapId, [&](const AnimationMap::Unit& e) {
        return playMotionOfEntity(other, e.motionName, slot, interpolation, speed, flags, startFrame, rate);
    });
}

int32_t Behavior::playAnimationFromEntityMapWithObjId(uint32_t objId, int32_t mapId, Entity* other, int32_t slot,
                                                      float interpolation, float speed, uint32_t flags,
                                                      float startFrame, float rate)
{
    return playFromEntityMap(*this, other, mapId, [&](const AnimationMap::Unit& e) {
        return playMotionOfEntityById(other, objId, e.motionName, slot, interpolation, speed, flags, startFrame, rate);
    });
}

int32_t Behavior::playAnimationFromEntityMapIfNotActive(int32_t mapId, Entity* other, int32_t slot,
                                                        float interpolation, float speed, uint32_t flags,
                                                        float startFrame, float rate)
{
    return playFromEntityMap(*this, other, mapId, [&](const AnimationMap::Unit& e) {
        const int32_t own = findMotionNodeByName(e.motionName);
        return own != -1 ? own
                         : playMotionOfEntity(other, e.motionName, slot, interpolation, speed, flags, startFrame, rate);
    });
}

int32_t Behavior::playAnimationFromEntityMapByOwnId(int32_t mapId, Entity* other, int32_t slot, float interpolation,
                                                    float speed, uint32_t flags, float startFrame, float rate)
{
    return playFromEntityMap(*this, other, mapId, [&](const AnimationMap::Unit& e) {
        return playMotionOfEntityByOwnId(other, e.motionName, slot, interpolation, speed, flags, startFrame, rate);
    });
}

int32_t Behavior::playAnimationFromEntityMapOnSlotByOwnId(int32_t, int32_t mapId, Entity* other, int32_t slot,
                                                          float interpolation, float speed, uint32_t flags,
                                                          float startFrame, float rate)
{
    return playFromEntityMap(*this, other, mapId, [&](const AnimationMap::Unit& e) {
        return playMotionOfEntityOnSlot(other, e.motionName, slot, interpolation, speed, flags, startFrame, rate);
    });
}

int32_t Behavior::startMotionIfNotActiveOnce(const char* motion, int32_t slot, float interpolation, float speed,
                                             uint32_t flags, float startFrame, float rate)
{
    return startIfNotActive(*this, motion, slot, interpolation, speed, flags | kMotionOnce, startFrame, rate);
}

int32_t Behavior::startMotionOnce(const char* motion, int32_t slot, float interpolation, float speed, uint32_t flags,
                                  float startFrame, float rate)
{
    return startMotion(motion, slot, interpolation, speed, flags | kMotionOnce, startFrame, rate);
}

int32_t Behavior::startMotionIfNotActive(const char* motion, int32_t slot, float interpolation, float speed,
                                         uint32_t flags, float startFrame, float rate)
{
    if (slot == -1) return -1;
    return startIfNotActive(*this, motion, slot, interpolation, speed, flags, startFrame, rate);
}

void Behavior::loadAnimationMap()
{
    delete getAnimationSlotList();
    animationSlots = nullptr;
    AnimationUnit* animation = entity != nullptr ? entity->getAnimation() : nullptr;
    if (animation == nullptr) return;
    animation->setReady(true);
    animationSlots = newOnBehaviorHeap<AnimationSlotList>();
    AnimationMapManager* store = AnimationMapManager::getInstance();
    if (store == nullptr) return;
    const uint32_t type = getTypeObjId();
    if (animationMap != nullptr) store->release(type, animationMap);
    animationMap = store->acquire(type, filePackage);
}

int32_t Behavior::playAnimationMapRate(int32_t mapId)
{
    if (animationMap == nullptr) return -1;
    return playAnimationDefaultWithStartFrame(mapId, getMapStartFrame(mapId));
}

// ---------------------------------------------------------------- the frame step

void Behavior::updateAnimation() { stepAnimationSlots(); }

void Behavior::stepAnimationSlots()
{
    AnimationUnit* animation = readyAnimation(*this);
    if (animation == nullptr) return;
    motionStarted = 0;
    if (AnimationSlotList* slots = getAnimationSlotList()) {
        for (uint32_t i = 0; i < slots->count;) {
            AnimationSlot& s = slots->entries[i];
            s.previousTime = animation->getMotionTime(s.handle);
            if (animation->motionUnit.findNodeByName(s.motionName) != -1) {
                s.stale = 0;
            } else if (s.stale != 0) {
                eraseSlot(*slots, i);
                continue;
            } else {
                s.stale = 1;
            }
            ++i;
        }
    }
    animation->update();
    animation->processEvents();
    animation->updatePost();
    if (EffectIntegrationList* effects = effectIntegrationList()) {
        for (uint32_t i = 0; i < effects->size();) {
            const EffectIntegrationContainer& e = (*effects)[i];
            if (e.mapId != 0 && e.mapId != -1 && (testMotionByMapId(e.mapId) || !isAnimationActive(e.mapId))) {
                reissueIntegratedEffect(e);
                effects->erase(effects->begin() + i);
                continue;
            }
            ++i;
        }
    }
    if (CollisionList* list = getCollisions()) {
        const int32_t playing = getAnimationMapIdOfMotion(0);
        for (uint32_t i = 0; i < list->count;) {
            Collision* c = list->items[i];
            if (c->motionMapId != -1 && c->motionMapId != playing) {
                if (BattleCollisionManager* m = BattleCollisionManager::getInstance()) m->removeFromList1(c);
                list->removeAt(i);
                c->deactivate();
                continue;
            }
            ++i;
        }
    }
    refreshMotionFlags();
}
