#include "system/flags/GameFlags.h"

#include <gtest/gtest.h>

TEST(GameFlags, NumberedFromTheMostSignificantBit)
{
    clearAllGameFlagsA();
    setGameFlagA(0);
    EXPECT_EQ(g_GameFlagA[0].load(), 0x80000000u);
    setGameFlagA(31);
    EXPECT_EQ(g_GameFlagA[0].load(), 0x80000001u);
    setGameFlagA(304);  // word 9, bit 31 - 16
    EXPECT_EQ(g_GameFlagA[9].load(), 1u << 15);
    EXPECT_TRUE(testGameFlagA(304));
    clearGameFlagA(304);
    EXPECT_FALSE(testGameFlagA(304));
    // Out of range numbers are ignored, never written past the array.
    setGameFlagA(384);
    EXPECT_FALSE(testGameFlagA(384));
    clearAllGameFlagsA();
    for (auto& w : g_GameFlagA) EXPECT_EQ(w.load(), 0u);
}

TEST(GameFlags, BAndItsPerSceneWord)
{
    setGameFlagB(102);
    EXPECT_TRUE(testGameFlagB(102));
    clearGameFlagC(6);
    EXPECT_FALSE(testGameFlagB(102));
    setGameFlagB(128);
    EXPECT_FALSE(testGameFlagB(128));
}
