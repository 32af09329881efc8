#pragma once
// The fifteen game flag words (0-14) through which the subsystems tell each
// other what is going on. Bit n of a word is the value 1 << n. Thin: the
// words and their bit access; the state machine that owns most of them is
// not built yet.
#include <atomic>
#include <cstdint>

inline constexpr uint32_t kGameFlagWordCount = 15;
extern std::atomic<uint32_t> g_GameFlagWords[kGameFlagWordCount];

inline bool testGameFlagWordBit(uint32_t word, uint32_t bit)
{
    return word < kGameFlagWordCount && bit < 32 &&
           (g_GameFlagWords[word].load(std::memory_order_acquire) & (1u << bit)) != 0;
}
inline void setGameFlagWordBit(uint32_t word, uint32_t bit)
{
    if (word < kGameFlagWordCount && bit < 32) g_GameFlagWords[word].fetch_or(1u << bit, std::memory_order_acq_rel);
}
inline void clearGameFlagWordBit(uint32_t word, uint32_t bit)
{
    if (word < kGameFlagWordCount && bit < 32)
        g_GameFlagWords[word].fetch_and(~(1u << bit), std::memory_order_acq_rel);
}
