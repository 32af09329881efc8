// The actor's motion services: starts from files, packages and other
// actors, the motion queries in their three addressing forms, and the
// controls. Every service is total: a missing entity, unit, node, map
// entry or file gives the neutral answer.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "animation/AnimationUnit.h"
#include "behavior/Behavior.h"
#include "behavior/Entity.h"
#include "model/ObjId.h"
#include "phase/PhaseManager.h"
#include "system/save/SaveBlock.h"
#include "stage/AnimationMap.h"
#include "system/file/ErrorLog.h"
#include "system/file/FilePackage.h"

namespace {

constexpr float kFrame = 0.016666668f;
constexpr uint32_t kNoSequence = AnimationUnit::kFlagNoSequence;
// Composed names: 64 bytes, the "_%d_seq.bxm" suffix 16.
constexpr size_t kNameBuffer = 64;
constexpr size_t kSuffixBuffer = 16;

// a + b + c into out; a name that does not fit finds nothing (logged)
// rather than being cut into another file's name.
bool composeName(char (&out)[kNameBuffer], const char* a, const char* b = nullptr, const char* c = nullptr)
{
    size_t n = 0;
    for (const char* part : {a, b, c}) {
        if (part == nullptr) continue;
        const size_t length = std::strlen(part);
        if (length >= kNameBuffer - n) {
            Hw::cErrorLog::instance().warning("motion name \"%s%s%s\" is longer than %u characters", a ? a : "",
                                              b ? b : "", c ? c : "", unsigned(kNameBuffer - 1));
            out[0] = '\0';
            return false;
        }
        std::memcpy(out + n, part, length);
        n += length;
    }
    out[n] = '\0';
    return true;
}

void sequenceSuffix(char (&out)[kSuffixBuffer], int32_t index) { std::snprintf(out, sizeof out, "_%d_seq.bxm", index); }

// The object id text of a type object id; 0x10100 uses the motions of
// 0x10010.
void objIdText(char (&out)[16], uint32_t id)
{
    if (id == 0x10100u) id = 0x10010u;
    objIdToString(out, sizeof out, id, 0);
}

AnimationUnit* unitOf(const Entity* entity) { return entity != nullptr ? entity->getAnimation() : nullptr; }

Behavior* behaviorOf(const Entity* entity) { return entity != nullptr ? entity->getBehavior() : nullptr; }

// A file of the package by exact name, with its size; empty when absent.
Animation::MotionImage packageFile(const Hw::cFilePackage& package, const char* name)
{
    const uint32_t index = package.findFileIndexExact(name);
    if (index == Hw::cFilePackage::kNoFile) return {};
    return {package.getFileData(index), package.getFileSize(index)};
}

// The n-th ".mot" file of a package (over its archives in order) and its
// motion name, the file name cut to 11 characters; empty when none.
Animation::MotionImage nthMotion(const Hw::cFilePackage& package, int32_t n, char (&name)[12])
{
    std::memset(name, 0, sizeof name);
    const uint32_t index = package.findNthFileIndex(".mot", n);
    if (index == Hw::cFilePackage::kNoFile) return {};
    if (const char* fileName = package.getFileName(index)) std::strncpy(name, fileName, 11);
    return {package.getFileData(index), package.getFileSize(index)};
}

// The sequence file of a motion name in a package.
Animation::MotionImage packageSequence(const Hw::cFilePackage& package, const char* motionName, int32_t seqIndex)
{
    char suffix[kSuffixBuffer];
    sequenceSuffix(suffix, seqIndex);
    char name[kNameBuffer];
    if (!composeName(name, motionName, suffix)) return {};
    return packageFile(package, name);
}

void attachSequence(AnimationUnit* unit, int32_t id, Animation::MotionImage sequence, const char* name)
{
    if (unit == nullptr || id < 0 || !sequence) return;
    auto* node = kindCast<Animation::Motion::NodeSequence>(unit->motionUnit.getNode(id));
    if (node != nullptr) node->attachSequence(name, sequence.data, sequence.size, unit->context.entity);
}

bool phaseGroupCD()
{
    const uint32_t phase = PhaseManager::currentPhase();
    return SaveBlock::isPhaseGroupC(phase) || SaveBlock::isPhaseGroupD(phase);
}

}  // namespace

