#pragma once
// The stage's tables that breakable and carried stage objects register
// with: the blade-mode cut targets, the hide groups, and the player
// information's QTE-call alarms and navigation markers (the lock-on targets
// have their own table, LockonTarget.h).
// Thin: fixed-capacity records and the queries the stage objects make; the
// players, cameras and stage scripts that read them come later.
#include <cstdint>
#include <mutex>

#include "behavior/EntityHandle.h"
#include "system/math/Types.h"

class Entity;

// A cut-target record: who, its kind and part id, its radius and range.
struct EmWorkRecord {
    EntityHandle entity;
    uint32_t kind = 0;
    uint32_t id = 0;
    float radius = 0.0f;
    float a = 0.0f;
    float b = 0.0f;
    Hw::cVec4 offset{};
    float range = 0.0f;
    void set(Entity* e, uint32_t kind, uint32_t id, float radius, float a, float b, const Hw::cVec4& offset);
};

// A table of records with stable ids (the slot); a full table refuses
// with 0xFFFFFFFF.
template <class Record, uint32_t N>
class StageRecordTable {
public:
    static constexpr uint32_t kCapacity = N;
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    uint32_t add(const Record& r)
    {
        std::lock_guard<std::mutex> g(lock_);
        for (uint32_t i = 0; i < N; ++i)
            if (!used_[i]) {
                used_[i] = true;
                records_[i] = r;
                return i;
            }
        return kNone;
    }
    void remove(uint32_t id)
    {
        std::lock_guard<std::mutex> g(lock_);
        if (id < N) used_[id] = false;
    }
    Record* get(uint32_t id) { return id < N && used_[id] ? &records_[id] : nullptr; }
    uint32_t count() const
    {
        uint32_t n = 0;
        for (bool u : used_) n += u ? 1 : 0;
        return n;
    }
    void clear()
    {
        std::lock_guard<std::mutex> g(lock_);
        for (bool& u : used_) u = false;
    }

private:
    std::mutex lock_;
    Record records_[N];
    bool used_[N] = {};
};

class CutTargetTable : public StageRecordTable<EmWorkRecord, 64> {
public:
    static CutTargetTable& instance();
};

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
