#include "enemy/BehaviorEmBase.h"


const ObjClassInfo BehaviorEmBase::kClassInfo{&Behavior::kClassInfo};
const ObjClassInfo EmBaseDLC::kClassInfo{&BehaviorEmBase::kClassInfo};
