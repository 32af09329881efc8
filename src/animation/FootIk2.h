#pragma once
// The foot work: after the pose, moves the pelvis by the smaller of the two
// feet's ground offsets, bends each leg (hip and knee about the knee's hinge)
// so that its ankle reaches the shifted target and turns the ankle toward
// the ground, scaled by a fader's weight. The ground comes from the actor
// services' ground query, run in prepare.
#include <cstdint>

#include "animation/AnimationActor.h"
#include "animation/PostControlWork.h"
#include "animation/WeightFader.h"
#include "system/math/Types.h"

class cObj;
class cParts;

namespace Animation {

// The parameter record of attach (seventeen 32-bit fields).
struct FootIk2Param {
    uint32_t unused1 = 0, unused2 = 0;
    int32_t ankle0 = -1, sole0 = -1;
    uint32_t unused5 = 0, unused6 = 0;
    int32_t ankle1 = -1, sole1 = -1;
    int32_t pelvis = -1;  // -1: no pelvis adjustment
    uint32_t legFlags = 0;  // bit 0: keep the sole above the ground
    float unused11 = 0.0f;
    float window0Low = 0.0f, window0High = 0.0f;
    float window1Low = 0.0f, window1High = 0.0f;
    float smoothing = 0.0f;
    float scale = 1.0f;
};

struct FootLeg {
    cParts* hip = nullptr;
    cParts* knee = nullptr;
    cParts* ankle = nullptr;
    cParts* sole = nullptr;
    Hw::cVec4 saved[4]{};  // local Euler rotations of hip, knee, ankle, sole
    float soleRest = 0.0f;
    float hipRest = 0.0f;
    uint32_t modified = 0;
    float offset = 0.0f;
    uint32_t flags = 0;
    AnimationActor::GroundHit probe;
    float windowLow = 0.0f, windowHigh = 0.0f;
};

class FootIk2 : public PostControl::Work {
public:
    static constexpr float kMaxContactTilt = 1.0471976f;  // 60 degrees

    FootIk2() = default;

    // Takes the model, both legs (ankle, sole, the ankle's parent knee and
    // its parent hip) and the pelvis; false when a named part or an ankle
    // ancestor is missing.
    bool attach(AnimationUnitContext* context, const void* param) override;
    void update(float dt) override { fader.step(dt); }
    void restoreParts() override;
    void prepare() override;
    bool apply() override;

    void fadeIn(float duration) { fader.fadeIn(duration, true); }
    void fadeOut(float duration) { fader.fadeOut(duration); }
    void setWeightNow(float weight) { fader.weight = weight; }
    // Clears both legs' offsets and marks and the pelvis's, then fades in
    // at once.
    void reset();

    // The signed ground offset of a leg (root R, up U).
    void legOffset(FootLeg& leg, const Hw::cVec3& root, const Hw::cVec3& up) const;

    uint32_t enabled = 0;
    cObj* model = nullptr;
    Entity* entity = nullptr;
    FootLeg legs[2];
    struct Pelvis {
        int32_t number = -1;
        cParts* part = nullptr;
        float savedHeight = 0.0f;
        uint32_t modified = 0;
        float offset = 0.0f;
        float smoothing = 0.0f;
        float scale = 1.0f;
    } pelvis;
    WeightFader fader;

private:
    void probe(FootLeg& leg);
    void solve(FootLeg& leg, float offset, float w, const Hw::cVec3& root, const Hw::cVec3& up);
};

}  // namespace Animation
