#include "animation/SequenceEffectHolder.h"

#include "animation/AnimationActor.h"

namespace Animation {

SequenceEffectHolder::SequenceEffectHolder()
{
    const auto& s = AnimationActor::services();
    if (s.createEffectController)
        for (void*& c : controllers_) c = s.createEffectController();
}

SequenceEffectHolder::~SequenceEffectHolder()
{
    stopAll();
    const auto& s = AnimationActor::services();
    for (void*& c : controllers_) {
        if (c && s.destroyEffectController) s.destroyEffectController(c);
        c = nullptr;
    }
    delete extension_;
}

int32_t SequenceEffectHolder::controllerIndex(uint32_t controlType)
{
    static constexpr int8_t kIndex[9] = {0, 0, 1, 2, -1, 3, 3, 4, 5};
    return controlType < 9 ? kIndex[controlType] : -1;
}

void* SequenceEffectHolder::getController(uint32_t controlType) const
{
    if (controlType >= 9) return extension_ ? extension_->getController(controlType) : nullptr;
    const int32_t i = controllerIndex(controlType);
    return i < 0 ? nullptr : controllers_[i];
}

void SequenceEffectHolder::stopGroup(int32_t group)
{
    if (group != 1 && group != 2) return;
    const auto& s = AnimationActor::services();
    const int first = group == 1 ? 0 : 3;
    for (int i = first; i < first + 3; ++i) {
        void* c = controllers_[i];
        if (!c) continue;
        if (i == first) {
            if (s.fadeEffectController) s.fadeEffectController(c, kFadeFrames);
        } else if (s.stopEffectController) {
            s.stopEffectController(c);
        }
    }
    if (extension_) extension_->stop(group);
}

void SequenceEffectHolder::stopAll()
{
    stopGroup(1);
    stopGroup(2);
}

bool SequenceEffectHolder::isIdle() const
{
    const auto& s = AnimationActor::services();
    if (s.isEffectControllerIdle)
        for (void* c : controllers_)
            if (c && !s.isEffectControllerIdle(c)) return false;
    return !extension_ || extension_->isIdle();
}

void SequenceEffectHolder::setExtension(Extension* extension)
{
    if (extension_ != extension) delete extension_;
    extension_ = extension;
}

}  // namespace Animation
