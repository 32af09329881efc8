#pragma once
// The game flag words by number, as the battle and game-state code names
// them: words 0-11 are the words of game flag A, 12-15 those of game flag B,
// and bit n of a word is the value 1 << n.
#include <atomic>
#include <cstdint>

#include "system/flags/GameFlags.h"

inline constexpr uint32_t kGameFlagWordCount = kGameFlagAWords + kGameFlagBWords;

// The word's storage; null past the last word.
inline std::atomic<uint32_t>* gameFlagWord(uint32_t word)
{
    if (word < kGameFlagAWords) return &g_GameFlagA[word];
    if (word < kGameFlagWordCount) return &g_GameFlagB[word - kGameFlagAWords];
    return nullptr;
}

inline bool testGameFlagWordBit(uint32_t word, uint32_t bit)
{
    const std::atomic<uint32_t>* w = gameFlagWord(word);
    return w != nullptr && bit < 32 && (w->load(std::memory_order_acquire) & (1u << bit)) != 0;
}
inline void setGameFlagWordBit(uint32_t word, uint32_t bit)
{
    if (std::atomic<uint32_t>* w = gameFlagWord(word); w != nullptr && bit < 32)
        w->fetch_or(1u << bit, std::memory_order_acq_rel);
}
inline void clearGameFlagWordBit(uint32_t word, uint32_t bit)
{
    if (std::atomic<uint32_t>* w = gameFlagWord(word); w != nullptr && bit < 32)
        w->fetch_and(~(1u << bit), std::memory_order_acq_rel);
}
