#pragma once
// Whether the stage is in battle: bit 0 follows the enemy caution
// registry's phase every frame (alert, evasion or forced battle), bit 1 is
// set by phases, bit 3 by the forced-battle switch; bit 2 also counts as
// battle. `previous` holds last frame's bits.
#include <atomic>
#include <cstdint>

class BattleStateFlags {
public:
    static void clearBattleFlags();
    static void updateBattleFlags();
    static bool isNowBattle();
    static void setPhaseBattle(uint32_t value);
    // 1: forced battle on; other non-zero: bit 3 cleared but the registry
    // still forced into battle; 0: the forced battle released.
    static void setForceBattle(uint32_t mode);
    static bool testBit0();
    static bool testBit1();
    static bool testBit3();
    static void setBit0(uint32_t value);
    static uint32_t current();
    static uint32_t previous();

private:
    static void setBit(uint32_t bit, bool on);
    static inline std::atomic<uint32_t> current_{0};
    static inline std::atomic<uint32_t> previous_{0};
};
