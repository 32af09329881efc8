#include "enemy/EnemyClasses.h"

#define ENEMY_CLASS(Class, Base) BEHAVIOR_CLASS_STUBS_DEFINE(Class, Base)
#include "enemy/EnemyClasses.inc"
#undef ENEMY_CLASS
