#pragma once
// The enemy base class as far as the actor framework reads it: its class
// record, the two debris words a cut piece files itself with and the
// action request. Thin until the enemy base exists.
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


    // The action request the enemy's own logic consumes.
    static constexpr uint8_t kActionRequested = 0x1;
    static constexpr uint8_t kActionBlocked = 0x8;
    // Raises the action request unless it is blocked.
    void requestAction()
    {
        if ((actionRequest & kActionBlocked) == 0) actionRequest |= kActionRequested;
    }
    // The request level is at least n and the request state is 2 or -1.
    bool isActionLevelReached(uint8_t n) const
    {
        return actionLevel >= n && (actionState == 2 || actionState == -1);
    }
    uint8_t actionRequest = 0;
    uint8_t actionLevel = 0;
    int32_t actionState = 0;
};

// The armoured unit enemy: the target request its team hands it.
class Em0060 : public BehaviorEmBase {
public:
    static const ObjClassInfo kClassInfo;
    const ObjClassInfo* getClassInfo() const override { return &kClassInfo; }

    // Raises the request; the entity's handle when one is given (else the
    // old one stays), the point and the mode.
    void setTargetRequest(const Entity* target, const Hw::cVec4& point, uint32_t mode);

    uint32_t targetRequest = 0;
    EntityHandle targetHandle;
    Hw::cVec4 targetPoint{};
    uint32_t targetMode = 0;
};

// The downloadable enemies' base: its damage scaling. Thin until it exists.
class EmBaseDLC : public BehaviorEmBase {
public:
    static const ObjClassInfo kClassInfo;
    const ObjClassInfo* getClassInfo() const override { return &kClassInfo; }
    uint32_t damageScaling = 0;
    float damageScale = 1.0f;
};
