// The CPU decoder of block-compressed images.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/dxt.h"

namespace {

using platform::DxtKind;

// A colour block: two 5:6:5 end points and sixteen 2-bit indices.
std::vector<uint8_t> colourBlock(uint16_t c0, uint16_t c1, uint32_t indices)
{
    return {uint8_t(c0), uint8_t(c0 >> 8), uint8_t(c1), uint8_t(c1 >> 8),
            uint8_t(indices), uint8_t(indices >> 8), uint8_t(indices >> 16), uint8_t(indices >> 24)};
}

TEST(Dxt, ColourBlocksInBothModes)
{
    uint32_t out[16];
    // Four colours (c0 > c1): red, blue, and the two thirds between.
    auto four = colourBlock(0xF800, 0x001F, 0b11100100);  // pixels 0..3 take indices 0..3
    platform::decodeDxtBlock(DxtKind::Dxt1, four.data(), out);
    EXPECT_EQ(out[0], 0xFFFF0000u);
    EXPECT_EQ(out[1], 0xFF0000FFu);
    EXPECT_EQ(out[2], 0xFFAA0055u);
    EXPECT_EQ(out[3], 0xFF5500AAu);
    EXPECT_EQ(out[4], 0xFFFF0000u);
    // Three colours and transparent black (c0 <= c1), DXT1 only.
    auto three = colourBlock(0x001F, 0xF800, 0b11100100);
    platform::decodeDxtBlock(DxtKind::Dxt1, three.data(), out);
    EXPECT_EQ(out[2], 0xFF7F007Fu);
    EXPECT_EQ(out[3], 0x00000000u);
    // The same colour part in a DXT3 block keeps four colours.
    std::vector<uint8_t> dxt3(8, 0xFF);
    dxt3[0] = 0x5A;  // pixels 0 and 1: alpha 0xA and 0x5
    dxt3.insert(dxt3.end(), three.begin(), three.end());
    platform::decodeDxtBlock(DxtKind::Dxt3, dxt3.data(), out);
    EXPECT_EQ(out[0] >> 24, 0xAAu);
    EXPECT_EQ(out[1] >> 24, 0x55u);
    EXPECT_EQ(out[3], 0xFFAA0055u);
}

TEST(Dxt, AlphaBlocksInBothModes)
{
    uint32_t out[16];
    auto colour = colourBlock(0xFFFF, 0xFFFF, 0);
    // Eight values (a0 > a1): index 1 is a1, index 2 is (6 a0 + a1) / 7.
    std::vector<uint8_t> eight = {210, 0, 0b00010001, 0, 0, 0, 0, 0};  // pixel 0 index 1, pixel 1 index 2
    eight.insert(eight.end(), colour.begin(), colour.end());
    platform::decodeDxtBlock(DxtKind::Dxt5, eight.data(), out);
    EXPECT_EQ(out[0] >> 24, 0u);
    EXPECT_EQ(out[1] >> 24, 180u);
    EXPECT_EQ(out[2] >> 24, 210u);
    // Six values (a0 <= a1): indices 6 and 7 are 0 and 255.
    std::vector<uint8_t> six = {0, 100, 0b11111110, 0b00000001, 0, 0, 0, 0};  // pixel 0 index 6, pixels 1, 2 index 7
    six.insert(six.end(), colour.begin(), colour.end());
    platform::decodeDxtBlock(DxtKind::Dxt5, six.data(), out);
    EXPECT_EQ(out[0] >> 24, 0u);
    EXPECT_EQ(out[1] >> 24, 255u);
    EXPECT_EQ(out[2] >> 24, 255u);
    EXPECT_EQ(out[3] >> 24, 0u);
    EXPECT_EQ(out[3] & 0xFFFFFFu, 0xFFFFFFu);
}

TEST(Dxt, ImagesCutPartialBlocksAndRefuseShortData)
{
    EXPECT_EQ(platform::dxtImageBytes(DxtKind::Dxt1, 5, 3), 16u);
    EXPECT_EQ(platform::dxtImageBytes(DxtKind::Dxt5, 5, 3), 32u);
    EXPECT_EQ(platform::dxtImageBytes(DxtKind::Dxt5, 0, 3), 0u);
    std::vector<uint8_t> blocks;
    for (uint16_t c : {0xF800, 0x07E0}) {
        auto b = colourBlock(c, 0, 0);
        blocks.insert(blocks.end(), b.begin(), b.end());
    }
    std::vector<uint32_t> argb(5 * 3, 0x12345678u);
    ASSERT_TRUE(platform::decodeDxt(DxtKind::Dxt1, 5, 3, blocks.data(), blocks.size(), argb.data()));
    EXPECT_EQ(argb[0], 0xFFFF0000u);
    EXPECT_EQ(argb[3], 0xFFFF0000u);
    EXPECT_EQ(argb[4], 0xFF00FF00u);      // the second block's first column
    EXPECT_EQ(argb[2 * 5 + 4], 0xFF00FF00u);
    EXPECT_FALSE(platform::decodeDxt(DxtKind::Dxt1, 5, 3, blocks.data(), blocks.size() - 1, argb.data()));
    EXPECT_FALSE(platform::decodeDxt(DxtKind::Dxt1, 5, 3, nullptr, 16, argb.data()));
}

}  // namespace
