#pragma once
// The listener shape that the motion tree and the control tree share: a
// watcher of one node, attached at the tail of the node's listener chain.
// When the node goes, every listener is detached without being called, so
// whoever holds one sees the node gone; a listener that goes first leaves
// the chain, so no node keeps a link to it.
//
// Listener is the concrete listener class, NodeT the node class, which
// keeps a NodeListenerOf::List named listeners_ and befriends this
// template. The chain links this base, so a listener can leave it from its
// own destructor.
#include "system/container/Structure.h"

namespace Animation {

template <class Listener, class NodeT>
class NodeListenerOf : public Hw::Structure::Chain<NodeListenerOf<Listener, NodeT>> {
public:
    using List = Hw::Structure::ChainList<NodeListenerOf>;

    NodeListenerOf() = default;
    NodeListenerOf(const NodeListenerOf&) = delete;
    NodeListenerOf& operator=(const NodeListenerOf&) = delete;
    virtual ~NodeListenerOf() { detach(); }

    NodeT* getNode() const { return node_; }
    // Refused (false) for a null node and while the listener is attached
    // to a node or linked into a chain.
    bool attach(NodeT* node)
    {
        if (!node || node_ || this->hasLinks()) return false;
        node->listeners_.append(this);
        node_ = node;
        return true;
    }
    // Nothing when not attached.
    void detach()
    {
        if (!node_) return;
        node_->listeners_.remove(this);
        node_ = nullptr;
    }
    // Empties a node's chain without a call to any listener.
    static void detachAll(List& list)
    {
        while (NodeListenerOf* l = list.popFront()) l->node_ = nullptr;
    }

private:
    NodeT* node_ = nullptr;
};

}  // namespace Animation
