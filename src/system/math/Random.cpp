#include "system/math/Random.h"

Hw::cSharedRandom gRandom;

bool initRandom()
{
    gRandom.setSeed(0);
    return true;
}
