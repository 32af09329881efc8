#pragma once
// The animation unit: the object through which the program plays motions
// on one entity's model and reads them back. An entity whose object kind
// animates creates one, calls setup (entity, package) and, at its end,
// release; the Behavior makes it ready once its animation data is in place
// and then, every frame, calls update, processEvents and updatePost in
// that order. Nothing of the three runs, and every start is refused, while
// the unit is not ready.
//
// The unit owns, for its entity:
//  - up to four motion sources: data packages in which motion files
//    (".mot", else "_anim.hkx") and sequence files ("_seq.bxm") are looked
//    up by short names;
//  - the motion unit (the tree of motion nodes with sixteen slots), the
//    sequence table and the pose context;
//  - the expression and rig-operator bindings;
//  - the control unit with its control tree;
//  - the chain of post-control works;
//  - the root-motion settings and the motion camera block.
//
// The actor above this layer is reached through AnimationActor's hook
// table. A unit is touched only from its own actor's update and takes no
// lock; the pools it reaches guard themselves.
#include <cstdint>

#include "animation/AnimationUnitContext.h"
#include "animation/ControlNode.h"
#include "animation/ExpressionBinding.h"
#include "animation/MotionUnit.h"
#include "animation/NodePlay.h"
#include "animation/PoseContext.h"
#include "animation/PostControlWork.h"
#include "animation/RigOperatorBinding.h"
#include "animation/SequenceData.h"
#include "animation/SequenceTable.h"
#include "animation/WeightFader.h"
#include "system/file/FilePackage.h"

class AnimationUnit {
public:
    using Context = AnimationUnitContext;

    // One package in which motions are looked up.
    struct MotionSource {
        static constexpr int32_t kFree = -1;
        int32_t objectId = kFree;   // whose data package is used; -1 = free
        int32_t displayId = kFree;  // whose name prefixes motion numbers
        char name[16] = {};         // the display id's text ("em0010")
        Hw::cFilePackage package;
        // The name hash state after the name and "_": motion numbers are
        // hashed from there on.
        uint32_t prefixState = 0;
        uint32_t prefixLength = 0;

        // Sets the name from a display id and the hash state with it.
        void setName(int32_t id);

        bool used() const { return objectId != kFree; }
    };

    // Lets a motion drive the game camera: while active (and not held) the
    // camera tracks of the playing motions are sampled after each pose step
    // and handed to the game camera; bit 2 asks for a camera cut. End rule
    // 0: one pose step; 1: until a step finds no sample; other: no end.
    struct MotionCamera {
        static constexpr uint32_t kActive = 0x1;
        static constexpr uint32_t kHold = 0x2;
        static constexpr uint32_t kCut = 0x4;

        cObj* model = nullptr;
        uint32_t mode = 0;
        uint32_t endRule = 0;

        // Active, and held (not sampled) when hold is set.
        void start(bool hold) { mode = hold ? (kActive | kHold) : kActive; }
        void update(Context* context);
    };

    static constexpr int32_t kSourceCount = 4;
    static constexpr int32_t kFailed = -1;
    static constexpr float kFrameStep = 0.016666668f;  // 1/60 s

    // options bits.
    static constexpr uint32_t kOptionNoRootMotion = 0x1;
    static constexpr uint32_t kOptionQuantiseFrames = 0x2;
    static constexpr uint32_t kOptionSkipHiddenPose = 0x4;
    // state bits.
    static constexpr uint32_t kStateReady = 0x1;
    static constexpr uint32_t kStateTimeRate = 0x2;
    static constexpr uint32_t kStateExpressions = 0x4;
    static constexpr uint32_t kStateRigOperators = 0x8;
    static constexpr uint32_t kStateFixedStep = 0x10;
    static constexpr uint32_t kStateFrameMark = 0x80000000u;
    // Node flag given to the starts while kOptionQuantiseFrames is set.
    static constexpr uint32_t kFlagQuantiseFrames = 0x100000;
    // Start flag: the motion's sequence files are not attached.
    static constexpr uint32_t kFlagNoSequence = 0x400;

    // Root-motion modes (any other value: the active node's movement).
    enum RootMotionMode : uint32_t {
        kRootMotionDelta = 0,
        kRootMotionByDifference = 1,
        kRootMotionCopyTransform = 2,
        kRootMotionCopyPositionRotation = 3,
        kRootMotionQueryOnly = 4,
    };

    // Longest composed file names (with the NUL: 32 and 64 bytes).
    static constexpr uint32_t kMaxFileName = 31;
    static constexpr uint32_t kMaxPathName = 63;

    AnimationUnit() = default;
    // The slot handlers of the control and motion units detach themselves;
    // the entity calls release first.
    ~AnimationUnit() = default;
    AnimationUnit(const AnimationUnit&) = delete;
    AnimationUnit& operator=(const AnimationUnit&) = delete;

