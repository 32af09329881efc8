#pragma once
// The context block of an animation unit (AnimationUnit::Context): the
// record the unit hands, by address, to its motion unit, its control tree,
// its post-control works and its rig operators. It lives in its own header
// because the node headers need it before the unit itself is complete.
#include <cstdint>

class Entity;  // the owning actor's entity (actor framework), opaque here
class cObj;    // the entity's model
namespace Animation {
class PoseContext;
}

struct AnimationUnitContext {
    uint32_t userFlags = 0;  // set and tested by actors (AnimationUnit::setFlag)
    Entity* entity = nullptr;
    cObj* model = nullptr;
    Animation::PoseContext* pose = nullptr;  // the unit's pose context
};
