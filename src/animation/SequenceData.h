#pragma once
// Motion sequence data: the timed events of a motion, read from a sequence
// file ("_seq.bxm", binary XML) and attached to the motion's play node.
//
// The root node of a file holds up to seven track nodes ("EffectTrack",
// "SeTrack", "FlagsTrack", "SpeedTrack", "AttackTrack", "VibTrack",
// "MeshTrack"), each with a "SeqNum" attribute and one child per entry whose
// attributes carry the entry's values as decimal text. Each frame the
// entries whose time the node's clock passed fire (dispatch); when the node
// stops, the entries marked for the stop fire; actors ask for the attack,
// flag, free-argument and speed entries active at the node's time.
//
// Objects live in the "FactoryFixed" heap (create / destroy); their entry
// arrays come from the general heap.
#include <cstddef>
#include <cstdint>

#include "animation/NodePool.h"

class Entity;
class cXml;

namespace Animation {

namespace Motion {
class NodeSequence;
}

// What a sequence's tracks see of one step.
struct SequenceDispatchContext {
    Entity* actor = nullptr;
    float current = -1.0f;
    float previous = -1.0f;
    int32_t direction = 0;  // 1, -1, 0
    int32_t wraps = 0;
    bool seek = false;
    uint32_t layerMask = 0xFFFFFFFFu;
    uint32_t effectTag = 0;
};

// The sound part of a sound entry, handed to the actor's sound service.
struct SequenceSoundPart {
    char eventName[48] = {};
    int32_t partsNo = -1;
    uint32_t flag = 0;
};

// The attack data block that the attack query hands to actors.
struct SequenceAttackData {
    uint16_t no = 0;
    uint8_t shape = 0;
    uint8_t dir = 0;
    uint16_t power = 0;
    int16_t partsNo = -1;
    int32_t index = 0;  // the entry's own index, written when it fires
    float offset[3] = {0, 0, 0};
    float rot[3] = {0, 0, 0};
    float size[3] = {1, 1, 1};
};

struct SequenceEffectEntry {
    uint32_t layerFlag = 0xFFFFFFFFu;
    float startTime = 0.0f;
    uint16_t seqFlag = 0;
    int32_t effDataType = 0;
    int32_t effDataId = -1;
    uint32_t effNo = 0;
    int32_t partsNo = -1;
    uint32_t controlType = 0;
    float scale = 1.0f;
    float offset[3] = {0, 0, 0};
};
struct SequenceSeEntry {
    uint32_t layerFlag = 0xFFFFFFFFu;
    float startTime = 0.0f;
    uint16_t seqFlag = 0;
    SequenceSoundPart sound;
};
struct SequenceFlagsEntry {
    uint32_t layerFlag = 0xFFFFFFFFu;
    float startTime = 0.0f;
    float endTime = 0.0f;
    uint16_t config = 0;
    uint8_t fired = 0;
    uint32_t flag0 = 0;
    uint32_t flag1 = 0;
    uint16_t freeArg[4] = {};
};
struct SequenceSpeedEntry {
    uint32_t layerFlag = 0xFFFFFFFFu;
    float startTime = 0.0f;
    float endTime = 0.0f;
    uint16_t seqFlag = 0;
    float speed = 1.0f;
};
struct SequenceAttackEntry {
    uint32_t layerFlag = 0xFFFFFFFFu;
    float startTime = 0.0f;
    float endTime = 0.0f;
    uint16_t seqFlag = 0;
    SequenceAttackData data;
};
struct SequenceVibEntry {
    uint32_t layerFlag = 0xFFFFFFFFu;
    float startTime = 0.0f;
    uint16_t seqFlag = 0;
    int16_t length = 10;  // frames
    float leftForceBegin = 1.0f;
    float leftForceEnd = 0.0f;
    float rightForceBegin = 1.0f;
    float rightForceEnd = 0.0f;
};
struct SequenceMeshEntry {
    uint32_t layerFlag = 0xFFFFFFFFu;
    float startTime = 0.0f;
    uint16_t seqFlag = 0;
    uint8_t meshAct[4] = {};
    uint32_t meshNo[4] = {};
};

template <class E>
struct SequenceTrack {
    E* entries = nullptr;
    int32_t capacity = 0;
    int32_t count = 0;
    bool owned = false;
    uint32_t enabled = 1;

