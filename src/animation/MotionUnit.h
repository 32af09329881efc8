#pragma once
// The motion unit: the part of an animation unit that owns its motion
// nodes. One root node ("RootNode", a NodeParallel with id -2) under which
// every started motion hangs, sixteen numbered slots through which actors
// keep hold of the motions they started, and one handler that marks the
// active node (the node whose root movement moves the model).
//
// Every operation addresses a node by id:
//  - -1: no node (setFrame, setFrameKeepPrevious and setNodeProperties take
//    it as the root);
//  - 0 to 15: the node held by that slot (none when the slot is empty);
//  - any other value: a node handle (NodePool.h).
//
// A unit is touched only from its own actor's update; the node pool and
// handle table it reaches guard themselves.
#include <cstdint>

#include "animation/MotionNodeBlend.h"
#include "animation/NodePlay.h"
#include "animation/NodePool.h"

namespace Animation {
namespace Motion {

// The movement of a root between two steps (Euler angles in radians).
struct RootMovement {
    Hw::cVec4 position;
    Hw::cVec4 rotation;
};

class Unit {
public:
    using Context = AnimationUnitContext;

    static constexpr int32_t kSlotCount = 16;
    static constexpr int32_t kNone = -1;
    static constexpr int32_t kRootId = -2;
    static constexpr const char* kRootName = "RootNode";
    // Start flag: the new node takes the sequence-effect holder of the
    // node in its slot.
    static constexpr uint32_t kFlagTakeEffectHolder = 0x800;

    // The listener of the unit's active node.
    class NodeHandler : public NodeListener {
    public:
        ~NodeHandler() override = default;
    };

    Unit() = default;
    // The slot and active listeners detach themselves; the nodes are freed
    // by release, which the owner calls first.
    ~Unit() = default;
    Unit(const Unit&) = delete;
    Unit& operator=(const Unit&) = delete;

    // The owning unit's attach step: creates the root and keeps the
    // sequence table. False while a root exists or a slot holds a node, and
    // when the node pool gives no node.
    bool createRoot(SequenceTable* sequenceTable);
    // Frees the root (and so every node, emptying the slots), detaches the
    // active handler, stops and deletes the effect holders.
    void release();
    // One frame: frees the finished children of the root, gathers the sync
    // lengths, then steps the tree by dt seconds.
    void update(float dt);

    // Start operations: each returns the slot given (0 to 15), the new
    // node's handle for slot -1, and -1 on failure (a slot outside -1 and
    // 0..15, no root, a full pool or table, a refused attach), with nothing
    // left behind.
    //
    // A playback leaf under the root. Leaf provides
    //   bool attachMotion(const Context&, MotionImage motion, float blendTime, float start, float speed);
    //   void setSequenceTable(SequenceTable*);
    template <class Leaf>
    int32_t startPlay(const Context& context, int32_t slot, MotionImage motion, const char* name, float blendTime,
                      float weight, uint32_t flags, float start, float speed);
    // A playback leaf as an entry of the blend node addressed by blendId,
    // at (x, y, z).
    template <class Leaf>
    int32_t startBlendEntry(const Context& context, int32_t slot, int32_t blendId, int32_t x, int32_t y, int32_t z,
                            MotionImage motion, const char* name, float blendTime, uint32_t flags);
    // An empty blend node of kind Blend with an entry table of the given
    // capacity (-1 = growable) under the root.
    template <class Blend>
    int32_t startBlend(const Context& context, int32_t slot, const char* name, int32_t capacity, float blendTime,
                       uint32_t flags);
    // The grid and ring blends.
    int32_t startGridBlend(const Context& context, int32_t slot, const char* name, int32_t capacity, float blendTime,
                           uint32_t flags)
    {
        return startBlend<NodeGridBlend>(context, slot, name, capacity, blendTime, flags);
    }
    int32_t startRingBlend(const Context& context, int32_t slot, const char* name, int32_t capacity, float blendTime,
                           uint32_t flags)
    {
        return startBlend<NodeRingBlend>(context, slot, name, capacity, blendTime, flags);
    }

    // Stops the node (-1 or no node: nothing); with fadeTime <= 0 it is
    // freed at once. A slot number empties its slot in any case.
    void stop(const Context& context, int32_t id, float fadeTime);
    // stopWhereFlags from the root, then every slot whose node is stopped
    // is emptied.
    void stopWhereFlags(const Context& context, float fadeTime, uint32_t mask);

    // Queries and setters on one node; the "none" answer when the id is -1
    // or addresses no node is given with each.
    Node* getNode(int32_t id) const;                  // null
    int32_t findNodeByName(const char* name) const;   // -1; a slot wins over a handle
    const char* getNodeName(int32_t id) const;        // ""
    bool isEnd(int32_t id) const;                     // true; also true with every slot empty
    float getFrame(int32_t id) const;                 // -1.0
    float getFrameCount(int32_t id) const;            // -1.0
    void setFrame(int32_t id, float time);            // -1 = root
    void setFrameKeepPrevious(int32_t id, float time);  // -1 = root
    float getRate(int32_t id) const;                  // 0.0: the accumulated rate
    // For exactly a play node: the low byte of its reader's frame rate
    // (kept when the file states another rate of its own); false otherwise.
    bool setFrameRate(int32_t id, uint8_t rate);
    // For exactly a play node: the camera track pair its motion camera reads.
    void setCameraTrack(int32_t id, uint8_t index);
    // Refused (false) for nodes that a blend owns: the unit passes no caller.
    bool setSpeed(int32_t id, float value);
    bool setRate(int32_t id, float value);
    bool setWeight(int32_t id, float value);
    bool setNodeFlags(int32_t id, uint32_t mask, bool set);     // false
    bool testNodeFlag(int32_t id, uint32_t mask) const;         // false
    void setNodeProperties(int32_t id, uint32_t mask, uint32_t value);  // -1 = root
    // For a NodeBlend or a kind of it: its blend point; false otherwise.
    bool setBlendParameter(int32_t id, float x, float y, float z);

