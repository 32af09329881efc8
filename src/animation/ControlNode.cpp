#include "animation/ControlNode.h"

#include "animation/NodePool.h"

namespace Animation {
namespace Control {

// ---------------------------------------------------------------- node

Node::~Node()
{
    NodeListener::detachAll(listeners_);
}

void Node::release()
{
    NodeListener::detachAll(listeners_);
    while (Node* child = firstChild()) destroyNode(child);
}

void Node::update(float dt)
{
    for (Node* c = firstChild(); c; c = c->nextSibling()) c->update(dt);
}

void Node::broadcastFirst()
{
    for (Node* c = firstChild(); c; c = c->nextSibling()) c->broadcastFirst();
}

void Node::broadcastSecond()
{
    for (Node* c = firstChild(); c; c = c->nextSibling()) c->broadcastSecond();
}

bool Node::addChild(Node* child, Node* before)
{
    if (!child || child->parent()) return false;
    return before ? insertBefore(child, before) : appendChild(child);
}

bool Node::queryChildren(uint32_t a, float b)
{
    bool any = false;
    for (Node* c = firstChild(); c; c = c->nextSibling()) any = c->queryChildren(a, b) || any;
    return any;
}

bool Node::hook7(uint32_t, uint32_t) { return false; }
bool Node::hook8(uint32_t, uint32_t) { return false; }
bool Node::hook9(uint32_t, uint32_t) { return false; }
bool Node::hook10(uint32_t, uint32_t) { return false; }

Node* createNode() { return Motion::ControlNodePool::instance().create<Node>(); }

void destroyNode(Node* node)
{
    if (!node) return;
    node->unlinkFromParent();
    node->release();
    Motion::ControlNodePool::instance().destroy(node);
}

// ---------------------------------------------------------------- unit

bool Unit::createRoot(AnimationUnitContext* context)
{
    bool free = !root_;
    for (const auto& slot : slots_) free = free && !slot.getNode();
    if (!free) {
        destroy();
        return false;
    }
    Node* root = createNode();
    if (!root) return false;
    root_ = root;
    context_ = context;
    return true;
}

void Unit::destroy()
{
    destroyNode(root_);
    root_ = nullptr;
    detachSlots();
}

void Unit::detachSlots()
{
    for (auto& slot : slots_) slot.detach();
}

void Unit::update(float dt)
{
    if (root_) root_->update(dt);
}

bool Unit::addNode(int32_t slot, int32_t parent, Node* before)
{
    Node* node = createNode();
    if (!node) return false;
    Node* under = parent == -1 ? root_ : getSlotNode(parent);
    if (!under || !under->addChild(node, before)) {
        destroyNode(node);
        return false;
    }
    // A slot that still holds a node keeps it.
    if (isSlot(slot)) slots_[slot].attach(node);
    return true;
}

}  // namespace Control
}  // namespace Animation
