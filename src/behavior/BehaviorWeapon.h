#pragma once
// The base of weapon actors (object ids of kind 0x3xxxx), held by their
// holder's model: the bodies of the weapon's collision file follow it while
// it is held and take over when it is let go; a weapon without bodies is
// thrown off as a small sphere body, fades out and goes. Some weapons post
// a set-state sound at set-up.
#include <cstdint>

#include "behavior/Behavior.h"
#include "havok/collision/RigidBody.h"

class RigidBodyCollision;

// The first "_col.hkx" of the actor's package as a keyframed collision
// bound to its entity; null without an entity or a file, or when the file
// cannot be set up.
RigidBodyCollision* loadKeyframedCollision(Behavior& actor);

class BehaviorWeapon : public Behavior {
public:
    static const ObjClassInfo kClassInfo;

    // The variation word of a weapon without physics.
    static constexpr uint32_t kVariationNoPhysics = 100;
    // Flag values every collision body gets.
    static constexpr uint32_t kBodyFlags = 1u | 2u | 32u;
    // Frames of the drop fade.
    static constexpr float kDropFadeStep = 0.033333335f;
    static constexpr float kDropLife = 180.0f;

    enum DropState : uint8_t { kDropNone = 0, kDropJust = 1, kDropFading = 2, kDropFinished = 3 };

    BehaviorWeapon() = default;
    ~BehaviorWeapon() override = default;

    const ObjClassInfo* getClassInfo() const override;
    void enable() override;
    void disable() override;
    bool setup() override;
    void cleanup() override;
    void update() override;
    void postUpdate() override;
    void lateUpdate() override;
    void objectHookA() override {}
    uint32_t setCollisionParamC(uint32_t on) override;
    void notifyHit(uint32_t value, Entity* attacker, Entity* victim) override;

    // The character controller, the body collection and the custom bodies
    // switched on or off.
    void setCollisionEnable(bool on) override;
    // Only while the weapon has neither a drop body nor a drop state.
    void dropAsBody(const Hw::cVec3& spin, const Hw::cVec3& velocity, float life);
    // Every update while a drop body or a drop state exists.
    void stepDrop();

    // The set-state sound event of a weapon object id; null for none.
    static const char* setStateSoundOf(uint32_t objId);
    bool hasNoPhysics() const;

    RigidBody carryingBody;
    uint8_t dropState = kDropNone;
    RigidBody dropBody;
    float dropLife = 0.0f;
    float dropFade = 0.0f;
    void* registeredRecord = nullptr;
    // Set once the set-up has run to its end.
    uint8_t setupDone = 0;
};
