#pragma once
// The playback leaves of the motion tree.
//
// NodeSequence: a node that carries up to four sequence data of the unit's
// 24-entry sequence table.
// NodePlay: plays one motion file through its MotionPlayer: the clock in
// seconds (one frame is 1/60 s whatever the file's rate), the fader that
// blends it in at the start and out when stopped, the enrolment in one of
// the pose context's player lists, and the root queries that feed the
// actor's movement.
#include <cstddef>
#include <cstdint>

#include "animation/MotionClock.h"
#include "animation/MotionFile.h"
#include "animation/MotionNode.h"
#include "animation/SequenceTable.h"
#include "animation/WeightFader.h"

namespace Animation {

class PoseContext;
class SequenceData;

// A motion file image with its size in bytes.
struct MotionImage {
    const void* data = nullptr;
    size_t size = 0;

    MotionImage() = default;
    MotionImage(const void* d, size_t s = 0) : data(d), size(s) {}
    explicit operator bool() const { return data != nullptr; }
};

namespace Motion {

class NodePlay;

class NodeSequence : public Node {
public:
    static const TypeRecord kType;
    static constexpr int32_t kMaxSequences = 4;

    const TypeRecord* getTypeInfo() const override { return &kType; }
    void release() override;

    void setSequenceTable(SequenceTable* table) { sequenceTable_ = table; }
    SequenceTable* getSequenceTable() const { return sequenceTable_; }
    // Loads a sequence file of `size` bytes into a new sequence data in a
    // free table entry: the node's position in its list of the new
    // sequence; -1 without a table or file, with four attached, with the
    // table or the sequence heap full, or for a file that does not load.
    int32_t attachSequence(const char* name, const void* file, size_t size, Entity* owner);
    // Destroys the attached sequence data and frees their entries.
    void releaseSequences();
    // The attached sequence i (0-3), null when none.
    SequenceData* getSequence(int32_t i) const;
    // Fires the stop entries of every attached sequence.
    void stopSequences(Entity* actor);
    // Dispatches every attached sequence for the clock's last step.
    void dispatchSequences(Entity* actor, const MotionClock& clock);
    void setSequenceProperties(uint32_t mask, uint32_t value) override;
    // The speed factor of the sequences at a time (1.0 when none applies).
    float getSpeedFactor(float time) const;
    int32_t getSequenceCount() const { return sequenceCount_; }

protected:
    SequenceTable* sequenceTable_ = nullptr;
    int32_t sequenceCount_ = 0;
    int32_t sequenceIndex_[kMaxSequences] = {};
};

class MotionPlayer {
public:
    static constexpr uint32_t kEnrolled = 0x1;
    static constexpr uint32_t kEvaluated = 0x2;
    static constexpr uint32_t kPartFilterExcluded = 0x4;

    // Pose-context list links (PoseContext).
    MotionPlayer* prev = nullptr;
    MotionPlayer* next = nullptr;
    int32_t list = -1;
    uint32_t flags = 0;
    PoseContext* poseContext = nullptr;
    NodePlay* node = nullptr;
    MotionTrackReader reader;
    float weight = 1.0f;
    float previousWeight = -1.0f;
    MotionClock clock;
    WeightFader fader;
    float evaluatedTime = -1.0f;
    float effectiveWeight = 0.0f;
    const int16_t* partFilter = nullptr;
    uint32_t partFilterCount = 0;
    uint8_t cameraTrack = 0;

    // Seconds to frames (x 60); with node flag 0x100000 rounded to 1/512
    // frame and then floored to a whole frame.
    float timeToFrame(float seconds) const;
    // True without a part filter; with one, when the part is listed
    // (include filter) or not listed (exclude filter). The list is sorted.
    bool acceptsPart(int32_t part) const;
    // The share of the previous pose that survives this frame while the
    // fader moves (0 idle or fully in, 1 faded out).
    float keepFraction() const;
    // The player's weight in a mix: fader weight x player weight.
    float mixWeight() const { return fader.weight * weight; }
};

class NodePlay : public NodeSequence {
public:
    static const TypeRecord kType;

