#include "lib/message/HookSet.h"

#include <utility>

namespace lib {

namespace rbtree {

void resetHeader(SetNode* header)
{
    header->parent = header->greater = header->lesser = header;
    header->colour = kBlack;
    header->isNil = 1;
}

void detachNode(SetNode* node) { resetHeader(node); }

SetNode* least(SetNode* n)
{
    while (!n->lesser->isNil) n = n->lesser;
    return n;
}

SetNode* greatest(SetNode* n)
{
    while (!n->greater->isNil) n = n->greater;
    return n;
}

SetNode* next(SetNode* n)
{
    if (n->isNil) return n;
    if (!n->greater->isNil) return least(n->greater);
    SetNode* p = n->parent;
    while (!p->isNil && n == p->greater) {
        n = p;
        p = p->parent;
    }
    return p;
}

SetNode* previous(SetNode* n)
{
    if (n->isNil) return n;
    if (!n->lesser->isNil) return greatest(n->lesser);
    SetNode* p = n->parent;
    while (!p->isNil && n == p->lesser) {
        n = p;
        p = p->parent;
    }
    return p;
}

namespace {

// Which child link is which: `near` is the side the walk came from, `far`
// the other; every rebalancing case has a mirror with the two swapped.
using Side = SetNode* SetNode::*;

// x's child on the `far` side takes x's place; x becomes its `near` child.
void rotate(SetNode* header, SetNode* x, Side near, Side far)
{
    SetNode* y = x->*far;
    x->*far = y->*near;
    if (!(y->*near)->isNil) (y->*near)->parent = x;
    y->parent = x->parent;
    if (x == header->parent) {
        header->parent = y;
    } else if (x == x->parent->lesser) {
        x->parent->lesser = y;
    } else {
        x->parent->greater = y;
    }
    y->*near = x;
    x->parent = y;
}

bool isBlack(const SetNode* n) { return n->isNil || n->colour == kBlack; }

}  // namespace

void link(SetNode* header, SetNode* node, SetNode* parent, bool lesserSide)
{
    node->parent = parent;
    node->greater = node->lesser = header;
    node->colour = kRed;
    node->isNil = 0;
    if (parent == header) {
        header->parent = header->greater = header->lesser = node;
    } else if (lesserSide) {
        parent->lesser = node;
        if (parent == header->lesser) header->lesser = node;
    } else {
        parent->greater = node;
        if (parent == header->greater) header->greater = node;
    }
    SetNode* x = node;
    while (x != header->parent && x->parent->colour == kRed) {
        SetNode* p = x->parent;
        SetNode* g = p->parent;
        // `near`: the side of g on which p hangs.
        const Side near = p == g->lesser ? &SetNode::lesser : &SetNode::greater;
        const Side far = p == g->lesser ? &SetNode::greater : &SetNode::lesser;
        SetNode* u = g->*far;
        if (!u->isNil && u->colour == kRed) {
            p->colour = kBlack;
            u->colour = kBlack;
            g->colour = kRed;
            x = g;
        } else {
            if (x == p->*far) {
                x = p;
                rotate(header, x, near, far);
                p = x->parent;
            }
            p->colour = kBlack;
            g->colour = kRed;
            rotate(header, g, far, near);
        }
    }
    header->parent->colour = kBlack;
}

void erase(SetNode* header, SetNode* z)
{
    SetNode* y = z;
    SetNode* x;
    SetNode* xParent;
    if (z->lesser->isNil) {
        x = z->greater;
    } else if (z->greater->isNil) {
        x = z->lesser;
    } else {
        y = least(z->greater);  // the next entry takes z's place
        x = y->greater;
    }
    if (y != z) {
        z->lesser->parent = y;
        y->lesser = z->lesser;
        if (y != z->greater) {
            xParent = y->parent;
            if (!x->isNil) x->parent = y->parent;
            y->parent->lesser = x;
            y->greater = z->greater;
            z->greater->parent = y;
        } else {
            xParent = y;
        }
        if (header->parent == z) {
            header->parent = y;
        } else if (z->parent->lesser == z) {
            z->parent->lesser = y;
        } else {
            z->parent->greater = y;
        }
        y->parent = z->parent;
        std::swap(y->colour, z->colour);
        y = z;  // y is now the node that left the tree
    } else {
        xParent = y->parent;
        if (!x->isNil) x->parent = y->parent;
        if (header->parent == z) {
            header->parent = x;
        } else if (z->parent->lesser == z) {
            z->parent->lesser = x;
        } else {
            z->parent->greater = x;
        }
        if (header->lesser == z) header->lesser = z->greater->isNil ? z->parent : least(x);
        if (header->greater == z) header->greater = z->lesser->isNil ? z->parent : greatest(x);
    }
    if (y->colour == kRed) return;
    while (x != header->parent && isBlack(x)) {
        // `near`: the side of xParent on which x hangs.
        const Side near = x == xParent->lesser ? &SetNode::lesser : &SetNode::greater;
        const Side far = x == xParent->lesser ? &SetNode::greater : &SetNode::lesser;
        SetNode* w = xParent->*far;
        if (w->colour == kRed) {
            w->colour = kBlack;
            xParent->colour = kRed;
            rotate(header, xParent, near, far);
            w = xParent->*far;
        }
        if (isBlack(w->*near) && isBlack(w->*far)) {
            w->colour = kRed;
            x = xParent;
            xParent = xParent->parent;
            continue;
        }
        if (isBlack(w->*far)) {
            (w->*near)->colour = kBlack;
            w->colour = kRed;
            rotate(header, w, far, near);
            w = xParent->*far;
        }
        w->colour = xParent->colour;
        xParent->colour = kBlack;
        if (!(w->*far)->isNil) (w->*far)->colour = kBlack;
        rotate(header, xParent, near, far);
        break;
    }
    if (!x->isNil) x->colour = kBlack;
}

namespace {
// Black height of the subtree, or -1 when a rule is broken below it.
int blackHeight(const SetNode* header, const SetNode* n, uint32_t& count)
{
    if (n->isNil) return n == header ? 1 : -1;
    ++count;
    if (n->colour == kRed && (n->lesser->colour == kRed && !n->lesser->isNil)) return -1;
    if (n->colour == kRed && (n->greater->colour == kRed && !n->greater->isNil)) return -1;
    if (!n->lesser->isNil && n->lesser->parent != n) return -1;
    if (!n->greater->isNil && n->greater->parent != n) return -1;
    int l = blackHeight(header, n->lesser, count);
    int g = blackHeight(header, n->greater, count);
    if (l < 0 || g < 0 || l != g) return -1;
    return l + (n->colour == kBlack ? 1 : 0);
}
}  // namespace

bool checkShape(const SetNode* header, uint32_t& count)
{
    count = 0;
    if (!header->isNil || header->colour != kBlack) return false;
    const SetNode* root = header->parent;
    if (root == header) return header->lesser == header && header->greater == header;
    if (root->colour != kBlack || root->parent != header) return false;
    if (blackHeight(header, root, count) < 0) return false;
    return header->lesser == least(const_cast<SetNode*>(root)) &&
           header->greater == greatest(const_cast<SetNode*>(root));
}

}  // namespace rbtree
}  // namespace lib
