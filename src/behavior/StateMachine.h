#pragma once
// The generic state machine: trees of state nodes with ids, a per-actor
// factory that makes a node from an id, and next-state requests with a
// priority that are carried out at a fixed point of the frame (preStep).
// Nodes live on "SCENE" (the program's heap when it does not exist).
#include <cstdint>

struct StateMachineTypeInfo {
    const StateMachineTypeInfo* parent;
};

class StateMachineFactory;

class StateMachineContext {
public:
    static const StateMachineTypeInfo kTypeInfo;
    virtual const StateMachineTypeInfo* getTypeInfo() const { return &kTypeInfo; }
    virtual ~StateMachineContext() = default;

    StateMachineFactory* factory = nullptr;
    float frameTime = 0.0f;
};

class StateMachineNode {
public:
    static const StateMachineTypeInfo kTypeInfo;
    // Phases: the last step run on the node.
    enum : uint32_t {
        kPhaseEnter = 1,
        kPhaseStart = 2,
        kPhaseUpdate = 3,
        kPhase4 = 4,
        kPhase5 = 5,
        kPhase6 = 6,
        kPhaseExit = 7,
        kPhaseReleased = 8,
    };

    explicit StateMachineNode(int32_t id) : id(id) {}
    virtual const StateMachineTypeInfo* getTypeInfo() const { return &kTypeInfo; }
    // Frees the node only (children are not deleted).
    virtual ~StateMachineNode() = default;
    virtual bool enter(StateMachineContext& context);
    virtual bool start(StateMachineContext& context);
    virtual bool update(StateMachineContext& context);
    virtual bool onPhase4(StateMachineContext& context);
    virtual bool onPhase5(StateMachineContext& context);
    virtual bool onPhase6(StateMachineContext& context);
    virtual bool onPhase7(StateMachineContext& context);
    virtual bool leave(StateMachineContext& context);

    // Keeps the request unless a higher priority is already pending (an
    // equal priority replaces it).
    void requestNext(int32_t nextState, int32_t priority);

    // Node storage comes from "SCENE".
    static void* operator new(std::size_t size);
    static void operator delete(void* block);

    int32_t id;
    float elapsed = 0.0f;
    StateMachineNode* firstChild = nullptr;
    StateMachineNode* nextSibling = nullptr;
    uint32_t phase = 0;
    uint32_t left = 0;
    uint32_t entered = 0;
    uint32_t started = 0;
    int32_t nextId = -1;
    int32_t nextPriority = -1;
    int32_t previousId = -1;

protected:
    using Operation = bool (StateMachineNode::*)(StateMachineContext&);
    // The operation on the child list, then on the later siblings.
    void forwardDown(Operation op, StateMachineContext& context);
    // The operation on the later siblings, then on the child list.
    void forwardUp(Operation op, StateMachineContext& context);
};

class StateMachineFactory {
public:
    // A new node for the id, or null.
    virtual StateMachineNode* create(int32_t id) = 0;
    virtual ~StateMachineFactory() = default;
};

class StateMachine {
public:
    static constexpr uint32_t kMaxRoots = 32;

    // The machine with its root list; null when either cannot be allocated.
    static StateMachine* create();
    // Frees the root list (nodes untouched: releaseAll first) and the
    // machine.
    static void destroy(StateMachine* machine);

    // False (nothing entered) when the root list is full or missing.
    bool addRoot(StateMachineNode* node, StateMachineContext& context);
    bool addChild(StateMachineNode* parent, StateMachineNode* node, StateMachineContext& context);
    void preStep(StateMachineContext& context);
    void step(StateMachineContext& context);
    void postStep(StateMachineContext& context);
    void phase5Step(StateMachineContext& context);
    bool containsState(int32_t id) const;
    void releaseAll(StateMachineContext& context);

    uint32_t rootCount() const { return roots_ ? rootCount_ : 0; }
    StateMachineNode* root(uint32_t i) const { return roots_ && i < rootCount_ ? roots_[i] : nullptr; }

private:
    StateMachineNode* resolve(StateMachineNode* node, StateMachineContext& context);
    void release(StateMachineNode* node, StateMachineContext& context);

    StateMachineNode** roots_ = nullptr;
    uint32_t rootCount_ = 0;
};
