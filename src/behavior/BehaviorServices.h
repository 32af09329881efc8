#pragma once
// The behaviour passes as the scene task drives them, and the player's
// entity as far as placing it goes. Thin until the actors exist.
#include <cstdint>

#include "system/math/Types.h"

namespace BehaviorPass {
void preUpdate();
void update();
void postUpdate();
void lateUpdate();
void lastUpdate();
}  // namespace BehaviorPass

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
