#include "enemy/dlc/ThrownArmObject.h"

#include <cstring>
#include <new>

#include "behavior/BehaviorHeaps.h"
#include "system/mem/ResourceHeaps.h"

const ObjClassInfo ThrownArmObject::kClassInfo{&Behavior::kClassInfo};

Behavior* ThrownArmObject::create(uint32_t)
{
    void* block = allocateFrom(g_SceneWorkHeap, sizeof(ThrownArmObject));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(ThrownArmObject));
    return new (block) ThrownArmObject;
}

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
