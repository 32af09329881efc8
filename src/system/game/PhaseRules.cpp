#include "system/game/PhaseRules.h"

#include <atomic>

#include "system/save/SaveBlock.h"

namespace {

std::atomic<PhaseLevelHook> gPhaseLevel{nullptr};

bool inRange(uint32_t id, uint32_t first, uint32_t last) { return id >= first && id <= last; }

}  // namespace

bool isVRMissionPhase(uint32_t id)
{
    return inRange(id, 0xC00, 0xC0F) || inRange(id, 0xC71, 0xC7F) || inRange(id, 0xD20, 0xD2F) ||
           inRange(id, 0xD71, 0xD7F) || inRange(id, 0xE00, 0xEFF);
}

bool isPhaseInListA(uint32_t id) { return id == 0xC08 || id == 0xC09 || inRange(id, 0xEF3, 0xEF7); }
bool isPhaseGroupA00(uint32_t id) { return inRange(id, 0xA00, 0xAFF); }
bool isPhaseD20orD21(uint32_t id) { return id == 0xD20 || id == 0xD21; }

int32_t chapterOfPhase(uint32_t id)
{
    static constexpr int32_t kChapters[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, -1, 8, 9, -1, -1};
    return kChapters[(id >> 8) & 15];
}

bool isCurrentPhaseInListA() { return isPhaseInListA(SaveBlock::currentPhase()); }
bool isCurrentVRMissionPhase() { return isVRMissionPhase(SaveBlock::currentPhase()); }
bool isCurrentPhaseGroupA00() { return isPhaseGroupA00(SaveBlock::currentPhase()); }
int32_t chapterOfCurrentPhase() { return chapterOfPhase(SaveBlock::currentPhase()); }

int32_t getPhaseAreaGroup(uint32_t phase)
{
    if (phase == 0xFFFFFFFFu || phase < 0x100) return -1;
    const uint32_t group = phase & 0xF00;
    const uint32_t b = phase & 0xFF;
    if (b < 32) return group == 0 ? -1 : int32_t(group);
    if (b > 223) return -1;
    return int32_t(group | (b & 0xE0));
}

int32_t effectiveDifficultyOf(uint32_t phase, int32_t chosen)
{
    if (chosen < 0 || chosen > 4) chosen = -1;
    switch (phase) {
    case 0xE02: return 3;
    case 0xE03: return 4;
    case 0xE40: return 1;
    default: break;
    }
    if ((inRange(phase, 0xC71, 0xC75) || inRange(phase, 0xD71, 0xD75)) && (chosen == 3 || chosen == 4)) return 4;
    if (phase == 0xC75) return 0;
    if (PhaseLevelHook hook = gPhaseLevel.load(std::memory_order_acquire)) {
        const int32_t level = hook(phase);
        if (level == 1 || level == 2) return level;
    }
    return chosen;
}

int32_t getEffectiveDifficulty()
{
    return effectiveDifficultyOf(SaveBlock::currentPhase(),
                                 SaveBlock::readI32(SaveBlock::liveBlock(), SaveBlock::kDifficulty));
}

uint32_t getEasyAssist()
{
    const uint32_t p = SaveBlock::currentPhase();
    const bool listed = isPhaseInListA(p) || isPhaseD20orD21(p);
    if (!listed && getEffectiveDifficulty() != 0) return 0;
    return SaveBlock::readU32(SaveBlock::liveBlock(), SaveBlock::kOptions + SaveBlock::kOptionAssist * 4);
}

bool isExtraVoiceSetEnabled() { return false; }

void setPhaseLevelHook(PhaseLevelHook hook) { gPhaseLevel.store(hook, std::memory_order_release); }