    // ---- lifecycle
    // Binds the unit to an entity: motion source 0 from the entity's model
    // and package, attach, then the package's "exp" and "sop" files. False
    // (with everything released) when there is no entity or attach fails.
    bool setup(Entity* entity, const Hw::cFilePackage& package);
    // Builds the pose context, the "RootNode" and the control root; state
    // 14 afterwards, not ready. False, with everything released, when there
    // is no entity or a root cannot be made.
    bool attach(Entity* entity);
    // Unbinds everything; the ready bit and the entity are cleared.
    void release();

    // ---- readiness and flags
    void setReady(bool on) { state = on ? (state | kStateReady) : (state & ~kStateReady); }
    bool isReady() const { return (state & kStateReady) != 0; }
    // flag >= 0: sets or clears it on the node addressed by id (1 when one
    // was found, else 0). flag < 0: on the context's user flag word with
    // the low 31 bits; returns the mask when set, its complement when
    // cleared.
    int32_t setFlag(int32_t id, int32_t flag, bool on);
    bool testFlag(int32_t id, int32_t flag) const;

    // ---- motion sources and lookup
    // All records freed; record 0 becomes objectId's package (named by
    // displayId, objectId when -1) when that is loaded. -1: nothing.
    void setMotionSource(int32_t objectId, int32_t displayId = -1);
    // The first free of records 1 to 3 (displayId -1: record 0's). False
    // for -1 and when all three are used; true also when the package is
    // not loaded and nothing was stored.
    bool addMotionSource(int32_t objectId, int32_t displayId = -1);
    bool hasSourcePackage(const Hw::cFilePackage& package) const;
    // 0 motion number (digit first, or at most limit characters), 2 path
    // ('/' or '\'), 1 file name.
    static int32_t classifyFileName(const char* name, int32_t limit);
    // The file image of name + suffix by the name's class; null when none,
    // and null (logged) when the composed name is too long. The size in
    // bytes goes to `size` when given.
    const void* findFile(const char* name, const char* suffix, int32_t limit, size_t* size = nullptr) const;
    const void* findMotionFile(const char* name, size_t* size = nullptr) const;
    const void* findSequenceFile(const char* name, size_t* size = nullptr) const;
    // A motion of the unit's first source only (the actor's own motions).
    const void* findOwnMotion(const char* name, size_t* size = nullptr) const;

    // ---- starting motions: the slot (0 to 15), the new node's handle
    // for slot -1, or -1 (not ready, no data, refused by the motion unit).
    // Leaf is the playback leaf that plays the data; a motion is a file
    // image with its size.
    template <class Leaf = Animation::Motion::NodePlay>
    int32_t startMotion(Animation::MotionImage motion, const char* name, int32_t slot, float blendTime, float weight,
                        uint32_t flags, float start, float speed);
    template <class Leaf = Animation::Motion::NodePlay>
    int32_t playMotion(const char* name, int32_t slot, float blendTime, float weight, uint32_t flags, float start,
                       float speed)
    {
        size_t size = 0;
        const void* data = findMotionFile(name, &size);
        return startMotion<Leaf>({data, size}, name, slot, blendTime, weight, flags, start, speed);
    }
    // The motion as an entry of the blend node blendId at (x, y, z).
    template <class Leaf = Animation::Motion::NodePlay>
    int32_t startBlendEntry(int32_t slot, int32_t blendId, int32_t x, int32_t y, int32_t z,
                            Animation::MotionImage motion, const char* name, float blendTime, uint32_t flags);
    // A start with five start words, of which only the first (the slot)
    // has a use so far: no blend, weight 1, from the start at the rate.
    template <class Leaf = Animation::Motion::NodePlay>
    int32_t startMotionEx(int32_t slot, int32_t, int32_t, int32_t, int32_t, Animation::MotionImage motion,
                          const char* name, float rate, uint32_t flags)
    {
        return startMotion<Leaf>(motion, name, slot, 0.0f, 1.0f, flags, 0.0f, rate);
    }

    // ---- per frame
    // Seconds: 1/60 with state bit 4; 0 without an entity or with bit 1
    // clear; else the entity's time rate x 1/60.
    float getDeltaTime() const;
    void update();
    void processEvents();
    void updatePost();

    // ---- root motion and other operations
    // Moves the model by a root movement (position p, Euler rotation r).
    void applyRootMotionDelta(const Hw::cVec4& p, const Hw::cVec4& r);
    void copyRootTransform(const Animation::Motion::PartSample& sample);
    void copyRootPositionRotation(const Animation::Motion::PartSample& sample);
    void setRootMotionScale(float value)
    {
        if (value != rootMotionScale) rootMotionScale = value;
    }
    void setExpressionData(const void* data, uint32_t size) { expressions.bind(data, size); }
    // The work's attach with (context, arg); false when it refuses. A work
    // already in a chain stays there (true); else it joins at the tail.
    bool addPostControlWork(Animation::PostControl::Work& work, const void* arg)
    {
        return postControl.add(work, &context, arg);
    }
    // The post blend: a positive value fades it in over that many seconds,
    // 0 puts it in at once, a negative value waits for a duration.
    void setPostParam(float seconds) { postBlend.fadeIn(seconds, true); }
    // Restarts the post blend from 0 over the duration, unless a fade-in
    // that ends no later is running.
    void resetPostBlend(float seconds);
    // Keeps the part-remap table (null removes it).
    bool setPartRemap(const void* table)
    {
        partRemap = table;
        return true;
    }
    // The node's current time in seconds; -1.0 when not ready or no node.
    float getMotionTime(int32_t id) const { return isReady() ? motionUnit.getFrame(id) : -1.0f; }
    // Attaches the sequence file `name` to the sequence node id: its position
    // in the node's list, or -1 with the reason in *text (when given).
    int32_t addSequence(int32_t id, const char* name, const char** text = nullptr);
    // The name of the base player with the largest weight x fader weight
    // (the node's name); null without one.
    const char* getDominantMotionName() const;

