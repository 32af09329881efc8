#pragma once
// Placing the player (and the partner character) at a position: optionally
// snapped to the ground below by a ray cast, then the camera is reset
// behind the player. The entities, the ray cast and the camera belong to
// the game; it installs them as Services.
#include <cstdint>

#include "system/math/Types.h"

namespace PlayerPlacement {

inline constexpr const char* kRayName = "setPlayerPos";
inline constexpr uint32_t kGroundFilter = 6;
inline constexpr float kRayAbove = 1.0f;
inline constexpr float kRayBelow = 25.0f;
// Game flag B46: a partner character takes part.
inline constexpr uint32_t kPartnerFlag = 46;

struct Services {
    // The player entity; null when there is none.
    void* (*player)();
    // The current partner character of the player manager; null when none.
    void* (*partner)();
    uint32_t (*collisionGroup)(void* entity);
    // One ray cast at once from `from` to `to`; true with the hit point.
    bool (*castRay)(const char* name, const Hw::cVec3& from, const Hw::cVec3& to, uint32_t group, uint32_t filter,
                    Hw::cVec3* hit);
    // Position (x, y, z and the angle word) and rotation.
    void (*place)(void* entity, const Hw::cVec4& position, const Hw::cVec3& rotation);
    void (*resetCamera)(void* entity);
    bool (*isQuadruped)(void* entity);
    void (*extraPlacement)(void* entity);
};
void setServices(const Services& services);
const Services& services();

}  // namespace PlayerPlacement

// Places the player; false when there is no player.
bool setPlayerPos(const Hw::cVec4& positionAndAngle, const Hw::cVec3& rotation, bool snapToGround);
// The same for the partner character, when game flag B46 is set and the
// player manager has one; a quadruped partner also gets its extra placement.
bool setPartnerPos(const Hw::cVec4& positionAndAngle, const Hw::cVec3& rotation, bool snapToGround);
