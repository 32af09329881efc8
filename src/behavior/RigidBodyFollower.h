#pragma once
// Lets an actor's whole model ride a small free sphere body for a while and
// fade out: the body is thrown from the actor's position, the model root
// follows its transform every update, and the body goes when the fade has
// run out. A plain member of its owner, which calls `update` once a frame.
#include <cstdint>

#include "behavior/EntityHandle.h"
#include "havok/collision/RigidBody.h"
#include "system/math/Types.h"

class Entity;
class cObj;
class cModelBase;

class RigidBodyFollower {
public:
    enum State : uint8_t { kIdle = 0, kFading = 1, kFinishing = 2 };

    bool isActive() const { return !body.isNull() || state != kIdle; }
    // Nothing while active or for an owner without an actor.
    void start(Entity* owner, const Hw::cVec3* linearVelocity, const Hw::cVec3* angularVelocity, float duration);
    void update();
    // Removes the body at once; the model keeps its last fade.
    void stop();

    uint8_t state = kIdle;
    RigidBody body;
    float duration = 0.0f;
    float fade = 0.0f;
    EntityHandle owner;
    uint32_t finished = 0;
};

// The small thrown sphere of followers and dropped weapons: radius 0.2,
// mass 1, damping 0.4 each, friction 0.8, speed limits 20 (linear) and 120
// (angular), the filter word (system group << 16) | 11, user flags 1 and 2,
// added to the world at the position with the two velocities. The caller
// holds the physics lock. `out` is null when no body could be made.
void createThrownSphere(RigidBody& out, cObj& obj, const Hw::cVec4& position, const Hw::cVec3& linearVelocity,
                        const Hw::cVec3& angularVelocity);
// Every mesh of the model drawn at the rate (1.0 opaque down to 0.0).
void setMeshDrawRates(cModelBase& model, float rate);
// The model root takes the body's transform (part flag 0x4) while a body
// is given, then the parts are brought up to date.
void followBody(cObj& obj, const RigidBody& body);
