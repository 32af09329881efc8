#pragma once
// The effect manager, as far as the request helpers reach it. The effect
// system proper is not built yet: the global manager creates nothing.
#include "system/math/Types.h"

#include <atomic>
#include <cstdint>

class cEspControler;

// Everything that one effect creation receives.
struct EspCreateArgs {
    cEspControler** controllerSlot;  // where the new effect's controller goes
    uint32_t effectNumber;
    uint32_t dataIndex;
    cEspControler* controller;
    uint32_t targetWord;
    const void* ownerList;
    uint32_t word32, word33, word35, word41;
    float scale;
    Hw::cMatrix matrix;
    uint16_t id16;
    uint32_t mode;
};

class EspManager {
public:
    static constexpr uint32_t kAnyGroup = 0x80000000u;

    virtual ~EspManager() = default;

    // Creates one effect; non-zero on success.
    virtual uint32_t create(const EspCreateArgs& args);
    // For every live effect whose group matches (kAnyGroup: all) and whose
    // owner matches (0: any), applies the rate change over the time; a time
    // of 0 or less is taken as 0.01.
    virtual void retimeGroup(float rate, float time, uint32_t group, uint32_t ownerFilter, uint32_t includeFlag);

    // Atomically replaces the global control word; returns the old value.
    static uint32_t exchangeControlWord(uint32_t value);

    // The program's global effect manager (never null).
    static EspManager* global();
    // Replaces the global manager (null restores the built-in one); returns
    // the previous one.
    static EspManager* setGlobal(EspManager* manager);

private:
    static std::atomic<uint32_t> controlWord_;
};