    // Root movement, from the active node (the active handler's, else the
    // root). Failure zeroes position and rotation x, y, z.
    void getPartTransform(PartSample* out, int32_t part) const;
    void getRootMotionByDifference(RootMovement* out, const cObj* model) const;
    // From the node in slot 0; without a usable sample position and
    // rotation are 0 and the scale 1.
    void getRootTransform(PartSample* out, const cObj* model) const;

    NodeParallel* getRoot() const { return root_; }
    Node* getActiveNode() const { return activeHandler_.getNode(); }
    Node* getSlotNode(int32_t slot) const { return isSlot(slot) ? slots_[slot].getNode() : nullptr; }
    SequenceTable* getSequenceTable() const { return sequenceTable_; }
    // The controller for a control type of the effect holder of the
    // sequence node addressed by a handle or slot; null for no such node,
    // a stopped one, or no holder to be had.
    void* getSequenceEffectController(int32_t id, uint32_t controlType) const;
    // The effect-holder operations over the unit's four holders: group 1
    // (controllers 0-2), group 2 (3-5) or 0 for both; idle when every
    // holder is.
    void stopSequenceEffects(int32_t group);
    bool isSequenceEffectIdle() const;
    SequenceEffectHolder** getEffectHolders() { return effectHolders_; }
    uint32_t getEffectTag() const { return effectTag_; }

    static bool isSlot(int32_t value) { return value >= 0 && value < kSlotCount; }

private:
    static bool isStartSlot(int32_t value) { return value == kNone || isSlot(value); }
    // Node by id, -1 being none.
    Node* resolve(int32_t id) const;
    // Node by id, -1 being the root.
    Node* resolveOrRoot(int32_t id) const { return id == kNone ? root_ : resolve(id); }
    Node* activeOrRoot() const;
    // Run by every start: stops what the slot holds (slot 0 also stops the
    // replaceable nodes), empties the slots of stopped nodes and drops a
    // stopped active node.
    void stopSlot(const Context& context, int32_t slot, float fadeTime);
    void emptyStoppedSlots();
    // The effect holder of the node in slot, taken away from it (null when
    // it has none or is stopped).
    SequenceEffectHolder* takeHolderFrom(int32_t slot);
    // The end of a start: the slot (when empty) or the handle, and the
    // active node.
    int32_t enterStarted(Node* node, int32_t slot);
    // The failure of a start: frees the node and the taken holder.
    int32_t failStart(Node* node, SequenceEffectHolder* taken);

    NodeParallel* root_ = nullptr;
    NodeHandler activeHandler_;
    NodeSlot::NodeHandler slots_[kSlotCount];
    SequenceTable* sequenceTable_ = nullptr;
    SequenceEffectHolder* effectHolders_[Node::kEffectHolderCount] = {};
    uint32_t effectTag_ = 0;
};

template <class Leaf>
int32_t Unit::startPlay(const Context& context, int32_t slot, MotionImage motion, const char* name, float blendTime,
                        float weight, uint32_t flags, float start, float speed)
{
    if (!isStartSlot(slot)) return kNone;
    SequenceEffectHolder* taken = (flags & kFlagTakeEffectHolder) ? takeHolderFrom(slot) : nullptr;
    stopSlot(context, slot, blendTime);
    Leaf* node = root_ ? NodePool::instance().create<Leaf>() : nullptr;
    if (!node) return failStart(nullptr, taken);
    node->setup(slot, name, flags, effectHolders_);
    if (!node->attachMotion(context, motion, blendTime, start, speed)) return failStart(node, taken);
    if (taken && node->giveEffectHolder(taken)) taken = nullptr;
    destroyEffectHolder(effectHolders_, taken);
    node->setSequenceTable(sequenceTable_);
    node->setWeight(weight, nullptr);
    root_->appendChild(node);
    node->refresh();
    return enterStarted(node, slot);
}

template <class Leaf>
int32_t Unit::startBlendEntry(const Context& context, int32_t slot, int32_t blendId, int32_t x, int32_t y, int32_t z,
                              MotionImage motion, const char* name, float blendTime, uint32_t flags)
{
    if (!isStartSlot(slot)) return kNone;
    NodeBlend* blend = kindCast<NodeBlend>(resolve(blendId));
    if (!blend) return kNone;
    stopSlot(context, slot, blendTime);
    Leaf* node = NodePool::instance().create<Leaf>();
    if (!node) return kNone;
    node->setup(slot, name, flags, effectHolders_);
    if (!node->attachMotion(context, motion, blendTime, 0.0f, 1.0f)) return failStart(node, nullptr);
    node->setSequenceTable(sequenceTable_);
    if (!blend->addEntry(node, x, y, z)) return failStart(node, nullptr);
    node->refresh();
    return enterStarted(node, slot);
}

template <class Blend>
int32_t Unit::startBlend(const Context& context, int32_t slot, const char* name, int32_t capacity, float blendTime,
                         uint32_t flags)
{
    if (!isStartSlot(slot)) return kNone;
    stopSlot(context, slot, blendTime);
    Blend* node = root_ ? NodePool::instance().create<Blend>() : nullptr;
    if (!node) return kNone;
    node->setup(slot, name, flags, effectHolders_);
    if (!node->initialize(capacity)) return failStart(node, nullptr);
    root_->appendChild(node);
    node->refresh();
    return enterStarted(node, slot);
}

}  // namespace Motion
}  // namespace Animation
