#pragma once
// The time of a playing motion, in seconds: advanced by the step times the
// rate, kept on a grid of 1/30720 s (1/512 frame), looped or held at the
// ends, with the wraps it made.
#include <cstdint>

namespace Animation {
namespace Motion {

struct MotionClock {
    static constexpr uint32_t kFlagStarted = 0x01;       // time set at start or by reset
    static constexpr uint32_t kFlagStartedPrev = 0x02;
    static constexpr uint32_t kFlagJumped = 0x04;        // time set by setFrame
    static constexpr uint32_t kFlagJumpedPrev = 0x08;
    static constexpr uint32_t kFlagKeepPrevious = 0x10;  // ... by setFrameKeepPrevious
    static constexpr uint32_t kFlagKeepPreviousPrev = 0x20;
    static constexpr uint32_t kFlagEnd = 0x40;
    static constexpr float kEndSnap = 0.001f;

    uint32_t flags = 0;
    float rate = 0.0f;
    float time = 0.0f;
    float previousTime = -1.0f;  // -1: none
    float step = 0.0f;
    int32_t direction = 0;
    float rawStep = 0.0f;
    float length = 0.0f;
    int32_t wrapsThisStep = 0;
    int32_t totalWraps = 0;

    // start -1.0: 0, or the length for a negative (or NaN) rate.
    void init(float start, float rate, float length);
    // One step of dt seconds; syncLength > 0 stretches the motion to it.
    // False, moving nothing, when the length is not positive or the step is
    // not a finite number.
    bool advance(float dt, float speedFactor, float syncLength, bool loop);
    // The step s moved so that the time lands on the grid (ends snapped).
    float quantiseStep(float s) const;
    // Brings the time into [0, length] after a step s, counting wraps.
    void wrap(float s, bool loop);
    bool isAtEnd() const;
};

}  // namespace Motion
}  // namespace Animation
