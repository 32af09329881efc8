#include "object/StageObjectServices.h"

#include "system/util/HeapSingleton.h"

namespace {
HeapBlock gBattleRegions;
}

namespace BattleRegionManager {
bool create(Hw::cHeap* heap) { return gBattleRegions.create(heap, 192); }
void destroy() { gBattleRegions.release(); }
}  // namespace BattleRegionManager

namespace ItemData {
bool arePhaseDataReady(uint32_t, uint32_t) { return true; }
bool arePhaseReadsDone(uint32_t, uint32_t) { return true; }
bool checkEpisode(uint32_t, uint32_t) { return true; }
bool isSettled() { return true; }
uint32_t requestForPhase(uint32_t, uint32_t) { return 1; }
}  // namespace ItemData

namespace ItemDropList {
void clear() {}
}
namespace ItemHolder {
void release() {}
}
namespace ItemManager {
bool isPhaseDataReady(uint32_t, uint32_t) { return true; }
uint32_t releaseScene() { return 1; }
void resetScene() {}
}  // namespace ItemManager
namespace ItemTables {
uint32_t load() { return 1; }
void release() {}
}  // namespace ItemTables
namespace ItemUnion {
void create(uint32_t, uint32_t) {}
}
namespace Possessions {
bool isReady() { return true; }
void resetPhase() {}
}  // namespace Possessions
namespace StageObjects {
void frameSteps() {}
}

bool playerEquipListJ(uint32_t) { return false; }