// ---------------------------------------------------------------- accessors

AnimationUnit* Behavior::getAnimation() const { return unitOf(entity); }

SlowRateReference* Behavior::getTimeRateRef() const
{
    static SlowRateReference defaultReference;
    return entity != nullptr ? &entity->getTimeRateRef() : &defaultReference;
}

float Behavior::getTimeRate() const { return SlowRateGetRate(*getTimeRateRef()); }

void Behavior::setTimeRateNode(float rate, int32_t duration, int32_t delay)
{
    if (entity == nullptr) return;
    SlowRateReference& reference = entity->getTimeRateRef();
    SlowRateRef::setTimedRate(reference, rate, duration, delay);
    SlowRateRef::updateRate(reference);
}

Animation::MotionImage Behavior::loadSeqFile(const char* name)
{
    if (name == nullptr) return {};
    return packageSequence(filePackage, name, getSeqIndex());
}

// ---------------------------------------------------------------- starts

namespace {

// The direct start's common steps: the unit called with 0x400, the
// sequence attached unless the caller's flags hold 0x400, the slot
// recorded, the rates reset, the hold bit cleared, motionStarted set.
struct DirectStart {
    Behavior& actor;
    AnimationUnit* unit;

    int32_t run(Animation::MotionImage motion, const char* name, Animation::MotionImage sequence,
                const char* sequenceName, int32_t slot, float interpolation, float speed, uint32_t flags,
                float startFrame, float rate)
    {
        const int32_t id = unit->startMotion(motion, name, slot, interpolation, speed, flags | kNoSequence,
                                             startFrame, rate);
        if (!(flags & kNoSequence)) attachSequence(unit, id, sequence, sequenceName);
        actor.recordAnimationSlot(id, name);
        unit->rates[0] = unit->rates[1] = unit->rates[2] = 1.0f;
        unit->controlFlags &= ~1u;
        actor.motionStarted = 1;
        return id;
    }
};

}  // namespace

int32_t Behavior::playMotionDirect(Animation::MotionImage motion, Animation::MotionImage sequence, int32_t slot,
                                   float interpolation, float speed, uint32_t flags, float startFrame, float rate)
{
    return playMotionWithSeq(motion, sequence, "Direct", slot, interpolation, speed, flags, startFrame, rate);
}

int32_t Behavior::playMotionWithSeq(Animation::MotionImage motion, Animation::MotionImage sequence, const char* name,
                                    int32_t slot, float interpolation, float speed, uint32_t flags, float startFrame,
                                    float rate)
{
    AnimationUnit* unit = getAnimation();
    if (unit == nullptr) return -1;
    return DirectStart{*this, unit}.run(motion, name, sequence, name, slot, interpolation, speed, flags, startFrame,
                                        rate);
}

int32_t Behavior::playMotionFromPackage(const Hw::cFilePackage& package, int32_t n, int32_t slot,
                                        float interpolation, float speed, uint32_t flags, float startFrame, float rate)
{
    AnimationUnit* unit = getAnimation();
    if (unit == nullptr) return -1;
    char name[12];
    const Animation::MotionImage motion = nthMotion(package, n, name);
    if (!motion) return -1;
    Animation::MotionImage sequence;
    if (!(flags & kNoSequence)) sequence = packageSequence(package, name, getSeqIndex());
    return DirectStart{*this, unit}.run(motion, name, sequence, name, slot, interpolation, speed, flags, startFrame,
                                        rate);
}

