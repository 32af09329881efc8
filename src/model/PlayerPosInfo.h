#pragma once
// Player start positions: the records of a phase package's "pos" file.
// The file holds a u32 count and count records of 88 bytes: a word, the
// position x, y, z (f32), the yaw in radians (f32), then further words.
#include <cstdint>

#include "system/file/FilePackage.h"

class cPlayerPosInfo {
public:
    static constexpr uint32_t kMaxRecords = 64;
    static constexpr uint32_t kRecordSize = 88;
    static constexpr uint32_t kTableOffset = 24;  // where the table entries point in a record
    static constexpr uint32_t kGroundLayer = 6;

    // Finds the first "pos" file of the package; false when there is none
    // or when its count asks for more records than the file holds. Keeps
    // the count and records, fills the table (at most 64 entries; further
    // records are not reachable) and copies the holder's word.
    bool load(const Hw::cFilePackage& package, uint32_t holderWord);
    // Places the player at start position `index`, lowered or raised onto
    // the ground found by a ray from 2.5 above to 25.0 below it. Nothing
    // happens past the count, without records or without a player.
    void setPlayerPos(uint32_t index) const;

    uint32_t count = 0;
    const uint8_t* records = nullptr;
    const uint8_t* table[kMaxRecords] = {};
    uint32_t word = 0;
};
