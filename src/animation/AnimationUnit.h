#pragma once
// The per-entity animation unit. For now only its context block: the
// record that the unit hands, by address, to its motion unit, its
// post-control works and its control tree.
#include <cstdint>

class Entity;  // the owning actor's entity (actor framework), opaque here
class cObj;    // the entity's model (model layer), opaque here

class AnimationUnit {
public:
    struct Context {
        uint32_t userFlags = 0;   // set and tested by actors
        Entity* entity = nullptr;
        cObj* model = nullptr;
    };
};
