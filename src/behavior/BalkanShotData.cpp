#include "behavior/BalkanShotData.h"

#include "havok/cast/RayCastManager.h"

BalkanShotData::BalkanShotData()
{
    motion.init();
    second.initSecond();
    attack.init();
    timer = -1.0f;
    for (uint32_t& w : words) w = 0;
    // A fresh handle holds no work: the release leaves it as it is.
    RayCastManager::instance().releaseHandle(&cast);
}

BalkanShotData::~BalkanShotData() { RayCastManager::instance().releaseHandle(&cast); }
