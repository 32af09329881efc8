// The texture writers: DDS layouts with mip chains and cube faces, our DXT
// block encoder against the decoder, and the package tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "lib/qtxtools/TextureWriter.h"
#include "platform/dxt.h"

namespace {

using qtxtools::DdsFormat;

uint32_t rd32(const std::string& s, size_t at)
{
    uint32_t v;
    std::memcpy(&v, &s[at], 4);
    return v;
}

std::vector<uint32_t> gradient(uint32_t w, uint32_t h)
{
    std::vector<uint32_t> px(size_t(w) * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
        {
            // A colour ramp (each block's colours lie on one line) and an
            // alpha ramp.
            const uint32_t t = x * 6 + y * 2;
            px[size_t(y) * w + x] = uint32_t(255 - 4 * y) << 24 | t << 16 | (t / 2) << 8 | (255 - t);
        }
    return px;
}

int channelError(uint32_t a, uint32_t b, int shift) { return std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)); }

TEST(TextureWriter, DxtBlocksDecodeCloseToTheirSource)
{
    const uint32_t w = 32, h = 32;
    const std::vector<uint32_t> src = gradient(w, h);
    struct Case {
        DdsFormat format;
        platform::DxtKind kind;
        int colourTolerance, alphaTolerance;
    };
    for (const Case c : {Case{DdsFormat::Dxt1, platform::DxtKind::Dxt1, 12, 256},
                         Case{DdsFormat::Dxt3, platform::DxtKind::Dxt3, 12, 9},
                         Case{DdsFormat::Dxt5, platform::DxtKind::Dxt5, 12, 6}}) {
        const std::string dds = qtxtools::makeDds(c.format, w, h, {src});
        ASSERT_EQ(dds.size(), 128 + platform::dxtImageBytes(c.kind, w, h));
        std::vector<uint32_t> out(size_t(w) * h);
        ASSERT_TRUE(platform::decodeDxt(c.kind, w, h, dds.data() + 128, dds.size() - 128, out.data()));
        for (size_t i = 0; i < out.size(); ++i) {
            for (int shift : {0, 8, 16}) ASSERT_LE(channelError(out[i], src[i], shift), c.colourTolerance) << i;
            if (c.alphaTolerance < 256) ASSERT_LE(channelError(out[i], src[i], 24), c.alphaTolerance) << i;
        }
    }
    // DXT1 keeps cut-out transparency.
    std::vector<uint32_t> cutout(16, 0xFF20C040u);
    cutout[5] = 0x00000000u;
    uint8_t block[8];
    qtxtools::encodeDxtBlock(DdsFormat::Dxt1, cutout.data(), block);
    uint32_t out[16];
    platform::decodeDxtBlock(platform::DxtKind::Dxt1, block, out);
    EXPECT_EQ(out[5] >> 24, 0u);
    EXPECT_EQ(out[0] >> 24, 255u);
    EXPECT_LE(channelError(out[0], 0xFF20C040u, 8), 4);
}

TEST(TextureWriter, ChainsCubesAndOneChannelFormatsAreLaidOutLevelByLevel)
{
    // 8x4 ARGB with its chain: 8x4, 4x2, 2x1, 1x1.
    const std::string chain = qtxtools::makeDds(DdsFormat::Argb, 8, 4, {std::vector<uint32_t>(32, 0xFF102030u)}, 0);
    EXPECT_EQ(rd32(chain, 28), 4u);
    EXPECT_EQ(chain.size(), 128u + 4 * (32 + 8 + 2 + 1));
    EXPECT_EQ(rd32(chain, chain.size() - 4), 0xFF102030u) << "averages of one colour keep it";
    // Given levels are written as given.
    const std::string given = qtxtools::makeDds(DdsFormat::L8, 2, 2, {{0xFF001100u, 0, 0, 0}, {0xFF00AB00u}}, 2);
    ASSERT_EQ(given.size(), 128u + 4 + 1);
    EXPECT_EQ(uint8_t(given[128]), 0x11);
    EXPECT_EQ(uint8_t(given[132]), 0xAB);
    EXPECT_EQ(rd32(given, 80), 0x20000u);
    const std::string alpha = qtxtools::makeDds(DdsFormat::A8, 1, 1, {{0x7F000000u}});
    EXPECT_EQ(uint8_t(alpha[128]), 0x7F);
    EXPECT_EQ(rd32(alpha, 80), 0x2u);
    // A cube: six faces, each with its chain, and the cube caps.
    std::vector<std::vector<uint32_t>> faces(6, std::vector<uint32_t>(16, 0xFF000000u));
    const std::string cube = qtxtools::makeDds(DdsFormat::Dxt5, 4, 4, faces, 0, true);
    EXPECT_EQ(rd32(cube, 112), 0xFE00u);
    EXPECT_EQ(cube.size(), 128u + 6 * (16 + 16 + 16));
    EXPECT_TRUE(qtxtools::makeDds(DdsFormat::Argb, 4, 2, faces, 1, true).empty()) << "cubes are square";
    EXPECT_TRUE(qtxtools::makeDds(DdsFormat::Argb, 4, 4, {std::vector<uint32_t>(15)}).empty());
    EXPECT_TRUE(qtxtools::makeDds(DdsFormat::Argb, 4, 4, {std::vector<uint32_t>(16)}, 4).empty());
}

TEST(TextureWriter, PackagesAndPairsPointAtTheirImages)
{
    const std::string a = qtxtools::makeDdsArgb(1, 1, {0xFF112233u});
    const std::string b = qtxtools::makeDdsArgb(2, 1, {1, 2});
    const std::vector<qtxtools::WtbTexture> rows = {{a, 0x2, 7}, {b, 0x20 | 0x80000000u, 9}};
    const std::string wtb = qtxtools::makeWtb(rows, true);
    EXPECT_EQ(rd32(wtb, 4), 1u);
    EXPECT_EQ(rd32(wtb, 8), 2u);
    const qtxtools::WtaWtp pair = qtxtools::makeWtaWtp(rows);
    EXPECT_EQ(rd32(pair.wta, 4), 0u);
    for (uint32_t i = 0; i < 2; ++i) {
        const std::string& image = i == 0 ? a : b;
        EXPECT_EQ(wtb.compare(rd32(wtb, 28 + 4 * i), image.size(), image), 0) << i;
        EXPECT_EQ(rd32(pair.wta, 28 + 4 * i) % 32, 0u);
        EXPECT_EQ(pair.wtp.compare(rd32(pair.wta, 28 + 4 * i), image.size(), image), 0) << i;
        EXPECT_EQ(rd32(pair.wta, rd32(pair.wta, 16) + 4 * i), image.size());
        EXPECT_EQ(rd32(pair.wta, rd32(pair.wta, 20) + 4 * i), rows[i].flags);
        EXPECT_EQ(rd32(pair.wta, rd32(pair.wta, 24) + 4 * i), rows[i].id);
    }
    EXPECT_EQ(pair.wta.size(), 28u + 16 * 2) << "the table holds no images";
}

}  // namespace