int32_t Behavior::playMotionByFileName(const Hw::cFilePackage& package, const char* name, int32_t slot,
                                       float interpolation, float speed, uint32_t flags, float startFrame, float rate)
{
    AnimationUnit* unit = getAnimation();
    if (unit == nullptr || name == nullptr) return -1;
    char fileName[kNameBuffer];
    const Animation::MotionImage motion = composeName(fileName, name, ".mot") ? packageFile(package, fileName)
                                                                              : Animation::MotionImage{};
    Animation::MotionImage sequence;
    if (!(flags & kNoSequence)) sequence = packageSequence(package, name, getSeqIndex());
    return DirectStart{*this, unit}.run(motion, name, sequence, name, slot, interpolation, speed, flags, startFrame,
                                        rate);
}

int32_t Behavior::playObjMotion(uint32_t objId, const char* name, int32_t slot, float interpolation, float speed,
                                uint32_t flags, float startFrame, float rate)
{
    AnimationUnit* unit = getAnimation();
    if (unit == nullptr || name == nullptr) return -1;
    // The data package of the id, loaded at once when it is not yet.
    Hw::cFilePackage package;
    EntitySystem::dataLoader()(objId, 0, package);
    char own[16];
    objIdText(own, getTypeObjId());
    char motionName[kNameBuffer];
    char fileName[kNameBuffer];
    Animation::MotionImage motion, sequence;
    if (composeName(motionName, own, "_", name)) {
        if (composeName(fileName, motionName, ".mot")) motion = packageFile(package, fileName);
        if (!(flags & kNoSequence)) sequence = packageSequence(package, motionName, getSeqIndex());
    }
    return DirectStart{*this, unit}.run(motion, name, sequence, motionName, slot, interpolation, speed, flags,
                                        startFrame, rate);
}

namespace {

// A start from another actor's unit: the motion prefix + "_" + name from
// its motion sources, the sequence from its file package.
int32_t startFromOther(Behavior& self, Entity* other, uint32_t prefixId, const char* name, int32_t slot,
                       float interpolation, float speed, uint32_t flags, float startFrame, float rate)
{
    AnimationUnit* unit = self.getAnimation();
    AnimationUnit* source = unitOf(other);
    if (unit == nullptr || source == nullptr || name == nullptr) return -1;
    char prefix[16];
    objIdText(prefix, prefixId);
    char motionName[kNameBuffer];
    Animation::MotionImage motion, sequence;
    if (composeName(motionName, prefix, "_", name)) {
        size_t size = 0;
        const void* data = source->findMotionFile(motionName, &size);
        motion = {data, size};
        if (!(flags & kNoSequence)) sequence = packageSequence(other->objectData, motionName, self.getSeqIndex());
    }
    return DirectStart{self, unit}.run(motion, motionName, sequence, motionName, slot, interpolation, speed, flags,
                                       startFrame, rate);
}

}  // namespace

int32_t Behavior::playMotionOfEntity(Entity* other, const char* name, int32_t slot, float interpolation, float speed,
                                     uint32_t flags, float startFrame, float rate)
{
    return startFromOther(*this, other, getTypeObjId(), name, slot, interpolation, speed, flags, startFrame, rate);
}

int32_t Behavior::playMotionOfEntityById(Entity* other, uint32_t objId, const char* name, int32_t slot,
                                         float interpolation, float speed, uint32_t flags, float startFrame,
                                         float rate)
{
    return startFromOther(*this, other, objId, name, slot, interpolation, speed, flags, startFrame, rate);
}

int32_t Behavior::playMotionOfEntityByOwnId(Entity* other, const char* name, int32_t slot, float interpolation,
                                            float speed, uint32_t flags, float startFrame, float rate)
{
    Behavior* b = behaviorOf(other);
    const uint32_t id = b != nullptr ? b->getTypeObjId() : (other != nullptr ? other->getObjId() : 0);
    return startFromOther(*this, other, id, name, slot, interpolation, speed, flags, startFrame, rate);
}

int32_t Behavior::playMotionOfEntityOnSlot(Entity* other, const char* name, int32_t slot, float interpolation,
                                           float speed, uint32_t flags, float startFrame, float rate)
{
    return playMotionOfEntityByOwnId(other, name, slot, interpolation, speed, flags, startFrame, rate);
}

