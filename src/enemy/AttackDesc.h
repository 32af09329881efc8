#pragma once
// The description of one attack of a boss: motion, power, reach. Thin until
// the bosses exist: the defaults are a motion -1 and every value cleared.
#include <cstdint>

struct AttackDesc {
    int32_t motionNo = -1;
    float power = 0.0f;
    float range = 0.0f;
    uint32_t flags = 0;
    void init() { *this = AttackDesc{}; }
};
