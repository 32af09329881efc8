#pragma once
// The effect-controller container an actor creates for the effects it
// starts through its own controllers, and the global service's operations
// on effects by effect number. Thin until the effect system's containers
// exist.
#include <cstdint>

#include "effect/EspRequest.h"

class cEspControler;

class EspCtrlCustomImpl {
public:
    static constexpr uint32_t kCapacity = 16;

    EspCtrlCustomImpl() = default;
    ~EspCtrlCustomImpl() = default;
    uint32_t words[8] = {};

    // Lists a controller under an id; false when full or null.
    bool add(uint32_t id, cEspControler* controler);
    // The controller of the id; null when there is none.
    cEspControler* findControler(uint32_t id) const;

private:
    struct Entry {
        uint32_t id;
        cEspControler* controler;
    };
    Entry entries_[kCapacity] = {};
    uint32_t count_ = 0;
};

// An effect request built for an actor: the request block, the effect
// number, the actor's controller that ends it (-1: the global service),
// the animation-map id it is tied to (-1: none) and the pose the second
// request form uses.
struct EspActorRequest {
    EspRequest request;
    uint32_t effectNumber = 0;
    int32_t controller = -1;
    int32_t mapId = -1;
    Hw::cVec4 position{{0.0f, 0.0f, 0.0f}, 1.0f};
    Hw::cVec3 angles{0.0f, 0.0f, 0.0f};
};

// The effect number of an object id's effect set (the id passes the
// object-id remap) with the request; the second form at a position and
// rotation angles. True when the effect started.
bool requestEffectRaw(uint32_t objId, uint32_t effectNumber, const EspRequest& request);
bool requestEffectRawAtPose(uint32_t objId, uint32_t effectNumber, const EspRequest& request,
                            const Hw::cVec4& position, const Hw::cVec3& angles);

namespace EspFront {
// Two floats for every live effect of an effect number, any owner.
void setParamsByEffectNumber(uint32_t effectNumber, float a, float b);
// Calls of the above so far (the service keeps no other trace).
uint32_t paramsByEffectNumberCalls();
}  // namespace EspFront
