#include "behavior/StateMachine.h"

#include <new>

#include "behavior/BehaviorHeaps.h"
#include "system/file/DebugPrint.h"
#include "system/mem/ResourceHeaps.h"

const StateMachineTypeInfo StateMachineContext::kTypeInfo{nullptr};
const StateMachineTypeInfo StateMachineNode::kTypeInfo{nullptr};

namespace {
void* allocateScene(std::size_t size) { return allocateFrom(g_SceneWorkHeap, size, 16); }
void freeScene(void* block) { Hw::deallocate(block); }
}  // namespace

// ---------------------------------------------------------------------------
// Nodes

void* StateMachineNode::operator new(std::size_t size)
{
    void* block = allocateScene(size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void StateMachineNode::operator delete(void* block) { freeScene(block); }

void StateMachineNode::forwardDown(Operation op, StateMachineContext& context)
{
    if (firstChild) (firstChild->*op)(context);
    if (nextSibling) (nextSibling->*op)(context);
}

void StateMachineNode::forwardUp(Operation op, StateMachineContext& context)
{
    if (nextSibling) (nextSibling->*op)(context);
    if (firstChild) (firstChild->*op)(context);
}

bool StateMachineNode::enter(StateMachineContext&)
{
    elapsed = 0.0f;
    phase = kPhaseEnter;
    return true;
}

bool StateMachineNode::start(StateMachineContext& context)
{
    forwardDown(&StateMachineNode::start, context);
    if (!started) {
        phase = kPhaseStart;
        started = 1;
    }
    return true;
}

bool StateMachineNode::update(StateMachineContext& context)
{
    forwardDown(&StateMachineNode::update, context);
    phase = kPhaseUpdate;
    elapsed += context.frameTime;
    return true;
}

bool StateMachineNode::onPhase4(StateMachineContext& context)
{
    forwardDown(&StateMachineNode::onPhase4, context);
    phase = kPhase4;
    return true;
}

bool StateMachineNode::onPhase5(StateMachineContext& context)
{
    forwardDown(&StateMachineNode::onPhase5, context);
    phase = kPhase5;
    return true;
}

bool StateMachineNode::onPhase6(StateMachineContext& context)
{
    forwardDown(&StateMachineNode::onPhase6, context);
    phase = kPhase6;
    return true;
}

bool StateMachineNode::onPhase7(StateMachineContext& context)
{
    forwardUp(&StateMachineNode::onPhase7, context);
    phase = kPhaseExit;
    return true;
}

bool StateMachineNode::leave(StateMachineContext& context)
{
    forwardUp(&StateMachineNode::leave, context);
    return true;
}

void StateMachineNode::requestNext(int32_t nextState, int32_t priority)
{
    if (nextPriority > priority) return;
    nextPriority = priority;
    nextId = nextState;
}

// ---------------------------------------------------------------------------
// Machine

StateMachine* StateMachine::create()
{
    void* block = allocateScene(sizeof(StateMachine));
    if (block == nullptr) return nullptr;
    auto* machine = new (block) StateMachine();
    machine->roots_ = static_cast<StateMachineNode**>(allocateScene(sizeof(StateMachineNode*) * kMaxRoots));
    if (machine->roots_ == nullptr) {
        freeScene(block);
        return nullptr;
    }
    return machine;
}

void StateMachine::destroy(StateMachine* machine)
{
    if (machine == nullptr) return;
    freeScene(machine->roots_);
    machine->roots_ = nullptr;
    machine->~StateMachine();
    freeScene(machine);
}

namespace {
void enterOnce(StateMachineNode* node, StateMachineContext& context)
{
    if (node->entered) return;
    node->enter(context);
    node->phase = StateMachineNode::kPhaseEnter;
    node->entered = 1;
}
}  // namespace

bool StateMachine::addRoot(StateMachineNode* node, StateMachineContext& context)
{
    if (roots_ == nullptr || node == nullptr) return false;
    if (rootCount_ == kMaxRoots) {
        Hw::debugPrint("state machine: no room for root state %d\n", node->id);
        return false;
    }
    roots_[rootCount_++] = node;
    enterOnce(node, context);
    return true;
}

bool StateMachine::addChild(StateMachineNode* parent, StateMachineNode* node, StateMachineContext& context)
{
    if (roots_ == nullptr || parent == nullptr || node == nullptr) return false;
    if (parent->firstChild == nullptr) {
        parent->firstChild = node;
    } else {
        StateMachineNode* last = parent->firstChild;
        while (last->nextSibling) last = last->nextSibling;
        last->nextSibling = node;
    }
    enterOnce(node, context);
    return true;
}

namespace {
// Deletes a replaced node with its subtree; its exit and leave have run.
void deleteTree(StateMachineNode* node)
{
    if (node == nullptr) return;
    deleteTree(node->firstChild);
    deleteTree(node->nextSibling);
    delete node;
}
}  // namespace

StateMachineNode* StateMachine::resolve(StateMachineNode* node, StateMachineContext& context)
{
    if (node->nextId >= 0) {
        StateMachineNode* next = context.factory ? context.factory->create(node->nextId) : nullptr;
        if (next == nullptr) {
            // No state for the id: the node stays, its request is dropped.
            Hw::debugPrint("state machine: no state %d to follow state %d\n", node->nextId, node->id);
            node->nextId = -1;
            node->nextPriority = -1;
            return node;
        }
        // The old node's later siblings move to the replacement; its
        // children leave with it.
        StateMachineNode* siblings = node->nextSibling;
        node->nextSibling = nullptr;
        node->onPhase7(context);
        next->previousId = node->id;
        next->nextSibling = siblings;
        next->enter(context);
        return next;
    }
    if (node->firstChild) {
        StateMachineNode* child = resolve(node->firstChild, context);
        if (child != node->firstChild) {
            StateMachineNode* old = node->firstChild;
            node->firstChild = child;
            old->leave(context);
            deleteTree(old);
        }
    }
    if (node->nextSibling) {
        StateMachineNode* sibling = resolve(node->nextSibling, context);
        if (sibling != node->nextSibling) {
            StateMachineNode* old = node->nextSibling;
            node->nextSibling = sibling;
            old->leave(context);
            deleteTree(old);
        }
    }
    return node;
}

void StateMachine::preStep(StateMachineContext& context)
{
    if (roots_ == nullptr) return;
    for (uint32_t i = 0; i < rootCount_;) {
        StateMachineNode* old = roots_[i];
        StateMachineNode* next = resolve(old, context);
        if (next == old) {
            ++i;
            continue;
        }
        roots_[i] = next;
        old->leave(context);
        deleteTree(old);
    }
}

void StateMachine::step(StateMachineContext& context)
{
    if (roots_ == nullptr) return;
    for (uint32_t i = 0; i < rootCount_; ++i) {
        roots_[i]->start(context);
        roots_[i]->update(context);
    }
}

void StateMachine::postStep(StateMachineContext& context)
{
    if (roots_ == nullptr) return;
    for (uint32_t i = 0; i < rootCount_; ++i) roots_[i]->onPhase4(context);
}

void StateMachine::phase5Step(StateMachineContext& context)
{
    if (roots_ == nullptr) return;
    for (uint32_t i = 0; i < rootCount_; ++i) roots_[i]->onPhase5(context);
}

namespace {
bool containsIn(const StateMachineNode* node, int32_t id)
{
    for (; node != nullptr; node = node->nextSibling) {
        if (node->id == id) return true;
        if (containsIn(node->firstChild, id)) return true;
    }
    return false;
}
}  // namespace

bool StateMachine::containsState(int32_t id) const
{
    if (roots_ == nullptr) return false;
    for (uint32_t i = 0; i < rootCount_; ++i)
        if (containsIn(roots_[i], id)) return true;
    return false;
}

void StateMachine::release(StateMachineNode* node, StateMachineContext& context)
{
    if (node == nullptr || node->left) return;
    release(node->nextSibling, context);
    node->nextSibling = nullptr;
    release(node->firstChild, context);
    node->firstChild = nullptr;
    node->onPhase7(context);
    node->phase = StateMachineNode::kPhaseReleased;
    node->left = 1;
    delete node;
}

void StateMachine::releaseAll(StateMachineContext& context)
{
    if (roots_ == nullptr) return;
    for (uint32_t i = 0; i < rootCount_; ++i) release(roots_[i], context);
    rootCount_ = 0;
}
