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
    // Set once the enemy holds an enemy-kind cut target (one per enemy).
    uint32_t cutTargetMark = 0;
    // Set once a cut-and-take piece was taken from the enemy.
    uint32_t datsuTakenMark = 0;
};

// The downloadable enemies' base: its damage scaling. Thin until it exists.
class EmBaseDLC : public BehaviorEmBase {
public:
    static const ObjClassInfo kClassInfo;
    const ObjClassInfo* getClassInfo() const override { return &kClassInfo; }
    uint32_t damageScaling = 0;
    float damageScale = 1.0f;
};
