#include "ui/GameButtons.h"
#include "ui/menu/SaveRecords.h"

#include "system/save/SaveBlock.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

using SaveBlock::readI32;
using SaveBlock::readU32;

namespace {
// Record words read through the block helpers: the record lies at block
// offset 18560.
int32_t recordWord(const std::vector<uint8_t>& block, uint32_t recordOffset)
{
    return readI32(block.data(), SaveBlock::kBattleRecord + recordOffset);
}
}  // namespace

TEST(SaveRecords, BattleRecordResetBySection)
{
    std::vector<uint8_t> block(SaveBlock::kSize, 0x5A);
    uint8_t* record = block.data() + SaveBlock::kBattleRecord;
    BattleRecord::reset(record, 0);
    EXPECT_EQ(record[0], 0);
    EXPECT_EQ(record[8223], 0);
    EXPECT_EQ(record[8224], 0x5A);
    for (uint32_t i = 0; i < 32; ++i)
        EXPECT_EQ(recordWord(block, 8268 + 4 * i), i < 11 ? -1 : 0x5A5A5A5A) << i;
    for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(recordWord(block, 8396 + 4 * i), -1);

    BattleRecord::reset(record, 1);
    for (uint32_t i = 11; i < 32; ++i) EXPECT_EQ(recordWord(block, 8268 + 4 * i), i < 20 ? -1 : 0x5A5A5A5A) << i;
    EXPECT_EQ(recordWord(block, 8500), 10);
    EXPECT_EQ(recordWord(block, 8504), 15);
    EXPECT_EQ(recordWord(block, 8508), -1);

    BattleRecord::reset(record, 2);
    for (uint32_t i = 20; i < 32; ++i) EXPECT_EQ(recordWord(block, 8268 + 4 * i), -1) << i;
    EXPECT_EQ(recordWord(block, 8520), 11);
    EXPECT_EQ(recordWord(block, 8524), 16);
    EXPECT_EQ(recordWord(block, 8528), -1);
    BattleRecord::reset(record, 3);  // no such kind: nothing
}

TEST(SaveRecords, GameButtonDefaults)
{
    std::vector<uint8_t> options(SaveBlock::kOptionsSize, 0xEE);
    GameButtons::setDefaults(options.data());
    const uint32_t expected[23] = {87, 83, 65, 68, 9, 32, 0x80000001u, 0x80000002u, 159, 155, 70, 82,
                                   69, 67, 81, 49, 50, 51, 145, 0x80000004u, 88, 90, 0x80000001u};
    for (uint32_t i = 0; i < 23; ++i) EXPECT_EQ(readU32(options.data(), (12 + i) * 4), expected[i]) << i;
    EXPECT_EQ(readU32(options.data(), 11 * 4), 0xEEEEEEEEu);
    EXPECT_EQ(readU32(options.data(), 35 * 4), 0xEEEEEEEEu);
}

TEST(SaveRecords, NewGameThroughTheInstalledHooks)
{
    SaveBlock::setGameHooks({});
    SaveRecords::installHooks();
    std::memset(&SaveBlock::gSaveWork, 0x5A, sizeof SaveBlock::gSaveWork);
    SaveBlock::newGame(SaveBlock::gSaveWork);
    const uint8_t* b = SaveBlock::copyB();
    // Possession table: kind 0 and kind 1 sections reset, kind 9's from 20 on.
    for (uint32_t i = 0; i < 32; ++i) EXPECT_EQ(readI32(b, SaveBlock::kPossessionTable + 4 * i), -1) << i;
    EXPECT_EQ(readU32(b, SaveBlock::kOptions + 12 * 4), 87u);
    EXPECT_EQ(readU32(b, SaveBlock::kBattleRecord), 0u);
    EXPECT_EQ(readU32(b, SaveBlock::kCollectionRecord), 0u);
    EXPECT_EQ(readU32(b, SaveBlock::kCollectionRecord + CollectionRecord::kSize - 4), 0u);
    SaveBlock::setGameHooks({});
}