int32_t Behavior::playMotionNode(const char* name, float interpolation, uint32_t flags, int32_t layer)
{
    AnimationUnit* unit = getAnimation();
    const int32_t id = unit != nullptr && unit->isReady()
                           ? unit->playMotion(name, layer, interpolation, 1.0f, flags, 0.0f, 1.0f)
                           : -1;
    recordAnimationSlot(id, name);
    return id;
}

int32_t Behavior::playMotionNodeEx(const char* name, float interpolation, uint32_t flags, int32_t layer)
{
    return playMotionNode(name, interpolation, flags, layer);
}

int32_t Behavior::playMotionByName(int32_t w1, int32_t w2, int32_t w3, int32_t w4, int32_t w5, const char* name,
                                   float rate, uint32_t flags)
{
    AnimationUnit* unit = getAnimation();
    if (unit == nullptr || name == nullptr) return -1;
    size_t size = 0;
    const void* data = unit->findOwnMotion(name, &size);
    const int32_t id = unit->startMotionEx(w1, w2, w3, w4, w5, {data, size}, name, rate, flags);
    if (id >= 0 && !(flags & kNoSequence) && phaseGroupCD()) {
        char own[16];
        objIdText(own, getTypeObjId());
        char motionName[kNameBuffer];
        if (composeName(motionName, own, "_", name)) attachSequence(unit, id, loadSeqFile(motionName), motionName);
    }
    return id;
}

int32_t Behavior::playAnimationEx(int32_t w1, int32_t w2, int32_t w3, int32_t w4, int32_t w5, int32_t mapId,
                                  float rate, uint32_t flags)
{
    const AnimationMap* map = getAnimationMap();
    const char* name = map != nullptr ? map->getMotionName(mapId) : nullptr;
    return name != nullptr ? playMotionByName(w1, w2, w3, w4, w5, name, rate, flags) : -1;
}

int32_t Behavior::playMotionFromEntityByName(Entity* other, int32_t w1, int32_t w2, int32_t w3, int32_t w4,
                                             int32_t w5, const char* name, float rate, uint32_t flags)
{
    AnimationUnit* unit = getAnimation();
    if (behaviorOf(other) == nullptr) return 0;
    AnimationUnit* source = unitOf(other);
    if (unit == nullptr || source == nullptr || name == nullptr) return -1;
    char own[16];
    objIdText(own, getTypeObjId());
    char motionName[kNameBuffer];
    if (!composeName(motionName, own, "_", name)) return -1;
    size_t size = 0;
    const void* data = source->findMotionFile(motionName, &size);
    const int32_t id = unit->startMotionEx(w1, w2, w3, w4, w5, {data, size}, motionName, rate, flags | kNoSequence);
    if (!(flags & kNoSequence))
        attachSequence(unit, id, packageSequence(other->objectData, motionName, getSeqIndex()), motionName);
    return id;
}

int32_t Behavior::playAnimationFromEntityMapEx(Entity* other, int32_t w1, int32_t w2, int32_t w3, int32_t w4,
                                               int32_t w5, int32_t mapId, float rate, uint32_t flags)
{
    Behavior* b = behaviorOf(other);
    const AnimationMap* map = b != nullptr ? b->getAnimationMap() : nullptr;
    const char* name = map != nullptr ? map->getMotionName(mapId) : nullptr;
    return name != nullptr ? playMotionFromEntityByName(other, w1, w2, w3, w4, w5, name, rate, flags) : -1;
}

int32_t Behavior::playMotionFromPackageEx(const Hw::cFilePackage& package, int32_t w1, int32_t w2, int32_t w3,
                                          int32_t w4, int32_t w5, int32_t n, float rate, uint32_t flags)
{
    AnimationUnit* unit = getAnimation();
    if (unit == nullptr) return -1;
    char name[12];
    const Animation::MotionImage motion = nthMotion(package, n, name);
    if (!motion) return -1;
    const int32_t id = unit->startMotionEx(w1, w2, w3, w4, w5, motion, name, rate, flags | kNoSequence);
    if (!(flags & kNoSequence) && unit->isReady())
        attachSequence(unit, id, packageSequence(package, name, getSeqIndex()), name);
    return id;
}