    static constexpr uint32_t kFlagMirror = 0x40;
    static constexpr uint32_t kFlagNoRootMotion = 0x80;
    static constexpr uint32_t kFlagNeverFinish = 0x200;
    static constexpr uint32_t kFlagRebuildPrevious = 0x4000;
    static constexpr uint32_t kFlagRootUnweightedX = 0x8000;
    static constexpr uint32_t kFlagRootUnweightedY = 0x10000;
    static constexpr uint32_t kFlagRootUnweightedZ = 0x20000;
    static constexpr uint32_t kFlagPresentGroupsOnly = 0x80000;  // the pose takes only the groups present
    static constexpr uint32_t kFlagFrameSnap = 0x100000;
    static constexpr uint32_t kFlagRootUnscaled = 0x200000;  // also: no retargeting of the pose
    static constexpr uint32_t kFlagRootRotation = 0x1000000;
    static constexpr uint32_t kFlagNoLoop = 0x8000000;

    NodePlay() { player_.node = this; }
    ~NodePlay() override;

    const TypeRecord* getTypeInfo() const override { return &kType; }

    // Binds the motion, starts the clock at `start` (-1.0: the natural
    // start) with `rate`, fades in over blendTime and enrols the player in
    // the context's pose list. False for a second attach, without a pose
    // context, and for an image that is not a sound motion file.
    bool attachMotion(const AnimationUnitContext& context, MotionImage motion, float blendTime, float start,
                      float rate);

    void update(float dt, float syncLength) override;
    bool isFinished() override;
    void release() override;
    void setFlags(uint32_t mask, bool set) override;
    void stop(Entity* context, float fadeTime) override;
    void setFadeTime(float time) override;
    bool isEnd() override { return (player_.clock.flags & MotionClock::kFlagEnd) != 0; }
    void setPartFilter(const int16_t* parts, uint32_t count) override;
    void setPartFilterExcluded(const int16_t* parts, uint32_t count) override;
    bool setFrame(float time, const Node* caller) override;
    bool setFrameKeepPrevious(float time, const Node* caller) override;
    float getFrame() override { return player_.clock.time; }
    float getTotalFrame() override
    {
        return static_cast<float>(player_.clock.totalWraps) * player_.clock.length + player_.clock.time;
    }
    float getFrameCount() override { return player_.clock.length; }
    void getSyncLength(float* length, float* weight) override;
    bool getRootMotion(PartSample* current, PartSample* previous, const cObj* model) override;
    bool getPartTransform(PartSample* out, int32_t part) override;
    bool getRootTransform(PartSample* out, const cObj* model) override;
    void dispatchSequence(Entity* context) override;
    void reset() override;
    void propagateLevel(int32_t) override {}
    void updateRate() override;
    void updateWeight() override;

    // Low byte of the reader's frame rate, unless the file states a rate
    // of its own that differs.
    bool setFrameRate(uint8_t rate);
    void setCameraTrack(uint8_t index) { player_.cameraTrack = index; }

    MotionPlayer& player() { return player_; }
    const MotionPlayer& player() const { return player_; }

private:
    struct RootPair {
        float position[2][3];  // current, previous
        float rotation[2][3];
        bool previousValid;
    };
    bool looping() const { return !(flags_ & kFlagNoLoop); }
    // Root translation and rotation at a time in seconds; false without
    // root tracks.
    bool sampleRoot(float seconds, float position[3], float rotation[3]);
    // The current and previous root samples with the wrap correction and
    // the root scale factor.
    bool sampleRootPair(RootPair* pair);
    float rootScaleFactor() const;
    void weighRoot(Hw::cVec4* position, Hw::cVec4* rotation) const;
    void startFadeOut(float fadeTime);

    MotionPlayer player_;
};

}  // namespace Motion
}  // namespace Animation
