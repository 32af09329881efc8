#pragma once
// The separately created body of an enemy: its class record, the handle of
// its owning enemy, and a parts update before the base post-update.
#include "behavior/Behavior.h"

class BehaviorEmBody : public Behavior {
public:
    static const ObjClassInfo kClassInfo;
    const ObjClassInfo* getClassInfo() const override { return &kClassInfo; }
    void postUpdate() override
    {
        requestPartsUpdate();
        Behavior::postUpdate();
    }
    EntityHandle ownerHandle;
};
