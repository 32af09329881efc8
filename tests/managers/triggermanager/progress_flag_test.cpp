#include "managers/triggermanager/ProgressFlag.h"

#include "system/save/SaveBlock.h"

#include <cstring>
#include <gtest/gtest.h>

TEST(ProgressFlag, LoadsItsWordsFromTheLiveBlock)
{
    std::memset(SaveBlock::liveBlock(), 0, SaveBlock::kSize);
    for (uint32_t i = 0; i < 3; ++i) SaveBlock::writeU32(SaveBlock::liveBlock(), 29888 + 4 * i, 0x100 + i);
    SaveBlock::writeU32(SaveBlock::liveBlock(), 36356, 0xD2);
    SaveBlock::writeU32(SaveBlock::liveBlock(), 36372, 0xD3);

    ProgressFlag main;
    ASSERT_TRUE(ProgressFlag::create(main));
    EXPECT_EQ(main.wordCount, 3u);
    EXPECT_EQ(main.words[0], 0u);
    ProgressFlag::loadFromSave(main);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(main.words[i], 0x100 + i);
    ProgressFlag::destroy(main);
    EXPECT_EQ(main.words, nullptr);

    ProgressFlagDlc2 dlc2;
    ASSERT_TRUE(ProgressFlagDlc2::create(dlc2));
    EXPECT_TRUE(ProgressFlagDlc2::loadFromSave(dlc2));
    EXPECT_EQ(dlc2.words[0], 0xD2u);
    dlc2.wordCount = 10;
    EXPECT_FALSE(ProgressFlagDlc2::loadFromSave(dlc2));
    ProgressFlagDlc2::destroy(dlc2);

    ProgressFlagDlc3 dlc3;
    ASSERT_TRUE(ProgressFlagDlc3::create(dlc3));
    EXPECT_TRUE(ProgressFlagDlc3::loadFromSave(dlc3));
    EXPECT_EQ(dlc3.words[0], 0xD3u);
    dlc3.wordCount = 4;
    EXPECT_FALSE(ProgressFlagDlc3::loadFromSave(dlc3));
    ProgressFlagDlc3::destroy(dlc3);
}
