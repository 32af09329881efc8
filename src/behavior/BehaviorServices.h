#pragma once
// The actor framework and behaviour registry as the game start and the scene
// task drive them: the signal list and its signals, the behaviour passes, the
// entity system, the scene behaviour system and the behaviour database.
// Thin until the actors exist.
#include <cstdint>

#include "system/math/Types.h"

namespace BehaviorPass {
void preUpdate();
void update();
void postUpdate();
void lateUpdate();
void lastUpdate();
}  // namespace BehaviorPass

// Signals the scene sends: 0 set-up begins, 1 set-up done, 2 tear-down
// begins, 3 tear-down done; the game frame 4, 5, 6 after the behaviour
// passes; the stopped frame 8.
void sendSignal(uint32_t n);
// How often signal n was sent while the signal list existed.
uint64_t signalCount(uint32_t n);

namespace SignalSystem {
// The signal list on "SIGNAL".
bool create();
bool createGame();
void destroy();
bool exists();
}  // namespace SignalSystem

namespace EntitySystem {
bool initialize();
void finalize();
void processReleases();
bool isInitialized();
}  // namespace EntitySystem

namespace SceneBehaviorSystem {
bool initialize();
void finalize();
}  // namespace SceneBehaviorSystem

class BehaviorDatabase {
public:
    // The per-frame operation with the frame step.
    void update(float step);
    uint64_t updates = 0;

private:
    uint8_t work_[40] = {};
};
BehaviorDatabase* getBehaviorDatabase();
// "BehaviorDatabaseImplement" (48 bytes on "SCENE") and the behaviour allocator.
bool createBehaviorDatabaseAndAllocator();
void destroyBehaviorDatabaseAndAllocator();

// The player's entity, as far as placing it goes.
namespace PlayerEntity {
bool exists();
void setPosition(const Hw::cVec3& position);
void setRotation(const Hw::cVec3& rotation);
Hw::cVec3 position();
Hw::cVec3 rotation();
// Test hook: whether a player entity exists.
void setExists(bool exists);
}  // namespace PlayerEntity
