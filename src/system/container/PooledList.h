#pragma once
// A list over a fixed number of nodes allocated once: a free chain and an
// active chain that ends at an end node.
#include <cstdint>
#include <new>

#include "system/mem/Heap.h"

namespace lib {

template <class T>
class PooledList {
public:
    struct Node {
        T element;
        Node* prev;
        Node* next;
    };

    PooledList() = default;
    ~PooledList() { release(); }
    PooledList(const PooledList&) = delete;
    PooledList& operator=(const PooledList&) = delete;

    // Allocates capacity + 1 nodes (the last is the end node) from the heap.
    // False when the nodes exist already or the heap cannot supply them.
    bool setup(int32_t capacity, Hw::cHeap* heap)
    {
        if (nodes_ || capacity < 0 || !heap) return false;
        void* p = heap->allocate(sizeof(Node) * (static_cast<std::size_t>(capacity) + 1), 32, Hw::kMemoryNormal, 0);
        if (!p) return false;
        nodes_ = static_cast<Node*>(p);
        for (int32_t i = 0; i <= capacity; ++i) new (&nodes_[i]) Node{T(), nullptr, nullptr};
        capacity_ = capacity;
        used_ = 0;
        end_ = &nodes_[capacity];
        reset();
        return true;
    }

    // Every node free, the active chain just the end node.
    void reset()
    {
        if (!nodes_) return;
        for (int32_t i = 0; i < capacity_; ++i) {
            nodes_[i].prev = i > 0 ? &nodes_[i - 1] : nullptr;
            nodes_[i].next = i + 1 < capacity_ ? &nodes_[i + 1] : nullptr;
        }
        freeHead_ = capacity_ > 0 ? &nodes_[0] : nullptr;
        end_->prev = end_->next = nullptr;
        activeHead_ = end_;
        used_ = 0;
    }

    // A node from the free chain, unlinked; null when none is free.
    Node* take()
    {
        Node* node = freeHead_;
        if (!node) return nullptr;
        freeHead_ = node->next;
        if (freeHead_) freeHead_->prev = nullptr;
        node->prev = node->next = nullptr;
        ++used_;
        return node;
    }

    // Links a taken node into the active chain before position.
    void linkBefore(Node* node, Node* position)
    {
        node->prev = position->prev;
        node->next = position;
        if (position->prev) position->prev->next = node;
        else if (position == activeHead_) activeHead_ = node;
        position->prev = node;
    }

    // Unlinks the node from the active chain and gives it back to the free
    // chain; returns the node that followed it.
    Node* remove(Node* node)
    {
        Node* following = node->next;
        if (node->prev || node->next || node == activeHead_) {
            if (node == activeHead_) activeHead_ = node->next;
            if (node->prev) node->prev->next = node->next;
            if (node->next) node->next->prev = node->prev;
        }
        --used_;
        node->prev = nullptr;
        node->next = freeHead_;
        if (freeHead_) freeHead_->prev = node;
        freeHead_ = node;
        return following;
    }

    // Frees the nodes; every chain pointer becomes null.
    void release()
    {
        if (nodes_) {
            for (int32_t i = 0; i <= capacity_; ++i) nodes_[i].~Node();
            Hw::deallocate(nodes_, 0);
        }
        nodes_ = nullptr;
        capacity_ = 0;
        used_ = 0;
        freeHead_ = activeHead_ = end_ = nullptr;
    }

    Node* first() const { return activeHead_; }
    Node* endNode() const { return end_; }
    int32_t capacity() const { return capacity_; }
    int32_t usedCount() const { return used_; }

private:
    Node* nodes_ = nullptr;
    int32_t capacity_ = 0;
    int32_t used_ = 0;
    Node* freeHead_ = nullptr;
    Node* activeHead_ = nullptr;
    Node* end_ = nullptr;
};

}  // namespace lib