    bool active() const { return enabled != 0 && count > 0; }
    // Frees the entries (the track becomes empty).
    void release();
};

// A 64-bit set of entry indices; bit i is 0x80000000 >> (i & 31) of word
// i >> 5.
struct SequenceBitSet {
    uint32_t words[2] = {};
    static uint32_t bit(int32_t i) { return 0x80000000u >> (i & 31); }
    bool test(int32_t i) const { return (words[i >> 5] & bit(i)) != 0; }
    void set(int32_t i) { words[i >> 5] |= bit(i); }
    void clear() { words[0] = words[1] = 0; }
};

class SequenceData {
public:
    static constexpr uint16_t kSeqFlagOnStop = 0x8000;
    static constexpr uint16_t kSeqFlagOnce = 0x1;
    static constexpr uint16_t kConfigImpulse = 0x1;
    static constexpr int32_t kMaxIndexed = 64;
    static constexpr int32_t kMaxStepAttacks = 8;
    static constexpr uint32_t kNameCapacity = 32;
    static constexpr int32_t kNoneEffectData = 0xFFF;

    // setSequenceProperties mask bits.
    static constexpr uint32_t kTrackEffect = 1, kTrackSe = 2, kTrackFlags = 4, kTrackSpeed = 8,
                              kTrackAttack = 16, kTrackVib = 32, kTrackMesh = 64;

    SequenceData() = default;
    ~SequenceData();
    SequenceData(const SequenceData&) = delete;
    SequenceData& operator=(const SequenceData&) = delete;

    // A block of the "FactoryFixed" heap holding a new, empty object; null
    // when the heap is full or not created. destroy gives it back.
    static SequenceData* create();
    static void destroy(SequenceData* data);

    // Reads an image of `size` bytes. False when the name is null, empty or
    // longer than 31 characters, when the image is not binary XML, or when
    // an entry array cannot be had. Starts nothing.
    bool load(const char* name, const void* image, size_t size, Motion::NodeSequence* owner);

    // Fires the entries passed in a step: Effect, Se, Flags, Attack, Vib,
    // Mesh. Nothing when the owner is muted (node flag 0x1000).
    void dispatch(const SequenceDispatchContext& context);
    // Fires the stop entries and releases every track but the speed track.
    void stop(const SequenceDispatchContext& context);

    static bool isCrossed(float t, const SequenceDispatchContext& context);
    static bool isSpanHit(float a, float b, const SequenceDispatchContext& context);

    // Queries at a time, under a layer mask.
    uint32_t getFlags(int32_t which, float time, uint32_t layerMask) const;
    int32_t getFreeArgs(uint16_t* out, int32_t capacity, int32_t index, float time, uint32_t layerMask) const;
    int32_t getAttacks(const SequenceAttackData** out, int32_t capacity, float time, uint32_t layerMask);
    // The speed of the first window holding the time; false when none.
    bool getSpeed(float time, uint32_t layerMask, float* speed) const;
    void setProperties(uint32_t mask, uint32_t value);

    const char* getName() const { return name_; }
    Motion::NodeSequence* getOwner() const { return owner_; }

    struct EffectTrack : SequenceTrack<SequenceEffectEntry> {
        Motion::NodeSequence* owner = nullptr;
        SequenceBitSet fired;
    };
    struct FlagsTrack : SequenceTrack<SequenceFlagsEntry> {
        uint32_t stepFlag0 = 0;
        uint32_t stepFlag1 = 0;
    };
    struct AttackTrack : SequenceTrack<SequenceAttackEntry> {
        SequenceAttackData* step[kMaxStepAttacks] = {};
        int32_t stepCount = 0;
        SequenceBitSet stepFired;
    };

    EffectTrack effectTrack;
    SequenceTrack<SequenceSeEntry> seTrack;
    FlagsTrack flagsTrack;
    SequenceTrack<SequenceSpeedEntry> speedTrack;
    AttackTrack attackTrack;
    SequenceTrack<SequenceVibEntry> vibTrack;
    SequenceTrack<SequenceMeshEntry> meshTrack;

private:
    void releaseAll();
    void dispatchEffect(const SequenceDispatchContext& context, bool onStop);
    void dispatchSe(const SequenceDispatchContext& context, bool onStop);
    void dispatchFlags(const SequenceDispatchContext& context);
    void dispatchAttack(const SequenceDispatchContext& context);
    void dispatchVib(const SequenceDispatchContext& context);
    void dispatchMesh(const SequenceDispatchContext& context, bool onStop);

    char name_[kNameCapacity] = {};
    Motion::NodeSequence* owner_ = nullptr;
};

static_assert((sizeof(SequenceData) + kSequenceDataAlignment - 1) / kSequenceDataAlignment * kSequenceDataAlignment ==
                  kSequenceDataBlockSize,
              "the FactoryFixed block size is the sequence data size");
static_assert(alignof(SequenceData) <= kSequenceDataAlignment, "sequence data alignment");

}  // namespace Animation
