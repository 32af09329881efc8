#pragma once
// Post-control works: corrections that run on a model after its pose has
// been evaluated (foot and hand inverse kinematics). An actor owns its
// works and registers them with its animation unit, which keeps them in a
// chain in registration order and calls them at fixed points of the frame:
//  1. during the motion step, after the motion and control trees: update;
//  2. at the start of the pose step: restoreParts (undo the last apply);
//  3. in the actor's late update: prepare on every work, then apply on
//     every work; when any apply changed parts the model recomputes its
//     part matrices.
#include "animation/AnimationUnitContext.h"
#include "system/container/Structure.h"

namespace Animation {
namespace PostControl {

class WorkChain;

class Work : public Hw::Structure::Chain<Work> {
public:
    Work() = default;
    // Leaves its chain: a chain never keeps a work that is gone.
    virtual ~Work();
    // Once, at registration: takes what it needs from the unit's context
    // (the model); param is the kind's own parameter record. False refuses.
    virtual bool attach(AnimationUnitContext* context, const void* param) = 0;
    virtual void update(float dt) { (void)dt; }
    virtual void restoreParts() {}
    virtual void prepare() {}
    // True when model parts were changed.
    virtual bool apply() = 0;

    WorkChain* getChain() const { return chain_; }

private:
    friend class WorkChain;
    WorkChain* chain_ = nullptr;
};

// The chain of an animation unit.
class WorkChain {
public:
    WorkChain() = default;
    ~WorkChain();
    WorkChain(const WorkChain&) = delete;
    WorkChain& operator=(const WorkChain&) = delete;

    // Calls the work's attach with (context, param): false when it refuses.
    // A work already in a chain stays where it is (true); otherwise it is
    // appended at the tail.
    bool add(Work& work, AnimationUnitContext* context, const void* param);
    void remove(Work& work);

    void update(float dt);
    void restoreParts();
    // prepare on every work, then apply on every work; true when any apply
    // changed parts.
    bool prepareAndApply();

    Work* head() const { return list_.head(); }
    bool contains(const Work& work) const { return work.chain_ == this; }

private:
    Hw::Structure::ChainList<Work> list_;
};

}  // namespace PostControl
}  // namespace Animation
