#pragma once
// Stage-object classes on the background kinds, so far only their class
// record and create function over the base's behaviour.
#include "behavior/BehaviorBgKinds.h"
#include "behavior/BehaviorClassStubs.h"

#define BG_STAGE_CLASS(Class, Base) \
    class Class : public Base {     \
        BEHAVIOR_CLASS_STUBS()      \
    };
#include "object/BgStageClasses.inc"
#undef BG_STAGE_CLASS
