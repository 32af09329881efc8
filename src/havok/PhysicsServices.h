#pragma once
// The physics layer as the game task and the scene task drive it: per-thread
// physics memory, the world's scene and frame steps, the data manager's
// scene and queues, and the material table. Thin until the physics layer
// exists.
#include <atomic>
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

    // The length of the current physics step in seconds (0.0 while none is
    // set); bodies driven to a target reach it in one such step.
    float getStepTime() const { return stepTime_.load(std::memory_order_relaxed); }
    void setStepTime(float seconds) { stepTime_.store(seconds, std::memory_order_relaxed); }

private:
    std::atomic<float> stepTime_{0.0f};
};

namespace Physics {
PhysicsWorld* getWorld();
}

namespace PhysicsMaterials {
// Reads "RigidMaterial.brd" of the core package.
uint32_t load(const Hw::cFilePackage& package);
}
