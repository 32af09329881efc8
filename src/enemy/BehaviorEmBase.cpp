#include "enemy/BehaviorEmBase.h"

#include "behavior/Entity.h"

const ObjClassInfo BehaviorEmBase::kClassInfo{&Behavior::kClassInfo};
const ObjClassInfo EmBaseDLC::kClassInfo{&BehaviorEmBase::kClassInfo};
const ObjClassInfo Em0060::kClassInfo{&BehaviorEmBase::kClassInfo};

void Em0060::setTargetRequest(const Entity* target, const Hw::cVec4& point, uint32_t mode)
{
    targetRequest = 1;
    if (target != nullptr) targetHandle = target->getHandle();
    targetPoint = point;
    targetMode = mode;
}
