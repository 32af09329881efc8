#pragma once
// The control tree: a second tree beside an animation unit's motion nodes,
// with eight numbered slots, updated once per frame after the motions have
// advanced. Control::Node is the only node kind: every operation forwards
// to the children or does nothing, so a unit's tree is its root alone
// unless somebody adds nodes below it (Unit::addNode).
//
// Control nodes come from the program-wide ControlNodePool (NodePool.h),
// which counts them under its lock; a tree is touched only from its own
// unit's actor update.
#include <cstdint>

#include "animation/AnimationUnitContext.h"
#include "animation/NodeListenerOf.h"
#include "system/container/Structure.h"

namespace Animation {
namespace Control {

class Node;

// A watcher of one control node (NodeListenerOf.h).
class NodeListener : public NodeListenerOf<NodeListener, Node> {};

namespace NodeSlot {
// The listener of one of a control unit's eight slots.
class NodeHandler : public NodeListener {
public:
    ~NodeHandler() override = default;
};
}  // namespace NodeSlot

class Node : public Hw::Structure::Tree<Node> {
public:
    Node() = default;
    virtual ~Node();
    // Detaches every listener, then unlinks, releases and frees every child
    // (each leaves the pool's count).
    virtual void release();
    virtual void update(float dt);
    virtual void broadcastFirst();
    virtual void broadcastSecond();
    // Refused (false) when child already has a parent, or when before is
    // given and is not a child of this node. With before, child goes in
    // front of it; without, it becomes the last child.
    virtual bool addChild(Node* child, Node* before);
    // Asks every child; true when at least one answered true.
    virtual bool queryChildren(uint32_t a, float b);
    virtual bool hook7(uint32_t a, uint32_t b);
    virtual bool hook8(uint32_t a, uint32_t b);
    virtual bool hook9(uint32_t a, uint32_t b);
    virtual bool hook10(uint32_t a, uint32_t b);

    const NodeListener::List& listeners() const { return listeners_; }

private:
    friend class NodeListenerOf<NodeListener, Node>;
    NodeListener::List listeners_;
};

// Takes a node from the control node pool; null when the pool is full or
// not set up, or the heap has no block.
Node* createNode();
// Unlinks the node, releases it and gives it back to the pool.
void destroyNode(Node* node);

// The control unit of an animation unit: its context, the root and the
// eight slots.
class Unit {
public:
    static constexpr int32_t kSlotCount = 8;

    Unit() = default;
    // The slot handlers detach themselves; the tree is freed by destroy,
    // which the owner calls first.
    ~Unit() = default;
    Unit(const Unit&) = delete;
    Unit& operator=(const Unit&) = delete;

    // With no root and every slot empty: a root from the pool and the
    // context kept (false when the pool gives none). Otherwise an existing
    // root is destroyed, the slots are emptied and the answer is false.
    bool createRoot(AnimationUnitContext* context);
    // The root unlinked, released and freed; then the slots are emptied.
    void destroy();
    // The root's update, when there is a root.
    void update(float dt);
    // A new node under parent (a slot 0 to 7, or -1 for the root), in front
    // of before when given; a slot 0 to 7 in `slot` is attached to it.
    // False, with nothing left behind, when the pool is full, the parent is
    // missing or the parent refuses the child.
    bool addNode(int32_t slot, int32_t parent, Node* before);

    Node* getRoot() const { return root_; }
    AnimationUnitContext* getContext() const { return context_; }
    // The node a slot holds; null for an empty slot or a number outside 0-7.
    Node* getSlotNode(int32_t slot) const { return isSlot(slot) ? slots_[slot].getNode() : nullptr; }
    bool attachSlot(int32_t slot, Node* node) { return isSlot(slot) && slots_[slot].attach(node); }
    void detachSlot(int32_t slot)
    {
        if (isSlot(slot)) slots_[slot].detach();
    }
    void detachSlots();

    static bool isSlot(int32_t value) { return value >= 0 && value < kSlotCount; }

private:
    AnimationUnitContext* context_ = nullptr;
    Node* root_ = nullptr;
    NodeSlot::NodeHandler slots_[kSlotCount];
};

}  // namespace Control
}  // namespace Animation
