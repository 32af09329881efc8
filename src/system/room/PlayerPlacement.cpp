#include "system/room/PlayerPlacement.h"

#include "system/flags/GameFlags.h"

namespace PlayerPlacement {

namespace {

Services gServices = {};

bool place(void* entity, const Hw::cVec4& positionAndAngle, const Hw::cVec3& rotation, bool snap)
{
    const Services& s = gServices;
    if (!entity) return false;
    Hw::cVec4 at = positionAndAngle;
    if (snap && s.castRay) {
        const Hw::cVec3 from{at.x, at.y + kRayAbove, at.z};
        const Hw::cVec3 to{at.x, at.y - kRayBelow, at.z};
        const uint32_t group = s.collisionGroup ? s.collisionGroup(entity) : 0;
        Hw::cVec3 hit{};
        if (s.castRay(kRayName, from, to, group, kGroundFilter, &hit)) at.y = hit.y;
    }
    if (s.place) s.place(entity, at, rotation);
    if (s.resetCamera) s.resetCamera(entity);
    return true;
}

}  // namespace

void setServices(const Services& services) { gServices = services; }
const Services& services() { return gServices; }

}  // namespace PlayerPlacement

bool setPlayerPos(const Hw::cVec4& positionAndAngle, const Hw::cVec3& rotation, bool snapToGround)
{
    const PlayerPlacement::Services& s = PlayerPlacement::gServices;
    return PlayerPlacement::place(s.player ? s.player() : nullptr, positionAndAngle, rotation, snapToGround);
}

bool setPartnerPos(const Hw::cVec4& positionAndAngle, const Hw::cVec3& rotation, bool snapToGround)
{
    const PlayerPlacement::Services& s = PlayerPlacement::gServices;
    if (!testGameFlagB(PlayerPlacement::kPartnerFlag)) return false;
    void* partner = s.partner ? s.partner() : nullptr;
    if (!PlayerPlacement::place(partner, positionAndAngle, rotation, snapToGround)) return false;
    if (s.isQuadruped && s.isQuadruped(partner) && s.extraPlacement) s.extraPlacement(partner);
    return true;
}
