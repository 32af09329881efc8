#include "stage/AnimationMap.h"

const AnimationMap::Unit* AnimationMap::find(int32_t id) const
{
    for (uint32_t i = 0; i < count_; ++i)
        if (units_[i].id == id) return &units_[i];
    return nullptr;
}

const char* AnimationMap::getMotionName(int32_t id) const
{
    const Unit* unit = find(id);
    return unit != nullptr ? unit->motionName : nullptr;
}

float AnimationMap::getEventStart(int32_t id) const
{
    const Unit* unit = find(id);
    return unit != nullptr ? unit->eventStart * 0.016666668f : 0.0f;
}

float AnimationMap::getEventLength(int32_t id) const
{
    const Unit* unit = find(id);
    return unit != nullptr ? unit->eventLength * 0.016666668f : 0.0f;
}
