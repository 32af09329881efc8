#include "animation/WeightFader.h"

namespace Animation {

void WeightFader::fadeIn(float d, bool force)
{
    if (d < 0.0f) {
        state = kFadeInPending;
        return;
    }
    switch (state) {
    case kIdle:
        weight = 0.0f;
        break;
    case kFadingIn:
        if (duration - elapsed <= d) return;
        break;
    case kIn:
    case kFadingOut:
    case kOut:
        if (!force) return;
        break;
    default:
        break;
    }
    if (d == 0.0f) {
        state = kIn;
        weight = 1.0f;
        return;
    }
    state = kFadingIn;
    elapsed = 0.0f;
    duration = d;
}

void WeightFader::fadeOut(float d)
{
    if (d < 0.0f) {
        state = kFadeOutPending;
        return;
    }
    switch (state) {
    case kIdle:
        weight = 1.0f;
        break;
    case kFadingOut:
        if (duration - elapsed <= d) return;
        break;
    case kOut:
        return;
    default:
        break;
    }
    if (d == 0.0f) {
        state = kOut;
        weight = 0.0f;
        return;
    }
    state = kFadingOut;
    elapsed = 0.0f;
    duration = d;
}

void WeightFader::step(float dt)
{
    if (state == kFadingIn) {
        float w = weight + (1.0f - weight) * dt / (duration - elapsed);
        weight = w > 1.0f ? 1.0f : w;
        elapsed += dt;
        if (elapsed >= duration) {
            state = kIn;
            weight = 1.0f;
        }
    } else if (state == kFadingOut) {
        float w = weight - weight * dt / (duration - elapsed);
        weight = w < 0.0f ? 0.0f : w;
        elapsed += dt;
        if (elapsed >= duration) {
            state = kOut;
            weight = 0.0f;
        }
    }
}

void WeightFader::stepRecorded(float dt)
{
    if (state == kFadingIn || state == kFadingOut)
        lastStep = dt;
    else if (state == kIdle || state == kIn || state == kOut)
        lastStep = 0.0f;
    step(dt);
}

}  // namespace Animation
