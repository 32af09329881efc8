#pragma once
// Enemy classes on the enemy base, so far only their class record and
// create function over the base's behaviour.
#include "behavior/BehaviorClassStubs.h"
#include "enemy/BehaviorEmBase.h"

#define ENEMY_CLASS(Class, Base) \
    class Class : public Base {  \
        BEHAVIOR_CLASS_STUBS()   \
    };
#include "enemy/EnemyClasses.inc"
#undef ENEMY_CLASS
