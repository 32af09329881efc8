#include "managers/EnemySetTable.h"

EnemySetTable& EnemySetTable::instance()
{
    static EnemySetTable table;
    return table;
}

EnemySetTable::Member* EnemySetTable::find(int32_t room, int32_t set, int32_t member, uint32_t key)
{
    for (Member& m : members_)
        if (m.room == room && m.set == set && m.member == member && m.key == key) return &m;
    return nullptr;
}

void EnemySetTable::addMember(int32_t room, int32_t set, int32_t member, uint32_t key)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (find(room, set, member, key) == nullptr) members_.push_back({room, set, member, key, false});
}

bool EnemySetTable::isDefeated(int32_t room, int32_t set, int32_t member, uint32_t key)
{
    std::lock_guard<std::mutex> guard(lock_);
    const Member* m = find(room, set, member, key);
    return m != nullptr && m->defeated;
}

bool EnemySetTable::markDefeated(int32_t room, int32_t set, int32_t member, uint32_t key)
{
    std::lock_guard<std::mutex> guard(lock_);
    Member* m = find(room, set, member, key);
    if (m == nullptr) return false;
    m->defeated = true;
    return true;
}

void EnemySetTable::clear()
{
    std::lock_guard<std::mutex> guard(lock_);
    members_.clear();
}
