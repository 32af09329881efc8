#include "managers/ActiveEnemyList.h"

#include <algorithm>

std::mutex& ActiveEnemyList::lock()
{
    static std::mutex m;
    return m;
}

std::vector<Entity*>& ActiveEnemyList::entries()
{
    static std::vector<Entity*> list;
    return list;
}

void ActiveEnemyList::add(Entity* entity)
{
    if (entity == nullptr) return;
    std::lock_guard<std::mutex> guard(lock());
    auto& list = entries();
    if (std::find(list.begin(), list.end(), entity) == list.end()) list.push_back(entity);
}

void ActiveEnemyList::remove(Entity* entity)
{
    std::lock_guard<std::mutex> guard(lock());
    auto& list = entries();
    list.erase(std::remove(list.begin(), list.end(), entity), list.end());
}

bool ActiveEnemyList::contains(const Entity* entity)
{
    std::lock_guard<std::mutex> guard(lock());
    const auto& list = entries();
    return std::find(list.begin(), list.end(), entity) != list.end();
}

uint32_t ActiveEnemyList::count()
{
    std::lock_guard<std::mutex> guard(lock());
    return static_cast<uint32_t>(entries().size());
}
