// The lock-on parts list's searches that no selection of the player uses:
// the nearest entry to a point, a point clamped to an entry's height range,
// a part in a sector of the secondary list and the owner's screen test.
#include <cmath>
#include <limits>

#include "behavior/Behavior.h"
#include "behavior/LockonPartsList.h"
#include "system/math/Angle.h"

int32_t cLockonPartsList::selectNearest(Hw::cVec4* outPosition, const Hw::cVec4* point) const
{
    int32_t bestIndex = -1;
    int32_t bestPriority = -1;
    float bestDistance = std::numeric_limits<float>::max();
    Hw::cVec3 best{};
    for (size_t i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        if (!e.enabled || e.priority < bestPriority) continue;
        Hw::cVec3 p{};
        worldPositionOf(e, &p);
        const float dx = p.x - point->x, dy = p.y - point->y, dz = p.z - point->z;
        const float d2 = dx * dx + dy * dy + dz * dz;
        if (d2 < bestDistance) {
            bestIndex = int32_t(i);
            bestPriority = e.priority;
            bestDistance = d2;
            best = p;
        }
    }
    if (bestIndex >= 0 && outPosition != nullptr) *outPosition = Hw::cVec4{{best.x, best.y, best.z}, 1.0f};
    return bestIndex;
}

void cLockonPartsList::getWorldPositionNear(int32_t index, Hw::cVec3* out, const Hw::cVec3* reference) const
{
    if (index < 0 || uint32_t(index) >= entries_.size() || reference == nullptr) return;
    const Entry& e = entries_[size_t(index)];
    Hw::cVec3 p{};
    worldPositionOf(e, &p);
    const float low = p.y - e.radius, high = p.y + e.radius;
    p.y = reference->y < low ? low : (reference->y > high ? high : reference->y);
    *out = p;
}

void cLockonPartsList::findInSector(cParts** out, const Hw::cVec3* from, float heightTop, float heightBottom,
                                    float range, float yaw, float yawLimit) const
{
    *out = nullptr;
    float best = range * range;
    for (const Entry& e : secondary_) {
        Hw::cVec3 p{};
        worldPositionOf(e, &p);
        const float dx = p.x - from->x, dz = p.z - from->z;
        if (std::fabs(WrapAngle(std::atan2(dx, dz) - yaw)) > yawLimit) continue;
        if (p.y < from->y + heightBottom - e.radius || p.y > from->y + heightTop + e.radius) continue;
        const float d = dx * dx + dz * dz - e.radius;
        if (d < best) {
            best = d;
            *out = e.part;
        }
    }
}

bool cLockonPartsList::isTargetOnScreen(float halfWidth, float halfHeight) const
{
    if (owner == nullptr) return false;
    const cParts* part = owner->targetPartIndex >= 0 ? owner->getParts(owner->targetPartIndex) : nullptr;
    const Hw::cMatrix& m = part != nullptr ? part->worldMatrix : owner->worldMatrix;
    return isPointOnScreen({m.m[3][0], m.m[3][1], m.m[3][2]}, halfWidth, halfHeight);
}
