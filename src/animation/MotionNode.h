#pragma once
// The motion node: the common base of every node of a motion unit's tree
// (playback leaves, blends, parallel nodes). It fixes the contract between
// the unit and the nodes, the tree links, the program-wide handle, weight,
// speed and rate with the rule by which their products travel down the
// tree, the owner lock by which a blend keeps its entries to itself, and
// the listeners through which slots learn that a node is gone.
//
// Nodes come from the program-wide node pool (NodePool.h) and are freed
// through it; a node's subtree is freed with it.
#include <cstddef>
#include <cstdint>

#include "animation/AnimationUnitContext.h"
#include "animation/NodeListenerOf.h"
#include "animation/SequenceEffectHolder.h"
#include "system/container/Structure.h"
#include "system/math/Types.h"
#include "system/util/TypeRecord.h"

namespace Animation {
namespace Motion {

class Node;

// What the root-motion and part queries fill: position, Euler rotation
// (radians) and scale, each with a w that is carried along, and a weight.
struct PartSample {
    Hw::cVec4 position;
    Hw::cVec4 rotation;
    Hw::cVec4 scale;
    float weight;
};
static_assert(sizeof(PartSample) == 13 * sizeof(float));

// A watcher of one motion node (NodeListenerOf.h).
class NodeListener : public NodeListenerOf<NodeListener, Node> {};

namespace NodeSlot {
// The listener of one of a unit's sixteen slots.
class NodeHandler : public NodeListener {
public:
    ~NodeHandler() override = default;
};
}  // namespace NodeSlot

class Node : public Hw::Structure::Tree<Node>, public Hw::HandledWork<int32_t, -1> {
public:
    static const TypeRecord kType;

    // Flag bits read by the base and the blends.
    static constexpr uint32_t kFlagActive = 0x100;          // becomes the unit's active node
    static constexpr uint32_t kFlagMuted = 0x1000;          // sequence entries muted
    static constexpr uint32_t kFlagDominantChild = 0x2000;  // mute all but the heaviest child
    static constexpr uint32_t kFlagGlobalStep = 0x800000;   // ignore dt, use the global step
    // Bits by which the unit's slot-0 start finds nodes it may replace.
    static constexpr uint32_t kFlagReplaceable = 0x20;
    static constexpr uint32_t kFlagPoseList2 = 0x10;
    static constexpr uint32_t kFlagPoseList1 = 0x40000;

    static constexpr std::size_t kNameSize = 64;  // 63 characters and the NUL
    static constexpr int kEffectHolderCount = 4;
    // Sums of weights at or below this count as nothing.
    static constexpr float kWeightEpsilon = 1.1920929e-7f;

    Node();

    // The virtual operations, in the order of the contract.
    virtual const TypeRecord* getTypeInfo() const;
    virtual ~Node();
    // dt in seconds; syncLength in seconds, -1.0 for none.
    virtual void update(float dt, float syncLength);
    virtual bool isFinished();
    // Detaches the listeners, frees the subtree, drops the effect holder.
    virtual void release();
    virtual void setFlags(uint32_t mask, bool set);
    // context: the owning unit's entity.
    virtual void stop(Entity* context, float fadeTime);
    virtual void setFadeTime(float time);
    virtual bool isEnd();
    virtual void setPartFilter(const int16_t* parts, uint32_t count);
    virtual void setPartFilterExcluded(const int16_t* parts, uint32_t count);
    // False (nothing changed) when the caller may not change the node.
    virtual bool setFrame(float time, const Node* caller) = 0;
    virtual bool setFrameKeepPrevious(float time, const Node* caller) = 0;
    virtual float getFrame() = 0;
    virtual float getTotalFrame() = 0;
    virtual float getFrameCount() = 0;
    virtual void getSyncLength(float* length, float* weight);
    virtual bool getRootMotion(PartSample* current, PartSample* previous, const cObj* model);
    virtual bool getPartTransform(PartSample* out, int32_t part);
    virtual bool getRootTransform(PartSample* out, const cObj* model);
    virtual void dispatchSequence(Entity* context);
    virtual void setSequenceProperties(uint32_t mask, uint32_t value);
    virtual void reset() = 0;
    virtual void propagateLevel(int32_t level);
    virtual void updateRate();
    virtual void updateWeight();

