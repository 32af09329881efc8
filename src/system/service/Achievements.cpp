#include "system/service/Achievements.h"

#include "system/save/SaveBlock.h"
#include "system/service/PlatformService.h"

#include <atomic>
#include <bit>

static_assert(std::endian::native == std::endian::little, "block words are read in place");

namespace {

// The bit array lives in the live block; job workers may unlock too, so a
// word is changed atomically.
std::atomic_ref<uint32_t> achievementWord(uint32_t number)
{
    uint8_t* p = SaveBlock::liveBlock() + SaveBlock::kAchievementBits + (number / 32) * 4;
    return std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(p));
}

// Achievement n is bit 0x80000000 >> (n mod 32) of its word, the word being
// stored little-endian like every value of the block.
uint32_t bitOf(uint32_t number) { return 0x80000000u >> (number % 32); }

bool allowedInPhase(uint32_t number, uint32_t phase)
{
    bool groupC = SaveBlock::isPhaseGroupC(phase);
    bool groupD = SaveBlock::isPhaseGroupD(phase);
    if (number >= 52 && number <= 55) return groupC || phase == 0xF31 || phase == 0xF32;
    if (number >= 56 && number <= 59) return groupD || phase == 0xF33 || phase == 0xF34;
    return !groupC && !groupD;
}

}  // namespace

void setAchievementBit(uint32_t number)
{
    if (number >= SaveBlock::kAchievementCount) return;
    achievementWord(number).fetch_or(bitOf(number), std::memory_order_relaxed);
}

bool isAchievementBitSet(uint32_t number)
{
    if (number >= SaveBlock::kAchievementCount) return false;
    return (achievementWord(number).load(std::memory_order_relaxed) & bitOf(number)) != 0;
}

bool unlockPhaseAchievement(uint32_t number)
{
    if (number >= SaveBlock::kAchievementCount) return false;
    uint32_t phase = SaveBlock::currentPhase();
    if (phase == 0xF01 || !allowedInPhase(number, phase)) return false;
    setAchievementBit(number);
    PlatformService::unlockAchievement(0, PlatformService::achievementIdOf(number));
    return true;
}
