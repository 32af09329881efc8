#include "animation/MotionClock.h"

#include <cmath>
#include <cstdint>

namespace Animation {
namespace Motion {

namespace {

int32_t signOf(float v) { return v > 0.0f ? 1 : (v < 0.0f ? -1 : 0); }

int32_t clampWraps(double n)
{
    if (n > INT32_MAX) return INT32_MAX;
    if (n < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(n);
}

}  // namespace

void MotionClock::init(float start, float r, float l)
{
    flags = kFlagStarted;
    length = l;
    totalWraps = 0;
    wrapsThisStep = 0;
    rate = r;
    previousTime = -1.0f;
    step = 0.0f;
    rawStep = 0.0f;
    direction = 0;
    if (start == -1.0f) start = r >= 0.0f ? 0.0f : l;
    time = start;
}

float MotionClock::quantiseStep(float s) const
{
    if (s == 0.0f) return 0.0f;
    float t = static_cast<float>(std::floor((double(time) + s) * 30720.0 + 0.5) / 512.0 / 60.0);
    if (s > 0.0f && std::fabs(length - t) <= kEndSnap) t = length;
    if (s <= 0.0f && std::fabs(t) <= kEndSnap) t = 0.0f;
    return (t - time) * s > 0.0f ? t - time : s;
}

void MotionClock::wrap(float s, bool loop)
{
    const float l = length;
    float t = time;
    if (!loop) {
        time = t <= 0.0f ? 0.0f : (t >= l ? l : t);
        return;
    }
    double n = 0.0;
    if (t > 0.0f) {
        if (t < l) {
            wrapsThisStep = 0;
            return;
        }
        // Whole lengths off until t <= l.
        n = t > l ? std::ceil((double(t) - l) / l) : 0.0;
        double r = double(t) - n * l;
        if (r > l) {
            r -= l;
            n += 1.0;
        }
        if (r < 0.0) r = 0.0;
        t = static_cast<float>(r);
        if (s > 0.0f && l - t < kEndSnap) {
            t = 0.0f;
            n += 1.0;
        }
    } else {
        // Whole lengths on while t < 0, counted negative.
        const double k = t < 0.0f ? std::ceil(-double(t) / l) : 0.0;
        double r = double(t) + k * l;
        if (r > l) r = l;
        t = static_cast<float>(r);
        if (s < 0.0f && t < kEndSnap) t = 0.0f;
        n = -k;
    }
    time = t;
    wrapsThisStep = clampWraps(n);
    totalWraps = clampWraps(double(totalWraps) + wrapsThisStep);
}

bool MotionClock::isAtEnd() const
{
    if (wrapsThisStep != 0) return true;
    if (rate > 0.0f) return time >= length - kEndSnap;
    if (rate < 0.0f) return time <= kEndSnap;
    return false;
}

bool MotionClock::advance(float dt, float speedFactor, float syncLength, bool loop)
{
    step = 0.0f;
    wrapsThisStep = 0;
    direction = 0;
    if (!(length > 0.0f)) return false;
    if (syncLength > 0.0f) dt = length * dt / syncLength;
    float s = dt * speedFactor * rate;
    if (!std::isfinite(s)) return false;
    if (rate != 0.0f) flags &= ~kFlagEnd;
    s = quantiseStep(s);
    rawStep = s;
    if (!(flags & (kFlagStarted | kFlagJumped))) {
        previousTime = time;
        time += s;
        direction = signOf(s);
    } else if (previousTime < 0.0f) {
        s = 0.0f;
        direction = signOf(rate);
    } else {
        s = time - previousTime;
        if (s < 0.0f) s += length;
        time = previousTime + s;
        direction = signOf(s);
    }
    step = s;
    flags &= ~(kFlagStartedPrev | kFlagJumpedPrev | kFlagKeepPreviousPrev);
    if (flags & kFlagStarted) flags |= kFlagStartedPrev;
    if (flags & kFlagJumped) flags |= kFlagJumpedPrev;
    if (flags & kFlagKeepPrevious) flags |= kFlagKeepPreviousPrev;
    flags &= ~(kFlagStarted | kFlagJumped | kFlagKeepPrevious);
    wrap(s, loop);
    if (isAtEnd()) {
        flags |= kFlagEnd;
        if (!loop) rate = 0.0f;
    }
    return true;
}

}  // namespace Motion
}  // namespace Animation