// ---------------------------------------------------------------- queries

int32_t Behavior::findMotionNodeByName(const char* name) const
{
    AnimationUnit* unit = getAnimation();
    return unit != nullptr && name != nullptr ? unit->motionUnit.findNodeByName(name) : -1;
}

int32_t Behavior::findMotionNodeByMapId(int32_t mapId) const
{
    const AnimationMap* map = getAnimationMap();
    return map != nullptr ? findMotionNodeByName(map->getMotionName(mapId)) : -1;
}

bool Behavior::testMotion(int32_t id) const
{
    AnimationUnit* unit = getAnimation();
    if (unit == nullptr || id == -1) return false;
    if (!unit->hasMotionData()) return true;
    return unit->motionUnit.isEnd(id);
}

bool Behavior::testMotionByName(const char* name) const { return testMotion(findMotionNodeByName(name)); }
bool Behavior::testMotionByMapId(int32_t mapId) const { return testMotion(findMotionNodeByMapId(mapId)); }

bool Behavior::isMotionNodePlaying(int32_t id) const
{
    AnimationUnit* unit = getAnimation();
    return unit != nullptr && unit->motionUnit.getNode(id) != nullptr && !testMotion(id);
}

bool Behavior::isMotionNodePlayingByName(const char* name) const { return isMotionNodePlaying(findMotionNodeByName(name)); }
bool Behavior::isAnimationActive(int32_t mapId) const { return isMotionNodePlaying(findMotionNodeByMapId(mapId)); }

bool Behavior::isMotionFrameBetween(int32_t id, float from, float to) const
{
    AnimationUnit* unit = getAnimation();
    if (unit == nullptr || id == -1) return false;
    const float t1 = from * kFrame, t2 = to * kFrame;
    const float c = unit->getMotionTime(id);
    return (t1 <= c && c <= t2) || (t2 <= c && c <= t1);
}

bool Behavior::isMotionFrameBetweenByName(const char* name, float from, float to) const
{
    return isMotionFrameBetween(findMotionNodeByName(name), from, to);
}

bool Behavior::isMotionFrameBetweenByMapId(int32_t mapId, float from, float to) const
{
    return isMotionFrameBetween(findMotionNodeByMapId(mapId), from, to);
}

bool Behavior::isMotionFrameReached(int32_t id, float frame) const
{
    AnimationUnit* unit = getAnimation();
    if (unit == nullptr || id == -1) return false;
    return unit->getMotionTime(id) > frame * kFrame;
}

bool Behavior::isMotionFrameReachedByName(const char* name, float frame) const
{
    return isMotionFrameReached(findMotionNodeByName(name), frame);
}

bool Behavior::isMotionFrameReachedByMapId(int32_t mapId, float frame) const
{
    return isMotionFrameReached(findMotionNodeByMapId(mapId), frame);
}

bool Behavior::isMotionEventFrame(int32_t id, float frame) const
{
    AnimationUnit* unit = getAnimation();
    if (unit == nullptr || id == -1) return false;
    const float t = frame * kFrame;
    const AnimationSlot* slot = findAnimationSlot(id);
    const float p = slot != nullptr ? slot->previousTime : 0.0f;
    const bool ready = unit->isReady();
    const float c = ready ? unit->motionUnit.getFrame(id) : -1.0f;
    const float r = ready ? unit->motionUnit.getRate(id) : 1.0f;
    if (c == p) return false;
    if (r > 0.0f) {
        if (c > p) return p < t && t <= c;
        const float e = unit->motionUnit.getFrameCount(id);
        return (p < t && t <= e) || (0.0f <= t && t <= c);
    }
    if (!(r < 0.0f)) return false;  // 0 or not a number
    if (c < p) return c <= t && t < p;
    const float e = unit->motionUnit.getFrameCount(id);
    return (0.0f <= t && t < p) || (c <= t && t <= e);
}

