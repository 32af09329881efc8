#pragma once
// The actor base class, its entity and the class table that creates actors
// by object id. Thin: only what the model chain needs of them so far.
#include <cstdint>

#include "model/Obj.h"

class Behavior;

class Entity {
public:
    // Once: sets the release-requested flag, releases the behaviour (slot 3)
    // and marks its object released.
    void requestRelease();
    Behavior* getBehavior() const { return behavior; }

    Behavior* behavior = nullptr;
    bool releaseRequested = false;
};

class Behavior : public cObj {
public:
    static const ObjClassInfo kClassInfo;
    const ObjClassInfo* getClassInfo() const override;

    // Moves the actor to another update group (thin: the group is kept).
    void requestStateChange(uint32_t group) { updateGroup = group; }
    uint32_t updateGroup = 0;
};

namespace BehaviorClassTable {
// Constructs the actor class of an id and links it with the entity; null
// when none can be made.
Behavior* createBehavior(uint32_t objId, Entity* entity);
}  // namespace BehaviorClassTable

// Installs the behaviour layer's entries into the model layer's hooks.
void installBehaviorModelHooks();
