#include "behavior/Behavior.h"

uint32_t Behavior::setState(uint32_t mode, uint32_t phase, uint32_t word2, uint32_t word3)
{
    for (int i = 0; i < 4; ++i) previousStateWords[i] = stateWords[i];
    stateWords[0] = mode;
    stateWords[1] = phase;
    stateWords[2] = word2;
    stateWords[3] = word3;
    return word2;
}
