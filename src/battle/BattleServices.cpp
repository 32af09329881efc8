#include "battle/BattleServices.h"

#include "system/util/HeapSingleton.h"

namespace {
HeapBlock gFilter;
HeapBlock gIdAllocators;
HeapBlock gSituation;
}  // namespace

namespace BattleCollisionFilter {
bool create(Hw::cHeap* heap) { return gFilter.create(heap, 1024); }
void destroy() { gFilter.release(); }
}  // namespace BattleCollisionFilter

bool BattleCollisionManager::create(Hw::cHeap* heap)
{
    bool ok = HeapSingleton<BattleCollisionManager>::create(heap);
    return gIdAllocators.create(heap, 48 + 48) && ok;
}
void BattleCollisionManager::destroy()
{
    gIdAllocators.release();
    HeapSingleton<BattleCollisionManager>::destroy();
}
BattleCollisionManager* BattleCollisionManager::getInstance() { return HeapSingleton<BattleCollisionManager>::get(); }
void BattleCollisionManager::update() {}

bool BattleParameterManager::create(Hw::cHeap* heap) { return HeapSingleton<BattleParameterManager>::create(heap); }
void BattleParameterManager::destroy() { HeapSingleton<BattleParameterManager>::destroy(); }
BattleParameterManager* BattleParameterManager::getInstance() { return HeapSingleton<BattleParameterManager>::get(); }
void BattleParameterManager::frameEnd() {}
void BattleParameterManager::release(uint32_t, const void*) {}

namespace BattleSituationManager {
bool create(Hw::cHeap* heap) { return gSituation.create(heap, 12); }
void destroy() { gSituation.release(); }
}  // namespace BattleSituationManager
