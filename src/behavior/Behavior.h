#pragma once
// The actor base class as far as the entity system needs it: a scene object
// (its cObj base is the entity's object) with the actor's own set-up and
// clean-up and its unique record.
#include <cstdint>

#include "model/Obj.h"

struct BehaviorUniqueRecord;

class Behavior : public cObj {
public:
    static const ObjClassInfo kClassInfo;
    const ObjClassInfo* getClassInfo() const override;

    // The actor's own set-up once its model and animation exist; false makes
    // the entity's creation fail.
    virtual bool setup() { return true; }
    // Releases what the actor owns; runs before the deleting destructor and
    // may run twice.
    virtual void cleanup() {}

    BehaviorUniqueRecord* uniqueRecord = nullptr;
    // Where the actor sits on its behaviour system's update list; -1 off it.
    int32_t updateListIndex = -1;
    // Moves the actor to another update group (thin: the group is kept).
    void requestStateChange(uint32_t group) { updateGroup = group; }
    uint32_t updateGroup = 0;
};

// Installs the entity entries into the hook tables of the model, animation
// and physics layers.
void installEntityHooks();