    // ---- sequence queries over the 24 table entries whose node is not
    // muted, each at its node's current time, under the table's layer mask.
    uint32_t getSequenceFlags(int32_t which) const;
    int32_t getSequenceFreeArgs(uint16_t* out, int32_t capacity, int32_t index) const;
    int32_t getSequenceAttacks(const Animation::SequenceAttackData** out, int32_t capacity);
    // Copies of the attack data active now (collision windows), in table
    // order; returns the count.
    int32_t collectSequenceEntries(Animation::SequenceAttackData* out, int32_t max);
    static constexpr const char* kTextSequenceExists = "そのシーケンスは既に存在しています。";
    static constexpr const char* kTextBadMotion = "モーションの指定が不正です。";
    static constexpr const char* kTextSequenceFailed = "シーケンスの作成に失敗しました。";

    // ---- fields (actors read and write several directly)
    Hw::cFilePackage package;
    MotionSource sources[kSourceCount];
    Entity* owner = nullptr;
    uint32_t options = 0;
    uint32_t state = 0;
    Context context;
    Animation::PoseContext pose;
    float rootMotionScale = 1.0f;
    float rootMotionAxisScale[3] = {1.0f, 1.0f, 1.0f};
    const Hw::cMatrix* rootMotionMatrix = nullptr;
    Animation::Motion::Unit motionUnit;
    Animation::SequenceTable sequenceTable;
    Animation::ExpressionBinding expressions;
    Animation::RigOperatorBinding rigOperators;
    Animation::Control::Unit controlUnit;
    Animation::PostControl::WorkChain postControl;
    uint32_t rootMotionMode = kRootMotionDelta;
    MotionCamera motionCamera;
    const void* partRemap = nullptr;
    Animation::WeightFader postBlend;
    // The actor-facing words: three rate values (the direct starts reset
    // them to 1.0), the control flag word (bit 0 cleared by every direct
    // start), the motion-hold word (bits 0 and 1) and the mirror table of
    // u16 motion-number pairs with its pair count.
    float rates[3] = {1.0f, 1.0f, 1.0f};
    uint32_t controlFlags = 0;
    uint32_t motionHold = 0;
    const uint16_t* remapTable = nullptr;
    uint32_t remapPairCount = 0;
    // Whether any motion source holds data (motions can be found by name).
    bool hasMotionData() const
    {
        for (const MotionSource& source : sources)
            if (source.used()) return true;
        return false;
    }

private:
    // Looks name + suffix (of the given lengths) up in sources [0, sourceEnd).
    const void* findIn(const char* name, size_t nameLength, const char* suffix, size_t suffixLength, int32_t limit,
                       int32_t sourceEnd, size_t* size) const;
    const void* findMotionIn(const char* name, int32_t sourceEnd, size_t* size) const;
    // Attaches the sequence files name_0 to name_3 to a started node, up to
    // the first one missing.
    void attachSequenceFiles(int32_t id, const char* name);
    // Fills a record; false (record left free) when the package is not
    // loaded.
    static bool fillSource(MotionSource& record, int32_t objectId, int32_t displayId);
};

template <class Leaf>
int32_t AnimationUnit::startMotion(Animation::MotionImage motion, const char* name, int32_t slot, float blendTime, float weight,
                                   uint32_t flags, float start, float speed)
{
    if (!isReady() || !motion) return kFailed;
    if (options & kOptionQuantiseFrames) flags |= kFlagQuantiseFrames;
    const int32_t id = motionUnit.startPlay<Leaf>(context, slot, motion, name, blendTime, weight, flags, start, speed);
    if (id != kFailed && !(flags & kFlagNoSequence)) attachSequenceFiles(id, name);
    return id;
}

template <class Leaf>
int32_t AnimationUnit::startBlendEntry(int32_t slot, int32_t blendId, int32_t x, int32_t y, int32_t z,
                                       Animation::MotionImage motion, const char* name, float blendTime,
                                       uint32_t flags)
{
    if (!isReady() || !motion) return kFailed;
    if (options & kOptionQuantiseFrames) flags |= kFlagQuantiseFrames;
    const int32_t id =
        motionUnit.startBlendEntry<Leaf>(context, slot, blendId, x, y, z, motion, name, blendTime, flags);
    if (id != kFailed && !(flags & kFlagNoSequence)) attachSequenceFiles(id, name);
    return id;
}
