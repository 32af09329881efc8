// The rows of the actor classes built so far in the behaviour system's
// class table.
#include "behavior/Behavior.h"
#include "behavior/BehaviorSystem.h"
#include "enemy/dlc/ThrownArmObject.h"

void registerBehaviorClasses() { BehaviorSystem::registerClass(ThrownArmObject::kObjId, &ThrownArmObject::create); }
