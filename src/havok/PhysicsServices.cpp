#include "havok/PhysicsServices.h"

#include <atomic>

namespace {
thread_local PhysicsThreadMemory* tCurrent = nullptr;
std::atomic<uint32_t> gRegistered{0};
PhysicsWorld gWorld;
}  // namespace

PhysicsThreadMemory& PhysicsThreadMemory::construct(PhysicsThreadMemory& record)
{
    record = PhysicsThreadMemory{};
    record.constructed = true;
    return record;
}

uint32_t PhysicsThreadMemory::initialize(PhysicsThreadMemory& record)
{
    if (!record.registered) {
        record.registered = true;
        gRegistered.fetch_add(1, std::memory_order_relaxed);
    }
    return 1;
}

void PhysicsThreadMemory::makeCurrent(PhysicsThreadMemory& record)
{
    if (record.registered) tCurrent = &record;
}

void PhysicsThreadMemory::release(PhysicsThreadMemory& record)
{
    if (!record.registered) return;
    record.registered = false;
    gRegistered.fetch_sub(1, std::memory_order_relaxed);
    if (tCurrent == &record) tCurrent = nullptr;
}

PhysicsThreadMemory* PhysicsThreadMemory::current() { return tCurrent; }
uint32_t PhysicsThreadMemory::registeredCount() { return gRegistered.load(std::memory_order_relaxed); }

bool PhysicsWorld::createScene() { return true; }
void PhysicsWorld::applyPending() {}
void PhysicsWorld::preStep() {}
void PhysicsWorld::beginStep() {}
int32_t PhysicsWorld::step(float) { return 1; }
void PhysicsWorld::updateCasts() {}
void PhysicsWorld::updateConstraints() {}
void PhysicsWorld::sceneStart() {}

namespace Physics {
PhysicsWorld* getWorld() { return &gWorld; }
}

namespace PhysicsMaterials {
uint32_t load(const Hw::cFilePackage&) { return 1; }
}
