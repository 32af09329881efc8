#pragma once
// The stage-object and item services the game start and the scene task call.
// Thin until items and stage objects exist.
#include <cstdint>

namespace Hw {
class cHeap;
}

namespace BattleRegionManager {
// "BattleRegionManagerImplement" (192 bytes) on the heap.
bool create(Hw::cHeap* heap);
void destroy();
}  // namespace BattleRegionManager

// Possession data of a phase (sub-phase: the phase manager's word that goes
// with the current phase).
namespace ItemData {
bool arePhaseDataReady(uint32_t phaseId, uint32_t subPhase);
bool arePhaseReadsDone(uint32_t phaseId, uint32_t subPhase);
bool checkEpisode(uint32_t phaseId, uint32_t subPhase);
bool isSettled();
uint32_t requestForPhase(uint32_t phaseId, uint32_t subPhase);
}  // namespace ItemData

namespace ItemDropList {
void clear();
}
namespace ItemHolder {
void release();
}
namespace ItemManager {
bool isPhaseDataReady(uint32_t phaseId, uint32_t subPhase);
uint32_t releaseScene();
void resetScene();
}  // namespace ItemManager
namespace ItemTables {
uint32_t load();
void release();
}  // namespace ItemTables
namespace ItemUnion {
void create(uint32_t phaseId, uint32_t subPhase);
}
namespace Possessions {
bool isReady();
void resetPhase();
}  // namespace Possessions
// Membership in the list of eleven player item ids the stage objects hand
// out (empty until the items exist).
bool playerEquipListJ(uint32_t id);

namespace StageObjects {
void frameSteps();
}
