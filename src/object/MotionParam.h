#pragma once
// The motion and hit parameter blocks that shooting stage actors carry.
// Thin until those actors exist: a block's defaults are its words cleared
// and its motion numbers -1.
#include <cstdint>

struct MotionParam {
    int32_t motionNo = -1;
    int32_t hitNo = -1;
    float values[4] = {};
    uint32_t words[4] = {};
    void init() { *this = MotionParam{}; }
};

struct MotionParamSet {
    MotionParam first;
    MotionParam second;
    // The second block's defaults.
    void initSecond() { second.init(); }
};
