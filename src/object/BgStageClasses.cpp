#include "object/BgStageClasses.h"

#define BG_STAGE_CLASS(Class, Base) BEHAVIOR_CLASS_STUBS_DEFINE(Class, Base)
#include "object/BgStageClasses.inc"
#undef BG_STAGE_CLASS
