#include "managers/StageObjectTables.h"

#include "behavior/Entity.h"

HideGroupTable& HideGroupTable::instance()
{
    static HideGroupTable table;
    return table;
}

void HideGroupTable::clear() { *this = HideGroupTable(); }

bool HideGroupTable::addId(uint32_t group, uint32_t objId)
{
    if (group >= kGroups || counts_[group] >= kIdsPerGroup) return false;
    ids_[group][counts_[group]++] = objId;
    return true;
}

void HideGroupTable::groupsOf(uint32_t objId, uint32_t mask[4]) const
{
    for (uint32_t w = 0; w < 4; ++w) mask[w] = 0;
    for (uint32_t g = 0; g < kGroups; ++g)
        for (uint32_t i = 0; i < counts_[g]; ++i)
            if (ids_[g][i] == objId) mask[g / 32] |= 0x80000000u >> (g % 32);
}

void HideGroupTable::setActive(uint32_t group, bool on)
{
    if (group >= kGroups) return;
    const uint32_t bit = 0x80000000u >> (group % 32);
    active_[group / 32] = on ? active_[group / 32] | bit : active_[group / 32] & ~bit;
}

bool HideGroupTable::sharesActive(const uint32_t mask[4]) const
{
    for (uint32_t w = 0; w < 4; ++w)
        if (mask[w] & active_[w]) return true;
    return false;
}

cPlayerInfoManager& cPlayerInfoManager::instance()
{
    static cPlayerInfoManager manager;
    return manager;
}

void cPlayerInfoManager::clear()
{
    std::lock_guard<std::mutex> g(lock_);
    alarmCount_ = 0;
    markerCount_ = 0;
}

bool cPlayerInfoManager::addQTECallAlarm(EntityHandle owner)
{
    std::lock_guard<std::mutex> g(lock_);
    if (alarmCount_ >= kMaxAlarms) return false;
    alarms_[alarmCount_++] = owner;
    return true;
}

void cPlayerInfoManager::removeQTECallAlarm(EntityHandle owner)
{
    std::lock_guard<std::mutex> g(lock_);
    for (uint32_t i = 0; i < alarmCount_; ++i)
        if (alarms_[i] == owner) {
            alarms_[i] = alarms_[--alarmCount_];
            return;
        }
}

uint32_t cPlayerInfoManager::alarmCount() const
{
    std::lock_guard<std::mutex> g(lock_);
    return alarmCount_;
}

bool cPlayerInfoManager::addNavigationMarker(EntityHandle owner, uint32_t mesh)
{
    std::lock_guard<std::mutex> g(lock_);
    if (markerCount_ >= kMaxNavigationMarkers) return false;
    markers_[markerCount_++] = {owner, mesh};
    return true;
}

void cPlayerInfoManager::removeNavigationMarker(EntityHandle owner)
{
    std::lock_guard<std::mutex> g(lock_);
    for (uint32_t i = 0; i < markerCount_;)
        if (markers_[i].owner == owner)
            markers_[i] = markers_[--markerCount_];
        else
            ++i;
}

uint32_t cPlayerInfoManager::navigationMarkerCount() const
{
    std::lock_guard<std::mutex> g(lock_);
    return markerCount_;
}