bool Behavior::isMotionEventFrameByName(const char* name, float frame) const
{
    return isMotionEventFrame(findMotionNodeByName(name), frame);
}

bool Behavior::isMotionEventFrameByMapId(int32_t mapId, float frame) const
{
    return isMotionEventFrame(findMotionNodeByMapId(mapId), frame);
}

bool Behavior::isAnimationEventWindow(int32_t mapId) const
{
    const AnimationMap* map = getAnimationMap();
    const char* name = map != nullptr ? map->getMotionName(mapId) : nullptr;
    if (name == nullptr) return false;
    const float s = map->getEventStart(mapId);
    const float l = map->getEventLength(mapId);
    if (s < 0.0f) return false;
    if (l >= 0.0f) return isMotionFrameBetweenByName(name, s * 60.0f, s * 60.0f + l * 60.0f);
    return isMotionFrameReachedByName(name, s * 60.0f);
}

float Behavior::getMotionLength(int32_t id) const
{
    AnimationUnit* unit = getAnimation();
    if (unit == nullptr || id == -1) return 0.0f;
    return unit->isReady() ? unit->motionUnit.getFrameCount(id) : -1.0f;
}

int32_t Behavior::getMotionLengthFrames(int32_t id) const { return int32_t(getMotionLength(id) * 60.0f); }
int32_t Behavior::getMotionLengthFramesByName(const char* name) const
{
    return getMotionLengthFrames(findMotionNodeByName(name));
}
int32_t Behavior::getMotionLengthFramesByMapId(int32_t mapId) const
{
    return getMotionLengthFrames(findMotionNodeByMapId(mapId));
}

float Behavior::getMotionCurrentTime(int32_t id) const
{
    AnimationUnit* unit = getAnimation();
    if (unit == nullptr || id == -1) return 0.0f;
    return unit->getMotionTime(id);
}

float Behavior::getMotionCurrentTimeByMapId(int32_t mapId) const
{
    return getMotionCurrentTime(findMotionNodeByMapId(mapId));
}

int32_t Behavior::getMotionCurrentFrame(int32_t id) const { return int32_t(getMotionCurrentTime(id) * 60.0f); }

float Behavior::getMotionRemainingTime(int32_t id) const { return getMotionLength(id) - getMotionCurrentTime(id); }

float Behavior::getMotionRemainingFrames(int32_t id) const { return getMotionRemainingTime(id) * 60.0f; }

const char* Behavior::getMotionNodeName(int32_t id) const
{
    AnimationUnit* unit = getAnimation();
    return unit != nullptr ? unit->motionUnit.getNodeName(id) : nullptr;
}

Behavior::AnimationSlot* Behavior::findAnimationSlot(int32_t id) const
{
    AnimationSlotList* list = getAnimationSlotList();
    if (list == nullptr) return nullptr;
    for (uint32_t i = 0; i < list->count; ++i)
        if (list->entries[i].handle == id) return &list->entries[i];
    return nullptr;
}

int32_t Behavior::getAnimationMapIdOfMotion(int32_t id) const
{
    const AnimationSlot* slot = findAnimationSlot(id);
    return slot != nullptr ? slot->mapId : -1;
}

bool Behavior::hasAnimationSlotForMapId(int32_t mapId) const
{
    AnimationSlotList* list = getAnimationSlotList();
    if (list == nullptr) return false;
    for (uint32_t i = 0; i < list->count; ++i)
        if (list->entries[i].mapId == mapId) return true;
    return false;
}

int32_t Behavior::findMotionEntry(Animation::SequenceAttackData* list, int32_t max) const
{
    AnimationUnit* unit = getAnimation();
    if (unit == nullptr || !unit->isReady()) return 0;
    return unit->collectSequenceEntries(list, max);
}

// ---------------------------------------------------------------- controls

void Behavior::setMotionBlendParams(int32_t id, float a, float b, float c)
{
    AnimationUnit* unit = getAnimation();
    if (unit != nullptr && unit->isReady()) unit->motionUnit.setBlendParameter(id, a, b, c);
}

