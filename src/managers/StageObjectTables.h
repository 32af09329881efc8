#pragma once
// The stage's tables that breakable and carried stage objects register
// with: the hide groups, and the player information's QTE-call alarms and
// navigation markers (the lock-on and cut targets have their own tables,
// LockonTarget.h and CutTarget.h).
// Thin: fixed-capacity records and the queries the stage objects make; the
// players, cameras and stage scripts that read them come later.
#include <cstdint>
#include <mutex>

#include "behavior/EntityHandle.h"
#include "system/math/Types.h"

class Entity;

// The stage's hide groups: 128 groups, each a list of object ids, and the
// mask of the groups hidden now (most significant bit of word 0 is group 0).
class HideGroupTable {
public:
    static constexpr uint32_t kGroups = 128;
    static constexpr uint32_t kIdsPerGroup = 32;
    static HideGroupTable& instance();
    void clear();
    bool addId(uint32_t group, uint32_t objId);
    // The mask of the groups that list the id.
    void groupsOf(uint32_t objId, uint32_t mask[4]) const;
    void setActive(uint32_t group, bool on);
    bool sharesActive(const uint32_t mask[4]) const;

private:
    uint32_t ids_[kGroups][kIdsPerGroup] = {};
    uint32_t counts_[kGroups] = {};
    uint32_t active_[4] = {};
};

// The player information's records of stage objects.
class cPlayerInfoManager {
public:
    static constexpr uint32_t kMaxNavigationMarkers = 128;
    static constexpr uint32_t kMaxAlarms = 32;
    static cPlayerInfoManager& instance();
    void clear();
    bool addQTECallAlarm(EntityHandle owner);
    void removeQTECallAlarm(EntityHandle owner);
    uint32_t alarmCount() const;
    // The mesh of the owner's model that marks it on the navigation display.
    bool addNavigationMarker(EntityHandle owner, uint32_t mesh);
    void removeNavigationMarker(EntityHandle owner);
    uint32_t navigationMarkerCount() const;

private:
    struct Marker {
        EntityHandle owner;
        uint32_t mesh = 0;
    };
    mutable std::mutex lock_;
    EntityHandle alarms_[kMaxAlarms];
    uint32_t alarmCount_ = 0;
    Marker markers_[kMaxNavigationMarkers];
    uint32_t markerCount_ = 0;
};
