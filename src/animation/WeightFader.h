#pragma once
// A weight that moves between 0 and 1 over a given time and can be told to
// fade in or out at any moment. Playback leaves fade their motion with one,
// the inverse-kinematics works their effect.
//
// Every step closes the remaining gap in proportion to the remaining time,
// so equal steps change the weight linearly and the fade still lands
// exactly on 1.0 or 0.0 when its time is used up.
#include <cstdint>

namespace Animation {

struct WeightFader {
    enum State : int32_t {
        kIdle = 0,
        kFadeInPending = 1,  // waiting for a duration
        kFadingIn = 2,
        kIn = 3,
        kFadeOutPending = 4,  // waiting for a duration
        kFadingOut = 5,
        kOut = 6,
    };

    int32_t state = kIdle;
    float weight = 1.0f;
    float elapsed = 0.0f;   // seconds into the current fade
    float duration = 0.0f;  // length of the current fade
    float lastStep = 0.0f;  // dt of the last recorded step while fading

    // A negative duration waits for one (state 1). Idle starts from 0.0; a
    // fade in progress is kept when it needs no longer than duration; a
    // fader that is in, fading out or out moves only with force.
    void fadeIn(float duration, bool force);
    // A negative duration waits for one (state 4). Idle starts from 1.0; a
    // fade-out in progress is kept when it needs no longer; out stays out.
    void fadeOut(float duration);
    // Advances a fade in progress (states 2 and 5); nothing otherwise.
    void step(float dt);
    // The same, first recording dt in lastStep while fading (0 in states
    // 0, 3 and 6; states 1 and 4 leave it).
    void stepRecorded(float dt);
};

}  // namespace Animation
