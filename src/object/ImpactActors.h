#pragma once
// The impact actors: a growing wave ("impactWave") and a growing volume
// ("destructionImpact"), each holding one battle collision. Thin until the
// stage objects exist: the actor classes keep their collision and timing
// values; nothing grows or ends them yet. Their object ids come from the
// registry; a class id has to be registered with ImpactWave::make or
// DestructionImpact::make for the spawns to find an actor.
#include <cstdint>

#include "behavior/Behavior.h"

class CollisionAttackData;
struct CollisionImpactWave;
struct CollisionImpactVolume;

class ImpactWave : public Behavior {
public:
    static const ObjClassInfo kClassInfo;
    const ObjClassInfo* getClassInfo() const override { return &kClassInfo; }
    static Behavior* make(Hw::cHeap*);
    void cleanup() override;

    CollisionImpactWave* collision = nullptr;
    float lifeTime = 0.0f;
};

class DestructionImpact : public Behavior {
public:
    static const ObjClassInfo kClassInfo;
    const ObjClassInfo* getClassInfo() const override { return &kClassInfo; }
    static Behavior* make(Hw::cHeap*);
    void cleanup() override;

    CollisionImpactVolume* collision = nullptr;
    float timing[2] = {};
    float delay = 0.0f;
};

// Creates the actor through the entity system (class classWord, object
// objWord) and, when it is of the expected class, its collision, which
// takes over the caller's reference of the attack data. Null, the
// reference left with the caller, when no such actor could be made.
ImpactWave* spawnImpactWave(uint32_t classWord, uint32_t objWord, CollisionAttackData* attackData);
DestructionImpact* spawnDestructionImpact(uint32_t classWord, uint32_t objWord, CollisionAttackData* attackData);
