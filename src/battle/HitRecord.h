#pragma once
// The record the battle rules build for one hit of an attack on a target,
// as far as the actors read it: who hit, the hit's flag word, the parts it
// names, its name, where and in which direction it landed, its effect and
// the words handed to the target's cut information. Thin until the battle
// rules fill it.
#include <cstdint>

#include "system/math/Types.h"

class Entity;

struct HitRecord {
    // Flag word bits the hit effects read.
    static constexpr uint32_t kFlagKindStrong = 0x20000000u;   // bit 29
    static constexpr uint32_t kFlagKindMedium = 0x00800000u;   // bit 23
    static constexpr uint32_t kFlagNoEffect = 0x10100000u;     // bits 20 and 28
    static constexpr uint16_t kNoPart = 0xFFFF;

    Entity* attacker = nullptr;  // valid within the call that hands the record over
    uint32_t flags = 0;
    uint16_t partWord = kNoPart;
    uint16_t secondaryPartWord = kNoPart;
    char name[64] = {};
    Hw::cVec4 position{};
    Hw::cVec4 direction{};
    uint32_t effectNumber = 0;
    uint32_t hitId = 0;
    // The cut: the blade's plane block, two floats and two words.
    Hw::cVec4 cutBlock[2] = {};
    float cutFloats[2] = {};
    uint32_t cutWords[2] = {};
};
