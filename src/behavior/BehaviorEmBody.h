#pragma once
// The separately created body of an enemy, as far as the actor framework
// reads it: its class record and the handle of its owning enemy. Thin
// until the small actor classes exist.
#include "behavior/Behavior.h"

class BehaviorEmBody : public Behavior {
public:
    static const ObjClassInfo kClassInfo;
    const ObjClassInfo* getClassInfo() const override { return &kClassInfo; }
    EntityHandle ownerHandle;
};
