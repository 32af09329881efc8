// The signature file writer: readable bit pairs to 40-byte records.
#include "lib/qtxtools/ShaderSignWriter.h"

#include <gtest/gtest.h>

namespace {

TEST(ShaderSignWriter, PairsSetTheirBitsInFortyByteRecords)
{
    qtxtools::ShaderSignWriter w;
    ASSERT_TRUE(w.addRecord("0:80 5:08 12:40 10:01"));
    ASSERT_TRUE(w.addRecord(""));
    ASSERT_EQ(w.count(), 2u);
    ASSERT_EQ(w.build().size(), 80u);
    const auto& b = w.bytes();
    EXPECT_EQ(b[0], 0x80);
    EXPECT_EQ(b[5], 0x08);
    EXPECT_EQ(b[10], 0x01);
    EXPECT_EQ(b[12], 0x40);
    int set = 0;
    for (uint8_t v : b) set += v != 0;
    EXPECT_EQ(set, 4);
}

TEST(ShaderSignWriter, MalformedPairsAreRefusedWithTheirText)
{
    for (const char* bad : {"13:01", "0:03", "0:100", "x:01", "0:", ":01", "0-01", "0:0"}) {
        qtxtools::ShaderSignWriter w;
        std::string error;
        EXPECT_FALSE(w.addRecord(bad, &error)) << bad;
        EXPECT_NE(error.find(bad), std::string::npos) << error;
        EXPECT_EQ(w.count(), 0u);
    }
}

}  // namespace
