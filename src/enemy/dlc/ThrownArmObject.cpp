#include "enemy/dlc/ThrownArmObject.h"

#include "behavior/BehaviorHeaps.h"
#include "system/mem/ResourceHeaps.h"

const ObjClassInfo ThrownArmObject::kClassInfo{&Behavior::kClassInfo};

Behavior* ThrownArmObject::create(Hw::cHeap* heap) { return createOnHeap<ThrownArmObject>(heap); }

bool ThrownArmObject::setup()
{
    rateCopy.store(1.0f, std::memory_order_relaxed);
    return Behavior::setup();
}

void ThrownArmObject::update()
{
    rateCopy.store(getRate(), std::memory_order_relaxed);
    Behavior::update();
}
