#pragma once
// The points of an actor that lock-on and aiming can settle on: each entry
// names a model part, an offset in that part's frame, a priority and a few
// refinements (a height band, a distance boost). The selection prefers
// entries on screen, then the highest priority, then the nearest to the
// viewer.
#include <cstdint>
#include <vector>

#include "system/math/Types.h"

class cParts;
class Behavior;
class Entity;

class cLockonPartsList {
public:
    struct Entry {
        cParts* part = nullptr;
        uint16_t options = 0;     // bit 0: distance boost active
        uint16_t frameFlags = 0;  // bit 0 on screen, bit 1 viewer inside the band
        float radius = 0.5f;
        Hw::cVec3 offset{};
        int32_t priority = 0;
        uint32_t enabled = 1;
        float bandTop = 0.0f;
        float bandBottom = 0.0f;
        int16_t boost = 0;
        float boostRadius = 0.0f;
    };
    // Projects a world point with the game camera: x, y in pixels, z the
    // depth in [0, 1], w the view distance; also gives the render target's
    // size.
    using ScreenProjector = void (*)(Hw::cVec4* out, const Hw::cVec4& point, float* width, float* height);

    cLockonPartsList() = default;
    virtual ~cLockonPartsList() { clear(); }
    cLockonPartsList(const cLockonPartsList&) = delete;
    cLockonPartsList& operator=(const cLockonPartsList&) = delete;

    void clear();

    // Each adds nothing when the part is listed already.
    void addParts(cParts* part, float radius, float bandTop, float bandBottom, const Hw::cVec3* offset,
                  int32_t priority);
    void addPartsAt(cParts* part, float radius, const Hw::cVec3* offset, int32_t priority);
    void addPartsSimple(cParts* part, float radius, int32_t priority);
    void addPartsKey(cParts* part, int32_t priority);
    void addSecondary(cParts* part, float radius);
    void removeParts(cParts* part);

    void setPriority(cParts* part, int32_t priority);
    void setPriorityAt(int32_t index, int32_t priority);
    int32_t getPriority(cParts* part) const;  // -1 when not listed
    void setEnabled(cParts* part, uint32_t enabled);
    void setEnabledAt(int32_t index, uint32_t enabled);
    uint32_t isEnabled(cParts* part) const;  // 1 when not listed
    uint32_t isEnabledAt(int32_t index) const;
    void setOffset(cParts* part, const Hw::cVec3* offset);
    void setOffsetAt(int32_t index, const Hw::cVec3* offset);
    void setBoost(cParts* part, int16_t boost, float boostRadius);
    int32_t findIndex(const cParts* part) const;
    int32_t findSecondaryIndex(const cParts* part) const;

    // The part's world matrix applied to the offset as a direction, plus the
    // part's world position; nothing for an index outside the list.
    void getWorldPosition(int32_t index, Hw::cVec3* out) const;

    // The chosen entry's index, or -1 with *outPart null (the other outputs
    // untouched). A yaw reference drops entries further than yawLimit from
    // yaw as seen from it.
    int32_t selectTarget(const Hw::cVec4* viewer, cParts** outPart, Hw::cVec4* outOffset, Hw::cVec4* outPosition,
                         float halfWidth, float halfHeight, Entity* yawReference, float yaw, float yawLimit);
    int32_t selectTargetOnScreen(const Hw::cVec4* viewer, cParts** outPart, Hw::cVec4* outOffset,
                                 Hw::cVec4* outPosition, float halfWidth, float halfHeight);
    bool isEntryOnScreen(int32_t index, float halfWidth, float halfHeight) const;
    // Whether the owner's target point (its target part's world position,
    // else its world position) is on screen; false without an owner.
    bool isTargetOnScreen(float halfWidth, float halfHeight) const;

    // The enabled entry nearest to the point among those whose priority is
    // at least that of the entry taken so far; its index (its world position
    // into outPosition), or -1 with outPosition untouched.
    int32_t selectNearest(Hw::cVec4* outPosition, const Hw::cVec4* point) const;
    // The world position with its height replaced by the reference's height
    // clamped to the entry's radius around it; nothing for an index outside
    // the list.
    void getWorldPositionNear(int32_t index, Hw::cVec3* out, const Hw::cVec3* reference) const;
    // Of the secondary list: the part whose yaw from the point lies within
    // yawLimit of yaw, whose height lies within the band (widened by its
    // radius) and whose horizontal squared distance less its radius is the
    // smallest below range squared; null when none.
    void findInSector(cParts** out, const Hw::cVec3* from, float heightTop, float heightBottom, float range,
                      float yaw, float yawLimit) const;

    uint32_t size() const { return uint32_t(entries_.size()); }
    const Entry& at(uint32_t i) const { return entries_[i]; }
    uint32_t secondarySize() const { return uint32_t(secondary_.size()); }

    // The projector of the screen tests (the game camera by default).
    static void setScreenProjector(ScreenProjector projector);
    static bool isPointOnScreen(const Hw::cVec3& point, float halfWidth, float halfHeight);
    // The projector's answer for a world point, with the target's size.
    static void projectPoint(Hw::cVec4* out, const Hw::cVec3& point, float* width, float* height);

    Behavior* owner = nullptr;
    // The entry the last selection chose (null when it chose none), which a
    // kept lock-on stays on.
    cParts* chosenPart = nullptr;
    Hw::cVec3 chosenOffset{};

private:
    static void worldPositionOf(const Entry& e, Hw::cVec3* out);
    Entry* find(const cParts* part);
    Entry* entryAt(int32_t index);

    std::vector<Entry> entries_;
    std::vector<Entry> secondary_;
};
