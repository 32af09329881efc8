#include "cut/CutServices.h"
#include "behavior/BehaviorServices.h"

#include "battle/BattleGeometry.h"
#include "behavior/Behavior.h"
#include "camera/CameraGame.h"
#include "event/EventServices.h"
#include "phase/PhaseManager.h"

#include "system/mem/ResourceHeaps.h"
#include "system/util/HeapSingleton.h"

#include <atomic>

namespace {
HeapBlock gSignalList;
HeapBlock gBehaviorAllocator;
constexpr uint32_t kSignalKinds = 16;
std::atomic<uint64_t> gSignals[kSignalKinds];
bool gEntitySystem = false;
bool gPlayerExists = false;
Hw::cVec3 gPlayerPosition{};
Hw::cVec3 gPlayerRotation{};
}  // namespace

namespace BehaviorPass {
void preUpdate() {}
void update() {}
void postUpdate() {}
void lateUpdate() {}
void lastUpdate() {}
}  // namespace BehaviorPass

void sendSignal(uint32_t n)
{
    if (!gSignalList.exists() || n >= kSignalKinds) return;
    gSignals[n].fetch_add(1, std::memory_order_relaxed);
}

uint64_t signalCount(uint32_t n) { return n < kSignalKinds ? gSignals[n].load(std::memory_order_relaxed) : 0; }

namespace SignalSystem {
bool create() { return gSignalList.create(&g_SignalHeap, 256); }
bool createGame() { return create(); }
void destroy() { gSignalList.release(); }
bool exists() { return gSignalList.exists(); }
}  // namespace SignalSystem

namespace EntitySystem {
bool initialize()
{
    installBehaviorModelHooks();
    installCutModelHooks();
    installCameraModelHooks();
    installBattleModelHooks();
    PhaseManager::installModelHooks();
    Event::installModelHooks();
    gEntitySystem = true;
    return true;
}
void finalize() { gEntitySystem = false; }
void processReleases() {}
bool isInitialized() { return gEntitySystem; }
}  // namespace EntitySystem

namespace SceneBehaviorSystem {
bool initialize() { return true; }
void finalize() {}
}  // namespace SceneBehaviorSystem

void BehaviorDatabase::update(float) { ++updates; }

BehaviorDatabase* getBehaviorDatabase() { return HeapSingleton<BehaviorDatabase>::get(); }

bool createBehaviorDatabaseAndAllocator()
{
    bool ok = HeapSingleton<BehaviorDatabase>::create(&g_SceneWorkHeap);
    return gBehaviorAllocator.create(&g_SceneWorkHeap, 1024) && ok;
}

void destroyBehaviorDatabaseAndAllocator()
{
    HeapSingleton<BehaviorDatabase>::destroy();
    gBehaviorAllocator.release();
}

namespace PlayerEntity {
bool exists() { return gPlayerExists; }
void setPosition(const Hw::cVec3& position) { gPlayerPosition = position; }
void setRotation(const Hw::cVec3& rotation) { gPlayerRotation = rotation; }
Hw::cVec3 position() { return gPlayerPosition; }
Hw::cVec3 rotation() { return gPlayerRotation; }
void setExists(bool exists) { gPlayerExists = exists; }
}  // namespace PlayerEntity
