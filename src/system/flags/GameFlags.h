#pragma once
// The game flags: two process-wide bit arrays that every subsystem tests and
// sets by number. Flag n is bit 31 - (n mod 32) of word n / 32 (the most
// significant bit first). A holds 384 flags in twelve words, B 128 in four.
// Words are atomic: the main thread, tasks and job workers all touch them.
#include <atomic>
#include <cstdint>

inline constexpr uint32_t kGameFlagAWords = 12;
inline constexpr uint32_t kGameFlagBWords = 4;

extern std::atomic<uint32_t> g_GameFlagA[kGameFlagAWords];
extern std::atomic<uint32_t> g_GameFlagB[kGameFlagBWords];

namespace gameflags {
constexpr uint32_t bitOf(uint32_t n) { return 0x80000000u >> (n & 31u); }

inline bool test(const std::atomic<uint32_t>* words, uint32_t count, uint32_t n)
{
    return n / 32 < count && (words[n / 32].load(std::memory_order_acquire) & bitOf(n)) != 0;
}
inline void set(std::atomic<uint32_t>* words, uint32_t count, uint32_t n)
{
    if (n / 32 < count) words[n / 32].fetch_or(bitOf(n), std::memory_order_acq_rel);
}
inline void clear(std::atomic<uint32_t>* words, uint32_t count, uint32_t n)
{
    if (n / 32 < count) words[n / 32].fetch_and(~bitOf(n), std::memory_order_acq_rel);
}
}  // namespace gameflags

inline bool testGameFlagA(uint32_t n) { return gameflags::test(g_GameFlagA, kGameFlagAWords, n); }
inline void setGameFlagA(uint32_t n) { gameflags::set(g_GameFlagA, kGameFlagAWords, n); }
inline void clearGameFlagA(uint32_t n) { gameflags::clear(g_GameFlagA, kGameFlagAWords, n); }
inline bool testGameFlagB(uint32_t n) { return gameflags::test(g_GameFlagB, kGameFlagBWords, n); }
inline void setGameFlagB(uint32_t n) { gameflags::set(g_GameFlagB, kGameFlagBWords, n); }
inline void clearGameFlagB(uint32_t n) { gameflags::clear(g_GameFlagB, kGameFlagBWords, n); }
// The per-scene bits of B start at flag 96 (word 3).
inline void clearGameFlagC(uint32_t n) { clearGameFlagB(96 + n); }

// Clears every flag of A (all twelve words).
void clearAllGameFlagsA();
