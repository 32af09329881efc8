#pragma once
// The stage's perception events: what an enemy asks its neighbours to look
// at. Thin until the sense system exists: posted events are kept in order
// so their readers (and tests) can see them.
#include <cstdint>
#include <mutex>
#include <vector>

#include "system/math/Types.h"

struct SenseEvent {
    // First block.
    float value0 = 0.0f;
    float value1 = 0.0f;
    int32_t word2 = -1;
    int32_t creationWord = -1;
    int32_t word4 = -1;
    int32_t word5 = -2;
    int32_t word6 = 0;
    int32_t word7 = -1;
    uint32_t word8 = 0x1010000;
    // Second block.
    int32_t kind = 0;
    bool cylinder = false;
    float radius = 0.0f;
    float height = 0.0f;
    Hw::cVec4 areaCentre{};
    Hw::cVec4 position{};
    int32_t last = -1;
};

class SenseEventTable {
public:
    static SenseEventTable& instance();
    // The event's index.
    int32_t post(const SenseEvent& event);
    std::vector<SenseEvent> events();
    void clear();

private:
    std::mutex lock_;
    std::vector<SenseEvent> events_;
};
