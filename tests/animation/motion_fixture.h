#pragma once
// Motion files for the tests, written with the tools' motion writer.
#include <cmath>
#include <string>
#include <vector>

#include "lib/qtxtools/MotionWriter.h"

namespace animtest {

using qtxtools::MotionDescription;
using qtxtools::MotionTrack;

inline std::string motionString(const MotionDescription& d)
{
    const std::vector<uint8_t> bytes = qtxtools::writeMotion(d);
    return std::string(bytes.begin(), bytes.end());
}

// A walk cycle of `frames` frames: the root moves forward along z by
// `stride` per frame and turns about y by `turn` per frame; bone 0 holds a
// constant translation.
inline MotionDescription walkCycle(uint16_t frames = 31, float stride = 0.05f, float turn = 0.0f)
{
    MotionDescription d;
    d.frameCount = frames;
    std::vector<float> z, yaw;
    for (uint16_t f = 0; f < frames; ++f) {
        z.push_back(stride * f);
        yaw.push_back(turn * f);
    }
    d.tracks.push_back(MotionTrack::constantValue(-1, 0, 0.0f));
    d.tracks.push_back(MotionTrack::constantValue(-1, 1, 1.0f));
    d.tracks.push_back(MotionTrack::frameFloat(-1, 2, z));
    d.tracks.push_back(MotionTrack::frameFloat(-1, 4, yaw));
    d.tracks.push_back(MotionTrack::constantValue(0, 0, 0.25f));
    return d;
}

}  // namespace animtest
