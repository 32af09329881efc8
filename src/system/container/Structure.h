#pragma once
// Intrusive link structures: a class derives from one of these with itself
// as the parameter and carries its own links, so linking never allocates.
//
//  - Chain<T>: a member of a doubly linked chain (previous, next). The chain
//    itself is a ChainList<T> (head and tail) kept by the owner.
//  - Tree<T>: a node of a tree (parent, first and last child, previous and
//    next sibling); children are kept in insertion order.
//  - HandledWork<H, None>: an object that carries a handle, `None` until
//    one is given; a handle can be given only while there is none.
namespace Hw {
namespace Structure {

template <class T>
class ChainList;

template <class T>
class Chain {
public:
    Chain() = default;
    Chain(const Chain&) = delete;
    Chain& operator=(const Chain&) = delete;

    T* chainPrev() const { return prev_; }
    T* chainNext() const { return next_; }
    // Either link set. A record that is alone in its list has neither, so
    // lists that must tell "alone" from "unlinked" keep their own mark.
    bool hasLinks() const { return prev_ != nullptr || next_ != nullptr; }

private:
    friend class ChainList<T>;
    T* prev_ = nullptr;
    T* next_ = nullptr;
};

template <class T>
class ChainList {
public:
    T* head() const { return head_; }
    T* tail() const { return tail_; }
    bool empty() const { return head_ == nullptr; }

    void append(T* item)
    {
        Chain<T>* c = item;
        c->prev_ = tail_;
        c->next_ = nullptr;
        if (tail_)
            static_cast<Chain<T>*>(tail_)->next_ = item;
        else
            head_ = item;
        tail_ = item;
    }
    // The item must be in this list.
    void remove(T* item)
    {
        Chain<T>* c = item;
        if (c->prev_)
            static_cast<Chain<T>*>(c->prev_)->next_ = c->next_;
        else
            head_ = c->next_;
        if (c->next_)
            static_cast<Chain<T>*>(c->next_)->prev_ = c->prev_;
        else
            tail_ = c->prev_;
        c->prev_ = c->next_ = nullptr;
    }
    bool contains(const T* item) const
    {
        for (const T* p = head_; p; p = p->chainNext())
            if (p == item) return true;
        return false;
    }
    // Takes the first item out; null when empty.
    T* popFront()
    {
        T* first = head_;
        if (first) remove(first);
        return first;
    }

private:
    T* head_ = nullptr;
    T* tail_ = nullptr;
};

template <class T>
class Tree {
public:
    Tree() = default;
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    T* parent() const { return parent_; }
    T* firstChild() const { return firstChild_; }
    T* lastChild() const { return lastChild_; }
    T* prevSibling() const { return prevSibling_; }
    T* nextSibling() const { return nextSibling_; }

    // Appends child as the last child; refused (false) for a null child,
    // the node itself, or a child that already has a parent.
    bool appendChild(T* child)
    {
        Tree* c = child;
        if (!child || c == this || c->parent_) return false;
        c->parent_ = self();
        c->prevSibling_ = lastChild_;
        c->nextSibling_ = nullptr;
        if (lastChild_)
            static_cast<Tree*>(lastChild_)->nextSibling_ = child;
        else
            firstChild_ = child;
        lastChild_ = child;
        return true;
    }
    // Inserts child in front of before, one of this node's children; refused
    // (false) like appendChild and when before is not a child of this node.
    bool insertBefore(T* child, T* before)
    {
        Tree* c = child;
        Tree* b = before;
        if (!child || c == this || c->parent_ || !before || b->parent_ != self()) return false;
        c->parent_ = self();
        c->nextSibling_ = before;
        c->prevSibling_ = b->prevSibling_;
        if (b->prevSibling_)
            static_cast<Tree*>(b->prevSibling_)->nextSibling_ = child;
        else
            firstChild_ = child;
        b->prevSibling_ = child;
        return true;
    }
    // Takes the node out of its parent's children; its own children stay.
    void unlinkFromParent()
    {
        if (parent_) {
            Tree* p = parent_;
            if (prevSibling_)
                static_cast<Tree*>(prevSibling_)->nextSibling_ = nextSibling_;
            else
                p->firstChild_ = nextSibling_;
            if (nextSibling_)
                static_cast<Tree*>(nextSibling_)->prevSibling_ = prevSibling_;
            else
                p->lastChild_ = prevSibling_;
        }
        parent_ = prevSibling_ = nextSibling_ = nullptr;
    }

private:
    T* self() { return static_cast<T*>(this); }

    T* parent_ = nullptr;
    T* firstChild_ = nullptr;
    T* lastChild_ = nullptr;
    T* prevSibling_ = nullptr;
    T* nextSibling_ = nullptr;
};

}  // namespace Structure

template <class H, H None>
class HandledWork {
public:
    static constexpr H kNoHandle = None;

    H getHandle() const { return handle_; }
    bool hasHandle() const { return handle_ != None; }
    // False (and nothing changed) while a handle is held.
    bool setHandle(H handle)
    {
        if (handle_ != None) return false;
        handle_ = handle;
        return true;
    }
    void clearHandle() { handle_ = None; }

private:
    H handle_ = None;
};

}  // namespace Hw
