#include "animation/PostControlWork.h"

namespace Animation {
namespace PostControl {

Work::~Work()
{
    if (chain_) chain_->remove(*this);
}

WorkChain::~WorkChain()
{
    while (Work* w = list_.popFront()) w->chain_ = nullptr;
}

bool WorkChain::add(Work& work, AnimationUnitContext* context, const void* param)
{
    if (!work.attach(context, param)) return false;
    // A work alone in its chain has no links, so membership is kept apart.
    if (work.chain_) return true;
    list_.append(&work);
    work.chain_ = this;
    return true;
}

void WorkChain::remove(Work& work)
{
    if (work.chain_ != this) return;
    list_.remove(&work);
    work.chain_ = nullptr;
}

void WorkChain::update(float dt)
{
    for (Work* w = list_.head(); w; w = w->chainNext()) w->update(dt);
}

void WorkChain::restoreParts()
{
    for (Work* w = list_.head(); w; w = w->chainNext()) w->restoreParts();
}

bool WorkChain::prepareAndApply()
{
    for (Work* w = list_.head(); w; w = w->chainNext()) w->prepare();
    bool changed = false;
    for (Work* w = list_.head(); w; w = w->chainNext()) changed = w->apply() || changed;
    return changed;
}

}  // namespace PostControl
}  // namespace Animation
