#pragma once
// The player's entity as far as placing it goes. Thin until the actors
// exist.
#include <cstdint>

#include "system/math/Types.h"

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
