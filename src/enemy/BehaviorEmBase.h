#pragma once
// The enemy base class as far as the actor framework reads it: its class
// record and the two debris words a cut piece files itself with. Thin
// until the enemy base exists.
#include "behavior/Behavior.h"

class BehaviorEmBase : public Behavior {
public:
    static const ObjClassInfo kClassInfo;
    const ObjClassInfo* getClassInfo() const override { return &kClassInfo; }
    uint32_t debrisValue = 0;
    uint32_t debrisWord = 0;
};

// The downloadable enemies' base: its damage scaling. Thin until it exists.
class EmBaseDLC : public BehaviorEmBase {
public:
    static const ObjClassInfo kClassInfo;
    const ObjClassInfo* getClassInfo() const override { return &kClassInfo; }
    uint32_t damageScaling = 0;
    float damageScale = 1.0f;
};
