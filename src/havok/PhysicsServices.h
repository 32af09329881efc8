#pragma once
// The physics layer as the game task and the scene task drive it: per-thread
// physics memory, the world's scene and frame steps, the data manager's
// scene and queues, and the material table. Thin until the physics layer
// exists.
#include <cstdint>

#include "havok/collision/PhysicsDataManager.h"

namespace Hw {
class cFilePackage;
}

// A thread's physics memory record.
struct PhysicsThreadMemory {
    bool constructed = false;
    bool registered = false;

    static PhysicsThreadMemory& construct(PhysicsThreadMemory& record);
    // Registers the record; non-zero when it is registered.
    static uint32_t initialize(PhysicsThreadMemory& record);
    // Makes a registered record the calling thread's physics memory.
    static void makeCurrent(PhysicsThreadMemory& record);
    static void release(PhysicsThreadMemory& record);
    // The calling thread's record, or null.
    static PhysicsThreadMemory* current();
    // Records registered now.
    static uint32_t registeredCount();
};

class PhysicsWorld {
public:
    static bool createScene();
    static void applyPending();
    void preStep();
    void beginStep();
    int32_t step(float timeScale);
    void updateCasts();
    void updateConstraints();
    // The world's scene-start operation.
    void sceneStart();
};

namespace Physics {
PhysicsWorld* getWorld();
}

namespace PhysicsMaterials {
// Reads "RigidMaterial.brd" of the core package.
uint32_t load(const Hw::cFilePackage& package);
}
