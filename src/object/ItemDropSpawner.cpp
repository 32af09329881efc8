#include "object/ItemDropSpawner.h"

#include <mutex>

namespace {
std::mutex g_lock;
uint32_t g_count = 0;
ItemDropSpawner::Check g_last;
}  // namespace

void ItemDropSpawner::dropCheck(uint32_t typeId, uint32_t dropWord, const Hw::cMatrix& matrix, uint32_t objId)
{
    std::lock_guard<std::mutex> guard(g_lock);
    ++g_count;
    g_last = {typeId, dropWord, matrix, objId};
}

uint32_t ItemDropSpawner::checkCount()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_count;
}

ItemDropSpawner::Check ItemDropSpawner::lastCheck()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_last;
}
