#include "system/util/Easing.h"

#include <cmath>

namespace {

constexpr float kPiF = 3.14159274f;

}  // namespace

float inverseLerp(float a, float x, float b)
{
    float span = b - a;
    if (span == 0.0f) return 0.0f;
    return (x - a) / span;
}

float easeIn(float t, float s)
{
    float q = t * kPiF / 2.0f;
    float c = 1.0f + std::cos(q + kPiF);
    if (s < 10.0f) {
        float w = s / 10.0f;
        return (1.0f - w) * t + w * c;
    }
    float power = 1.0f + (s - 10.0f) * 10.0f / 245.0f;
    return std::pow(c, power);
}

float easeOut(float t, float s)
{
    float q = t * kPiF / 2.0f;
    float c = std::sin(q);
    if (s < 10.0f) {
        float w = s / 10.0f;
        return w * c + (1.0f - w) * t;
    }
    float power = 1.0f - (s - 10.0f) / 245.0f * 0.99f;
    return std::pow(c, power);
}

float easeInOut(float t, float s)
{
    if (t < 0.5f) return easeIn(2.0f * t, s) * 0.5f;
    if (t > 0.5f) return easeOut(2.0f * (t - 0.5f), s) * 0.5f + 0.5f;
    return t;
}