    // Once, right after allocation: id (slot, -1 outside the slots, -2 for
    // a root), name (at most 63 characters are kept; a longer one is
    // logged), flags and the owning unit's table of effect holders.
    bool setup(int32_t id, const char* name, uint32_t flags, SequenceEffectHolder** effectHolders);
    // updateRate then updateWeight; once the node is linked under its parent.
    bool refresh();
    // True for the node itself, for a node without owner, or for its owner.
    bool canChange(const Node* caller) const;
    bool setSpeed(float value, const Node* caller);
    bool setRate(float value, const Node* caller);
    bool setWeight(float value, const Node* caller);

    void setOwner(Node* owner) { owner_ = owner; }
    Node* getOwner() const { return owner_; }
    bool testFlags(uint32_t mask) const { return (flags_ & mask) != 0; }
    uint32_t getFlags() const { return flags_; }
    int32_t getId() const { return id_; }
    const char* getName() const { return name_; }
    float getWeight() const { return weight_; }
    float getAccumulatedWeight() const { return accumulatedWeight_; }
    float getSpeed() const { return speed_; }
    float getRate() const { return rate_; }
    float getAccumulatedRate() const { return accumulatedRate_; }
    bool isStopped() const { return stopped_ != 0; }

    // Calls stop on every node from this one down whose flags hold all of
    // mask (mask 0 matches every node), without descending into a node it
    // stopped.
    void stopWhereFlags(Entity* context, float fadeTime, uint32_t mask);
    // The same for nodes with 0x20 and at least one of 0x10 and 0x40000.
    void stopReplaceable(Entity* context, float fadeTime);

    // The node's sequence-effect holder: none once stopped, else the one it
    // holds. (Holders are taken only once sequence data exist.)
    SequenceEffectHolder* getEffectHolder() const { return stopped_ ? nullptr : effectHolder_; }
    // Hands the held holder over (the node keeps none).
    SequenceEffectHolder* takeEffectHolder();
    // The node's holder, made on first use in a free entry of the unit's
    // four; null once stopped, without a table, or with all four in use.
    SequenceEffectHolder* useEffectHolder();
    // Gives the node a holder when it has none; false otherwise.
    bool giveEffectHolder(SequenceEffectHolder* holder);
    SequenceEffectHolder** getEffectHolderTable() const { return effectHolders_; }

    const NodeListener::List& listeners() const { return listeners_; }

    // The global time step: the program's global rate x 1/60 s (1/60 s
    // without a rate system).
    static float globalTimeStep();

protected:
    float stepFor(float dt) const { return (flags_ & kFlagGlobalStep) ? globalTimeStep() : dt; }
    // Stops the holder's effects, clears every entry of the unit's table
    // that holds it and deletes it.
    void dropEffectHolder();

    int32_t id_ = -1;
    char name_[kNameSize] = {};
    Node* owner_ = nullptr;
    uint32_t flags_ = 0;
    float weight_ = 1.0f;
    float accumulatedWeight_ = 1.0f;
    float speed_ = 1.0f;
    float rate_ = 1.0f;
    float accumulatedRate_ = 1.0f;
    uint32_t stopped_ = 0;
    SequenceEffectHolder** effectHolders_ = nullptr;
    SequenceEffectHolder* effectHolder_ = nullptr;
    NodeListener::List listeners_;

private:
    friend class NodeListenerOf<NodeListener, Node>;
};

// Stops a holder and deletes it, clearing every entry of the four-entry
// table that holds it (the table may be null).
void destroyEffectHolder(SequenceEffectHolder** table, SequenceEffectHolder* holder);

}  // namespace Motion
}  // namespace Animation
