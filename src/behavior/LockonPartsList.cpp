#include "behavior/LockonPartsList.h"

#include <cmath>

#include "behavior/Behavior.h"
#include "behavior/Entity.h"
#include "camera/CameraProjArray.h"
#include "hw/device/Device.h"
#include "system/math/Angle.h"

namespace {

void cameraProjector(Hw::cVec4* out, const Hw::cVec4& point, float* width, float* height)
{
    const cCamera* camera = CameraProjArray::get(0);
    *width = float(Hw::getRenderTargetWidth());
    *height = float(Hw::getRenderTargetHeight());
    camera->projectToScreen(out, point, *width, *height);
}

cLockonPartsList::ScreenProjector gProjector = &cameraProjector;

float distanceSquared(const Hw::cVec4& a, const Hw::cVec3& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

}  // namespace

void cLockonPartsList::setScreenProjector(ScreenProjector projector)
{
    gProjector = projector != nullptr ? projector : &cameraProjector;
}

void cLockonPartsList::projectPoint(Hw::cVec4* out, const Hw::cVec3& point, float* width, float* height)
{
    gProjector(out, Hw::cVec4{{point.x, point.y, point.z}, 1.0f}, width, height);
}

bool cLockonPartsList::isPointOnScreen(const Hw::cVec3& point, float halfWidth, float halfHeight)
{
    Hw::cVec4 p{};
    float width = 0.0f, height = 0.0f;
    gProjector(&p, Hw::cVec4{{point.x, point.y, point.z}, 1.0f}, &width, &height);
    // In front of the viewer (the view distance) and strictly inside the
    // window around the screen's centre.
    return p.w > 1.0f && p.x > width * 0.5f - halfWidth && p.x < width * 0.5f + halfWidth &&
           p.y > height * 0.5f - halfHeight && p.y < height * 0.5f + halfHeight;
}

void cLockonPartsList::clear()
{
    entries_.clear();
    entries_.shrink_to_fit();
    secondary_.clear();
    secondary_.shrink_to_fit();
    chosenPart = nullptr;
}

cLockonPartsList::Entry* cLockonPartsList::find(const cParts* part)
{
    const int32_t i = findIndex(part);
    return i >= 0 ? &entries_[size_t(i)] : nullptr;
}

cLockonPartsList::Entry* cLockonPartsList::entryAt(int32_t index)
{
    return index >= 0 && uint32_t(index) < entries_.size() ? &entries_[size_t(index)] : nullptr;
}

void cLockonPartsList::addParts(cParts* part, float radius, float bandTop, float bandBottom,
                                const Hw::cVec3* offset, int32_t priority)
{
    if (findIndex(part) >= 0) return;
    Entry e;
    e.part = part;
    e.radius = radius;
    if (offset != nullptr) e.offset = *offset;
    e.priority = priority;
    e.bandTop = bandTop;
    e.bandBottom = bandBottom;
    entries_.push_back(e);
}

void cLockonPartsList::addPartsAt(cParts* part, float radius, const Hw::cVec3* offset, int32_t priority)
{
    addParts(part, radius, 0.0f, 0.0f, offset, priority);
}

void cLockonPartsList::addPartsSimple(cParts* part, float radius, int32_t priority)
{
    addParts(part, radius, 0.0f, 0.0f, nullptr, priority);
}

void cLockonPartsList::addPartsKey(cParts* part, int32_t priority) { addParts(part, 0.0f, 0.0f, 0.0f, nullptr, priority); }

void cLockonPartsList::addSecondary(cParts* part, float radius)
{
    if (findSecondaryIndex(part) >= 0) return;
    Entry e;
    e.part = part;
    e.radius = radius;
    secondary_.push_back(e);
}

void cLockonPartsList::removeParts(cParts* part)
{
    if (part == chosenPart) chosenPart = nullptr;
    for (std::vector<Entry>* list : {&entries_, &secondary_})
        for (size_t i = 0; i < list->size(); ++i)
            if ((*list)[i].part == part) {
                (*list)[i] = list->back();
                list->pop_back();
                break;
            }
}

void cLockonPartsList::setPriority(cParts* part, int32_t priority)
{
    if (Entry* e = find(part)) e->priority = priority;
}
void cLockonPartsList::setPriorityAt(int32_t index, int32_t priority)
{
    if (Entry* e = entryAt(index)) e->priority = priority;
}
int32_t cLockonPartsList::getPriority(cParts* part) const
{
    const int32_t i = findIndex(part);
    return i >= 0 ? entries_[size_t(i)].priority : -1;
}
void cLockonPartsList::setEnabled(cParts* part, uint32_t enabled)
{
    if (Entry* e = find(part)) e->enabled = enabled;
}
void cLockonPartsList::setEnabledAt(int32_t index, uint32_t enabled)
{
    if (Entry* e = entryAt(index)) e->enabled = enabled;
}
uint32_t cLockonPartsList::isEnabled(cParts* part) const { return isEnabledAt(findIndex(part)); }
uint32_t cLockonPartsList::isEnabledAt(int32_t index) const
{
    return index >= 0 && uint32_t(index) < entries_.size() ? entries_[size_t(index)].enabled : 1u;
}
void cLockonPartsList::setOffset(cParts* part, const Hw::cVec3* offset)
{
    if (Entry* e = find(part); e != nullptr && offset != nullptr) e->offset = *offset;
}
void cLockonPartsList::setOffsetAt(int32_t index, const Hw::cVec3* offset)
{
    if (Entry* e = entryAt(index); e != nullptr && offset != nullptr) e->offset = *offset;
}
void cLockonPartsList::setBoost(cParts* part, int16_t boost, float boostRadius)
{
    if (Entry* e = find(part)) {
        e->options |= 1;
        e->boost = boost;
        e->boostRadius = boostRadius;
    }
}

int32_t cLockonPartsList::findIndex(const cParts* part) const
{
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].part == part) return int32_t(i);
    return -1;
}

