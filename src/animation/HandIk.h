#pragma once
// The hand work: after the pose, turns the upper arm, forearm and hand of
// one arm so that the hand reaches a target part's world position and takes
// its world orientation, scaled by a fader's weight. The elbow bends toward
// a hint taken from the current pose (E + 0.5 (P - H)).
#include <cstdint>

#include "animation/PostControlWork.h"
#include "animation/WeightFader.h"
#include "system/math/Types.h"

class cObj;
class cParts;

namespace Animation {

// The parameter record of attach: the three part numbers of the chain.
struct HandIkParam {
    int32_t upperArm = -1;
    int32_t foreArm = -1;
    int32_t hand = -1;
};

class HandIk : public PostControl::Work {
public:
    HandIk() = default;

    // Takes the model and the three parts (false when one is missing), the
    // rest lengths and offsets; sets enabled.
    bool attach(AnimationUnitContext* context, const void* param) override;
    void update(float dt) override;
    void restoreParts() override;
    bool apply() override;

    void setTarget(cParts* part) { target = part; }
    void fadeIn(float duration) { fader.fadeIn(duration, true); }
    void fadeOut(float duration) { fader.fadeOut(duration); }

    uint32_t enabled = 0;
    cObj* model = nullptr;
    cParts* upperArm = nullptr;
    cParts* foreArm = nullptr;
    cParts* hand = nullptr;
    Hw::cVec4 saved[3]{};
    float upperLength = 0.0f;
    float foreLength = 0.0f;
    Hw::cVec4 foreArmRestOffset{};
    Hw::cVec4 handRestOffset{};
    cParts* target = nullptr;
    WeightFader fader;
    uint32_t modified = 0;
};

}  // namespace Animation
