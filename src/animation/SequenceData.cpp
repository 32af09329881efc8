#include "animation/SequenceData.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "animation/AnimationActor.h"
#include "animation/NodePlay.h"
#include "animation/SequenceTable.h"
#include "lib/xml/XmlBinary.h"
#include "model/Obj.h"

namespace Animation {

namespace {

constexpr float kTimeGrid = 30720.0f;
constexpr uint32_t kNoneObjId = 0x7C0000;

// ---- attribute reading (a missing or unreadable value keeps the default)

const char* attributeText(const cXml& xml, int32_t node, const char* name)
{
    const int32_t data = xml.findAttribute(node, name);
    return data < 0 ? nullptr : xml.getValueText(data);
}

template <class T>
void readInt(const cXml& xml, int32_t node, const char* name, T* out)
{
    const char* text = attributeText(xml, node, name);
    if (!text) return;
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    if (end != text) *out = static_cast<T>(v);
}

void readFloat(const cXml& xml, int32_t node, const char* name, float* out)
{
    const char* text = attributeText(xml, node, name);
    if (!text) return;
    char* end = nullptr;
    const float v = std::strtof(text, &end);
    if (end != text) *out = v;
}

void readFloats(const cXml& xml, int32_t node, const char* name, float* out, int n)
{
    const char* text = attributeText(xml, node, name);
    for (int i = 0; text && i < n; ++i) {
        char* end = nullptr;
        const float v = std::strtof(text, &end);
        if (end == text) return;
        out[i] = v;
        text = end;
    }
}

template <class T>
void readInts(const cXml& xml, int32_t node, const char* name, T* out, int n)
{
    const char* text = attributeText(xml, node, name);
    for (int i = 0; text && i < n; ++i) {
        char* end = nullptr;
        const long long v = std::strtoll(text, &end, 10);
        if (end == text) return;
        out[i] = static_cast<T>(v);
        text = end;
    }
}

void readLayer(const cXml& xml, int32_t node, uint32_t* layerFlag)
{
    int32_t layer = -1;
    readInt(xml, node, "LayerNo", &layer);
    if (layer >= 0 && layer <= 127) *layerFlag = 1u << (layer % 32);
}

void readStart(const cXml& xml, int32_t node, float* startTime)
{
    readFloat(xml, node, "StartTime", startTime);
    *startTime = std::floor(*startTime * kTimeGrid + 0.5f) / kTimeGrid;
}

// The fields every entry kind starts with (FlagsTrack has no SeqFlag).
template <class E>
void readHead(const cXml& x, int32_t n, E* e)
{
    readInt(x, n, "LayerFlag", &e->layerFlag);
    readStart(x, n, &e->startTime);
    if constexpr (requires { e->seqFlag; }) readInt(x, n, "SeqFlag", &e->seqFlag);
}

// Each entry kind's reader.
void readEntry(const cXml& x, int32_t n, SequenceEffectEntry* e)
{
    readHead(x, n, e);
    readInt(x, n, "EffDataType", &e->effDataType);
    readInt(x, n, "EffDataId", &e->effDataId);
    readInt(x, n, "EffNo", &e->effNo);
    readInt(x, n, "PartsNo", &e->partsNo);
    readInt(x, n, "ControlType", &e->controlType);
    readFloat(x, n, "Scale", &e->scale);
    readFloat(x, n, "OffsetX", &e->offset[0]);
    readFloat(x, n, "OffsetY", &e->offset[1]);
    readFloat(x, n, "OffsetZ", &e->offset[2]);
    readLayer(x, n, &e->layerFlag);
}

void readEntry(const cXml& x, int32_t n, SequenceSeEntry* e)
{
    readHead(x, n, e);
    if (const char* name = attributeText(x, n, "EventName")) {
        std::strncpy(e->sound.eventName, name, sizeof e->sound.eventName - 1);
        e->sound.eventName[sizeof e->sound.eventName - 1] = '\0';
    }
    readInt(x, n, "PartsNo", &e->sound.partsNo);
    readInt(x, n, "Flag", &e->sound.flag);
    readLayer(x, n, &e->layerFlag);
}

void readEntry(const cXml& x, int32_t n, SequenceFlagsEntry* e)
{
    readHead(x, n, e);
    readFloat(x, n, "EndTime", &e->endTime);
    readInt(x, n, "Config", &e->config);
    readInt(x, n, "Flag0", &e->flag0);
    readInt(x, n, "Flag1", &e->flag1);
    readInts(x, n, "FreeArg", e->freeArg, 4);
    readLayer(x, n, &e->layerFlag);
}

void readEntry(const cXml& x, int32_t n, SequenceSpeedEntry* e)
{
    readHead(x, n, e);
    readFloat(x, n, "EndTime", &e->endTime);
    readFloat(x, n, "Speed", &e->speed);
    readLayer(x, n, &e->layerFlag);
}

void readEntry(const cXml& x, int32_t n, SequenceAttackEntry* e)
{
    readHead(x, n, e);
    readFloat(x, n, "EndTime", &e->endTime);
    SequenceAttackData& d = e->data;
    readInt(x, n, "No", &d.no);
    readInt(x, n, "Shape", &d.shape);
    readInt(x, n, "Dir", &d.dir);
    readInt(x, n, "Power", &d.power);
    readInt(x, n, "PartsNo", &d.partsNo);
    readFloats(x, n, "Offset", d.offset, 3);
    readFloats(x, n, "Rot", d.rot, 3);
    readFloats(x, n, "Size", d.size, 3);
    readLayer(x, n, &e->layerFlag);
}

void readEntry(const cXml& x, int32_t n, SequenceVibEntry* e)
{
    readHead(x, n, e);
    readInt(x, n, "Length", &e->length);
    readFloat(x, n, "LeftForceBegin", &e->leftForceBegin);
    readFloat(x, n, "LeftForceEnd", &e->leftForceEnd);
    readFloat(x, n, "RightForceBegin", &e->rightForceBegin);
    readFloat(x, n, "RightForceEnd", &e->rightForceEnd);
    readLayer(x, n, &e->layerFlag);
}

void readEntry(const cXml& x, int32_t n, SequenceMeshEntry* e)
{
    readHead(x, n, e);
    readInts(x, n, "MeshAct", e->meshAct, 4);
    readInts(x, n, "MeshNo", e->meshNo, 4);
}

// Reads one track; "SeqNum" is clamped to the children present and a
// negative count gives an empty track. False only when the entry array
// cannot be had.
template <class E>
bool readTrack(const cXml& xml, const char* name, SequenceTrack<E>* track)
{
    const int32_t node = xml.findChild(xml.getRoot(), name);
    if (node < 0) return true;
    int32_t count = 0;
    readInt(xml, node, "SeqNum", &count);
    const int32_t children = xml.getChildCount(node);
    if (count > children) count = children;
    if (count <= 0) return true;
    E* entries = new (std::nothrow) E[count];
    if (!entries) return false;
    for (int32_t i = 0; i < count; ++i) readEntry(xml, xml.getChild(node, i), &entries[i]);
    track->entries = entries;
    track->capacity = count;
    track->count = count;
    track->owned = true;
    return true;
}

bool layerMatches(uint32_t layerFlag, uint32_t mask) { return (layerFlag & mask) != 0; }

// An entry of a firing track takes part: its layer matches, and it is a
// stop entry on stop, else a passed entry that is not one.
template <class E>
bool takesPart(const E& e, const SequenceDispatchContext& x, bool onStop)
{
    if (!layerMatches(e.layerFlag, x.layerMask)) return false;
    const bool stopEntry = (e.seqFlag & SequenceData::kSeqFlagOnStop) != 0;
    return onStop ? stopEntry : (!stopEntry && SequenceData::isCrossed(e.startTime, x));
}

bool inWindow(float time, float start, float end) { return start <= time && time < end; }

}  // namespace

template <class E>
void SequenceTrack<E>::release()
{
    if (owned) delete[] entries;
    entries = nullptr;
    capacity = count = 0;
    owned = false;
}

int32_t SequenceTable::findByName(const char* name) const
{
    if (!name) return -1;
    for (int32_t i = 0; i < kCount; ++i)
        if (entries[i] && std::strcmp(entries[i]->getName(), name) == 0) return i;
    return -1;
}

// ---------------------------------------------------------------- lifetime

SequenceData::~SequenceData() { releaseAll(); }

SequenceData* SequenceData::create()
{
    Hw::cHeapFixed& heap = sequenceDataHeap();
    if (!heap.isCreated()) return nullptr;
    void* block = heap.allocateBlock();
    return block ? new (block) SequenceData() : nullptr;
}

void SequenceData::destroy(SequenceData* data)
{
    if (!data) return;
    data->~SequenceData();
    sequenceDataHeap().freeBlock(data);
}

void SequenceData::releaseAll()
{
    effectTrack.release();
    seTrack.release();
    flagsTrack.release();
    speedTrack.release();
    attackTrack.release();
    attackTrack.stepCount = 0;
    vibTrack.release();
    meshTrack.release();
}

bool SequenceData::load(const char* name, const void* image, size_t size, Motion::NodeSequence* owner)
{
    releaseAll();
    if (!name || !image) return false;
    const size_t length = std::strlen(name);
    if (length == 0 || length >= kNameCapacity || size > 0xFFFFFFFFu) return false;
    cXmlBinary xml;
    if (!xml.attach(image, static_cast<uint32_t>(size))) return false;
    std::memcpy(name_, name, length + 1);
    owner_ = owner;
    effectTrack.owner = owner;
    const bool ok = readTrack(xml, "EffectTrack", &effectTrack) && readTrack(xml, "SeTrack", &seTrack) &&
                    readTrack(xml, "FlagsTrack", &flagsTrack) && readTrack(xml, "SpeedTrack", &speedTrack) &&
                    readTrack(xml, "AttackTrack", &attackTrack) && readTrack(xml, "VibTrack", &vibTrack) &&
                    readTrack(xml, "MeshTrack", &meshTrack);
    if (!ok) releaseAll();
    return ok;
}

// ---------------------------------------------------------------- passing tests

bool SequenceData::isCrossed(float t, const SequenceDispatchContext& x)
{
    const float c = x.current, p = x.previous;
    if (x.direction == 0) return p < 0.0f && t == c;
    if (p < 0.0f) {
        if (t == c) return true;
        if (!x.seek) return false;
        return x.direction > 0 ? t <= c : t >= c;
    }
    if (x.direction > 0) {
        if (c >= p) return p < t && t <= c;
        return x.wraps != 0 && (t > p || t <= c);
    }
    if (c <= p) return c <= t && t < p;
    return x.wraps != 0 && (t < p || t >= c);
}

bool SequenceData::isSpanHit(float a, float b, const SequenceDispatchContext& x)
{
    const float c = x.current, p = x.previous;
    if (x.direction == 0) return a <= c && c < b;
    if (p < 0.0f) return x.seek ? (x.direction > 0 ? a <= c : c < b) : (a <= c && c < b);
    if (x.direction > 0) {
        if (c > p) return a <= c && p < b;
        return x.wraps != 0 && (a <= c || p < b);
    }
    // Backwards: the step covers [c, p].
    if (c < p) return c < b && a <= p;
    return x.wraps != 0 && (c < b || a <= p);
}

// ---------------------------------------------------------------- dispatch

void SequenceData::dispatch(const SequenceDispatchContext& context)
{
    if (owner_ && owner_->testFlags(Motion::Node::kFlagMuted)) return;
    dispatchEffect(context, false);
    dispatchSe(context, false);
    dispatchFlags(context);
    dispatchAttack(context);
    dispatchVib(context);
    dispatchMesh(context, false);
}

void SequenceData::dispatchEffect(const SequenceDispatchContext& x, bool onStop)
{
    if (!effectTrack.active()) return;
    const auto& s = AnimationActor::services();
    for (int32_t i = 0; i < effectTrack.count; ++i) {
        const SequenceEffectEntry& e = effectTrack.entries[i];
        if (!takesPart(e, x, onStop)) continue;
        int32_t dataId;
        switch (e.effDataType) {
        case 0: {
            const uint32_t id = static_cast<uint32_t>(e.effDataId);
            dataId = static_cast<int32_t>(s.normaliseObjId ? s.normaliseObjId(id) : (id == kNoneObjId ? 0 : id));
            break;
        }
        case 1: dataId = 0; break;
        case 2: dataId = e.effDataId + 0x1000; break;
        case 3: dataId = s.getOwnEffectDataId ? s.getOwnEffectDataId(x.actor) : kNoneEffectData; break;
        default: continue;
        }
        if (e.effDataType != 1 && dataId == kNoneEffectData) continue;
        if ((e.seqFlag & kSeqFlagOnce) && i < kMaxIndexed) {
            if (effectTrack.fired.test(i)) continue;
            effectTrack.fired.set(i);
        }
        Motion::NodeSequence* owner = effectTrack.owner;
        if (owner && owner->isStopped()) continue;
        SequenceEffectHolder* holder = owner ? owner->useEffectHolder() : nullptr;
        if (!holder || !s.startSequenceEffect) continue;
        AnimationActor::SequenceEffectRequest request;
        request.controller = holder->getController(e.controlType);
        request.target = x.actor;
        request.tag = x.effectTag;
        request.scale = e.scale;
        request.part = e.partsNo;
        s.startSequenceEffect(x.actor, dataId, e.effNo, e.offset, request);
    }
}

void SequenceData::dispatchSe(const SequenceDispatchContext& x, bool onStop)
{
    if (!seTrack.active()) return;
    const auto& s = AnimationActor::services();
    if (!s.postSequenceSound) return;
    for (int32_t i = 0; i < seTrack.count; ++i) {
        const SequenceSeEntry& e = seTrack.entries[i];
        if (!takesPart(e, x, onStop)) continue;
        s.postSequenceSound(x.actor, e.sound);
    }
}

void SequenceData::dispatchFlags(const SequenceDispatchContext& x)
{
    flagsTrack.stepFlag0 = flagsTrack.stepFlag1 = 0;
    if (!flagsTrack.active()) return;
    for (int32_t i = 0; i < flagsTrack.count; ++i) {
        SequenceFlagsEntry& e = flagsTrack.entries[i];
        e.fired = 0;
        if ((e.config & kSeqFlagOnStop) || !(e.config & kConfigImpulse)) continue;
        if (!layerMatches(e.layerFlag, x.layerMask) || !isCrossed(e.startTime, x)) continue;
        e.fired = 1;
        flagsTrack.stepFlag0 |= e.flag0;
        flagsTrack.stepFlag1 |= e.flag1;
    }
}

void SequenceData::dispatchAttack(const SequenceDispatchContext& x)
{
    attackTrack.stepFired.clear();
    attackTrack.stepCount = 0;
    if (!attackTrack.active()) return;
    const int32_t n = attackTrack.count < kMaxIndexed ? attackTrack.count : kMaxIndexed;
    for (int32_t i = 0; i < n && attackTrack.stepCount < kMaxStepAttacks; ++i) {
        SequenceAttackEntry& e = attackTrack.entries[i];
        if (!takesPart(e, x, false)) continue;
        e.data.index = i;
        attackTrack.stepFired.set(i);
        attackTrack.step[attackTrack.stepCount++] = &e.data;
    }
}

void SequenceData::dispatchVib(const SequenceDispatchContext& x)
{
    if (!vibTrack.active() || x.current == x.previous) return;
    const auto& s = AnimationActor::services();
    for (int32_t i = 0; i < vibTrack.count; ++i) {
        const SequenceVibEntry& e = vibTrack.entries[i];
        if ((e.seqFlag & kSeqFlagOnStop) || !layerMatches(e.layerFlag, x.layerMask)) continue;
        const float span = static_cast<float>(e.length) / 60.0f;
        if (!isSpanHit(e.startTime, e.startTime + span, x)) continue;
        const float u = span != 0.0f ? (x.current - e.startTime) / span : 0.0f;
        const float left = e.leftForceBegin * (1.0f - u) + e.leftForceEnd * u;
        const float right = e.rightForceBegin * (1.0f - u) + e.rightForceEnd * u;
        if (s.requestVibration) s.requestVibration(left, right, e.length);
    }
}

void SequenceData::dispatchMesh(const SequenceDispatchContext& x, bool onStop)
{
    if (!meshTrack.active()) return;
    cObj* model = AnimationActor::getObj(x.actor);
    const auto& s = AnimationActor::services();
    if (!model || !s.setMeshFlag) return;
    for (int32_t i = 0; i < meshTrack.count; ++i) {
        const SequenceMeshEntry& e = meshTrack.entries[i];
        if (!takesPart(e, x, onStop)) continue;
        for (int k = 0; k < 4; ++k) {
            if (e.meshAct[k] != 1 && e.meshAct[k] != 2) continue;
            if (e.meshNo[k] >= model->meshCount) continue;
            s.setMeshFlag(model, e.meshNo[k], e.meshAct[k] == 1);
        }
    }
}

void SequenceData::stop(const SequenceDispatchContext& context)
{
    dispatchEffect(context, true);
    effectTrack.release();
    dispatchSe(context, true);
    seTrack.release();
    flagsTrack.release();
    flagsTrack.stepFlag0 = flagsTrack.stepFlag1 = 0;
    attackTrack.stepCount = 0;
    attackTrack.stepFired.clear();
    attackTrack.release();
    vibTrack.release();
    dispatchMesh(context, true);
    meshTrack.release();
}

// ---------------------------------------------------------------- queries

uint32_t SequenceData::getFlags(int32_t which, float time, uint32_t layerMask) const
{
    if (!flagsTrack.active()) return 0;
    uint32_t out = which == 0 ? flagsTrack.stepFlag0 : flagsTrack.stepFlag1;
    for (int32_t i = 0; i < flagsTrack.count; ++i) {
        const SequenceFlagsEntry& e = flagsTrack.entries[i];
        if ((e.config & kConfigImpulse) || !layerMatches(e.layerFlag, layerMask)) continue;
        if (inWindow(time, e.startTime, e.endTime)) out |= which == 0 ? e.flag0 : e.flag1;
    }
    return out;
}

int32_t SequenceData::getFreeArgs(uint16_t* out, int32_t capacity, int32_t index, float time,
                                  uint32_t layerMask) const
{
    if (!flagsTrack.active() || !out || index > 3) return 0;
    int32_t n = 0;
    for (int32_t i = 0; i < flagsTrack.count && n < capacity; ++i) {
        const SequenceFlagsEntry& e = flagsTrack.entries[i];
        if (!layerMatches(e.layerFlag, layerMask)) continue;
        const bool hit = (e.config & kConfigImpulse) ? e.fired != 0 : inWindow(time, e.startTime, e.endTime);
        if (!hit) continue;
        if (index >= 0) {
            out[n++] = e.freeArg[index];
        } else {
            for (int k = 0; k < 4 && n < capacity; ++k) out[n++] = e.freeArg[k];
        }
    }
    return n;
}

int32_t SequenceData::getAttacks(const SequenceAttackData** out, int32_t capacity, float time, uint32_t layerMask)
{
    if (!attackTrack.active() || !out) return 0;
    int32_t n = 0;
    const int32_t limit = attackTrack.count < kMaxIndexed ? attackTrack.count : kMaxIndexed;
    for (int32_t i = 0; i < limit && n < capacity; ++i) {
        SequenceAttackEntry& e = attackTrack.entries[i];
        if (e.endTime == e.startTime || (e.seqFlag & kSeqFlagOnStop) || !layerMatches(e.layerFlag, layerMask))
            continue;
        if (!inWindow(time, e.startTime, e.endTime) || attackTrack.stepFired.test(i)) continue;
        e.data.index = i;
        out[n++] = &e.data;
    }
    for (int32_t i = 0; i < attackTrack.stepCount && n < capacity; ++i) out[n++] = attackTrack.step[i];
    return n;
}

bool SequenceData::getSpeed(float time, uint32_t layerMask, float* speed) const
{
    if (!speedTrack.active()) return false;
    for (int32_t i = 0; i < speedTrack.count; ++i) {
        const SequenceSpeedEntry& e = speedTrack.entries[i];
        if (layerMatches(e.layerFlag, layerMask) && inWindow(time, e.startTime, e.endTime)) {
            *speed = e.speed;
            return true;
        }
    }
    return false;
}

void SequenceData::setProperties(uint32_t mask, uint32_t value)
{
    if (mask & kTrackEffect) effectTrack.enabled = value;
    if (mask & kTrackSe) seTrack.enabled = value;
    if (mask & kTrackFlags) flagsTrack.enabled = value;
    if (mask & kTrackSpeed) speedTrack.enabled = value;
    if (mask & kTrackAttack) attackTrack.enabled = value;
    if (mask & kTrackVib) vibTrack.enabled = value;
    if (mask & kTrackMesh) meshTrack.enabled = value;
}

}  // namespace Animation