int32_t cLockonPartsList::findSecondaryIndex(const cParts* part) const
{
    for (size_t i = 0; i < secondary_.size(); ++i)
        if (secondary_[i].part == part) return int32_t(i);
    return -1;
}

void cLockonPartsList::worldPositionOf(const Entry& e, Hw::cVec3* out)
{
    if (e.part == nullptr) return;
    const Hw::cMatrix& m = e.part->worldMatrix;
    const Hw::cVec3& o = e.offset;
    out->x = o.x * m.m[0][0] + o.y * m.m[1][0] + o.z * m.m[2][0] + m.m[3][0];
    out->y = o.x * m.m[0][1] + o.y * m.m[1][1] + o.z * m.m[2][1] + m.m[3][1];
    out->z = o.x * m.m[0][2] + o.y * m.m[1][2] + o.z * m.m[2][2] + m.m[3][2];
}

void cLockonPartsList::getWorldPosition(int32_t index, Hw::cVec3* out) const
{
    if (index < 0 || uint32_t(index) >= entries_.size()) return;
    worldPositionOf(entries_[size_t(index)], out);
}

bool cLockonPartsList::isEntryOnScreen(int32_t index, float halfWidth, float halfHeight) const
{
    if (index < 0 || uint32_t(index) >= entries_.size()) return false;
    Hw::cVec3 p{};
    getWorldPosition(index, &p);
    return isPointOnScreen(p, halfWidth, halfHeight);
}

int32_t cLockonPartsList::selectTarget(const Hw::cVec4* viewer, cParts** outPart, Hw::cVec4* outOffset,
                                       Hw::cVec4* outPosition, float halfWidth, float halfHeight,
                                       Entity* yawReference, float yaw, float yawLimit)
{
    bool anyOnScreen = false;
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        if (!e.enabled) continue;
        e.frameFlags = 0;
        Hw::cVec3 p{};
        getWorldPosition(int32_t(i), &p);
        if (isPointOnScreen(p, halfWidth, halfHeight)) {
            e.frameFlags |= 1;
            anyOnScreen = true;
        }
        if ((e.bandTop != 0.0f || e.bandBottom != 0.0f) && p.y + e.bandBottom <= viewer->y &&
            viewer->y < p.y + e.bandTop)
            e.frameFlags |= 2;
    }
    if (!anyOnScreen) {
        *outPart = nullptr;
        chosenPart = nullptr;
        return -1;
    }
    Behavior* reference = yawReference != nullptr ? yawReference->getBehavior() : nullptr;
    int32_t bestIndex = -1;
    int32_t bestPriority = -1;
    float bestDistance = 1000000.0f;
    for (size_t i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        if (!e.enabled || (e.frameFlags & 1) == 0) continue;
        Hw::cVec3 p{};
        getWorldPosition(int32_t(i), &p);
        if (reference != nullptr && std::fabs(WrapAngle(reference->getYawTo(p) - yaw)) > yawLimit) continue;
        const float d2 = distanceSquared(*viewer, p);
        int32_t priority = e.priority;
        if ((e.options & 1) != 0 && d2 < e.boostRadius * e.boostRadius) priority += e.boost;
        if (priority < bestPriority) continue;
        if (priority > bestPriority || d2 < bestDistance) {
            bestIndex = int32_t(i);
            bestPriority = priority;
            bestDistance = d2;
        }
    }
    if (bestIndex < 0) {
        *outPart = nullptr;
        chosenPart = nullptr;
        return -1;
    }
    const Entry& best = entries_[size_t(bestIndex)];
    *outPart = best.part;
    chosenPart = best.part;
    chosenOffset = best.offset;
    Hw::cVec3 p{};
    getWorldPosition(bestIndex, &p);
    *outPosition = Hw::cVec4{{p.x, p.y, p.z}, 1.0f};
    *outOffset = Hw::cVec4{{best.offset.x, best.offset.y, best.offset.z}, 1.0f};
    return bestIndex;
}

int32_t cLockonPartsList::selectTargetOnScreen(const Hw::cVec4* viewer, cParts** outPart, Hw::cVec4* outOffset,
                                               Hw::cVec4* outPosition, float halfWidth, float halfHeight)
{
    return selectTarget(viewer, outPart, outOffset, outPosition, halfWidth, halfHeight, nullptr, 0.0f, 0.0f);
}