void Behavior::setMotionSpeed(int32_t id, float value)
{
    if (AnimationUnit* unit = getAnimation()) unit->motionUnit.setRate(id, value);
}

void Behavior::setMotionNodeValue(int32_t id, float speed)
{
    AnimationUnit* unit = getAnimation();
    if (unit != nullptr && unit->isReady()) unit->motionUnit.setSpeed(id, speed);
}

void Behavior::applyMotionNodeValue(int32_t id, float time)
{
    AnimationUnit* unit = getAnimation();
    if (unit != nullptr && unit->isReady()) unit->motionUnit.setFrame(id, time);
}

void Behavior::copyMotionNodeValue(int32_t id, Entity* other)
{
    AnimationUnit* unit = getAnimation();
    if (unit == nullptr || other == nullptr) return;
    AnimationUnit* source = unitOf(other);
    const float time = source != nullptr ? source->getMotionTime(id) : 0.0f;
    unit->motionUnit.setFrameKeepPrevious(id, time);
}

void Behavior::setRootMotionValue(float value)
{
    AnimationUnit* unit = getAnimation();
    Animation::Motion::Node* root = unit != nullptr ? unit->motionUnit.getRoot() : nullptr;
    if (root != nullptr) root->setFadeTime(value);
}

void Behavior::setMotionRate(float rate) { setMotionRates({rate, rate, rate}); }

void Behavior::setMotionRates(const Hw::cVec3& rates)
{
    if (AnimationUnit* unit = getAnimation()) {
        unit->rates[0] = rates.x;
        unit->rates[1] = rates.y;
        unit->rates[2] = rates.z;
    }
}

void Behavior::setMotionPause(bool first, bool second)
{
    AnimationUnit* unit = getAnimation();
    if (unit == nullptr || !unit->isReady()) return;
    if (second)
        unit->motionHold &= ~3u;
    else if (first)
        unit->motionHold = (unit->motionHold & ~1u) | 2u;
    else
        unit->motionHold = (unit->motionHold & ~2u) | 1u;
}

int32_t Behavior::setMotionNodeFlag(int32_t id, int32_t flag, bool on)
{
    AnimationUnit* unit = getAnimation();
    return unit != nullptr ? unit->setFlag(id, flag, on) : 0;
}

int32_t Behavior::setMotionNodeFlagByMapId(int32_t mapId, int32_t flag, bool on)
{
    if (entity == nullptr) return -1;
    return setMotionNodeFlag(findMotionNodeByMapId(mapId), flag, on);
}

uint32_t Behavior::getMotionFlagMask(int32_t id) const
{
    AnimationUnit* unit = getAnimation();
    if (unit == nullptr) return 0;
    uint32_t mask = 0;
    for (int k = 0; k < 32; ++k)
        if (unit->testFlag(id, int32_t(1u << k))) mask |= 1u << k;
    return mask;
}

void Behavior::setMotionRemapTable(const uint16_t* pairs, uint32_t count)
{
    AnimationUnit* unit = getAnimation();
    if (unit == nullptr || !unit->isReady()) return;
    unit->remapTable = pairs;
    unit->remapPairCount = count;
}

uint32_t Behavior::remapMotionNo(uint32_t number) const
{
    AnimationUnit* unit = getAnimation();
    if (unit == nullptr || !unit->isReady() || unit->remapTable == nullptr) return number;
    for (uint32_t i = 0; i < unit->remapPairCount; ++i) {
        const uint32_t a = unit->remapTable[i * 2], b = unit->remapTable[i * 2 + 1];
        if (b >= 0xFFFFu) continue;
        if (number == a) return b;
        if (number == b) return a;
    }
    return number;
}

void Behavior::setMotionPartRemap(const void* table)
{
    if (AnimationUnit* unit = getAnimation()) unit->setPartRemap(table);
}

void Behavior::usePartRemapOf(Entity* other)
{
    AnimationUnit* source = unitOf(other);
    setMotionPartRemap(source != nullptr ? source->partRemap : nullptr);
}
