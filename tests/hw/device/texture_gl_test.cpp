// Package textures on the backends: every format, mip level and cube face
// is uploaded and read back as generated; on OpenGL (SDL's offscreen
// driver) with S3TC and with the CPU decoder, and a scaled-down quad shows
// the colour of its mip level.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hw/device/Device.h"
#include "hw/device/Prim.h"
#include "hw/device/RenderState.h"
#include "hw/device/Texture.h"
#include "hw/device/TextureInfoManager.h"
#include "lib/qtxtools/TextureWriter.h"
#include "platform/dxt.h"
#include "platform/gfx.h"
#include "support/null_device.h"
#include "support/gl_device.h"
#include "support/prim_fixture.h"
#include "support/temp_dir.h"

using testsupport::ScopedEnv;
using qtxtools::DdsFormat;

namespace {

constexpr uint32_t kLevelColours[5] = {0xFFC04020u, 0xFF20C040u, 0xFF4020C0u, 0xFF808080u, 0xFFE0E0E0u};
constexpr uint32_t kFaceColours[6] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u, 0xFF00FFFFu, 0xFFFF00FFu};

std::vector<uint32_t> pattern(uint32_t w, uint32_t h, uint32_t seed)
{
    std::vector<uint32_t> px(size_t(w) * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t t = (x * 7 + y * 3 + seed) & 63;
            px[size_t(y) * w + x] = uint32_t(255 - t * 2) << 24 | (t * 4) << 16 | (t * 2) << 8 | (255 - t * 4);
        }
    return px;
}

struct Row {
    const char* what;
    DdsFormat format;
    uint32_t side, levels, flags;
    std::vector<std::vector<uint32_t>> images;  // one a level (or a face of a cube)
};

std::vector<Row> rows()
{
    std::vector<Row> r;
    std::vector<std::vector<uint32_t>> chain;
    for (uint32_t l = 0; l < 5; ++l) chain.push_back(std::vector<uint32_t>(size_t(16 >> l) * (16 >> l), kLevelColours[l]));
    r.push_back({"ARGB chain of level colours", DdsFormat::Argb, 16, 5, 0, chain});
    r.push_back({"ARGB pattern", DdsFormat::Argb, 8, 1, 0, {pattern(8, 8, 1)}});
    r.push_back({"DXT1", DdsFormat::Dxt1, 8, 1, 0, {pattern(8, 8, 2)}});
    r.push_back({"DXT5 with chain", DdsFormat::Dxt5, 8, 0, 0, {pattern(8, 8, 3)}});
    r.push_back({"A8", DdsFormat::A8, 8, 1, 0, {pattern(8, 8, 4)}});
    r.push_back({"L8", DdsFormat::L8, 8, 1, 0, {pattern(8, 8, 5)}});
    std::vector<std::vector<uint32_t>> faces;
    for (uint32_t f = 0; f < 6; ++f) faces.push_back(std::vector<uint32_t>(16, kFaceColours[f]));
    r.push_back({"cube", DdsFormat::Argb, 4, 1, Hw::kTextureRowCube, faces});
    return r;
}

// What sampling should show of a level: the DDS bytes as the CPU decoder
// reads them.
std::vector<uint32_t> expected(const Hw::cTextureInstance& e, uint32_t face, uint32_t level)
{
    const Hw::DeviceTexture& t = *e.texture;
    const Hw::DdsLevel& l = t.level[size_t(face) * t.levels + level];
    platform::ImageFormat f = platform::ImageFormat::Argb8;
    switch (t.format) {
    case Hw::kFormatDxt1: f = platform::ImageFormat::Dxt1; break;
    case Hw::kFormatDxt5: f = platform::ImageFormat::Dxt5; break;
    case Hw::kFormatA8: f = platform::ImageFormat::A8; break;
    case Hw::kFormatL8: f = platform::ImageFormat::L8; break;
    default: break;
    }
    std::vector<uint32_t> out;
    platform::decodeImageLevel(f, platform::ImageLevel{t.image.data() + l.offset, l.size, l.width, l.height}, out);
    return out;
}

int maxError(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    if (a.size() != b.size()) return 1 << 20;
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i)
        for (int shift : {0, 8, 16, 24}) worst = std::max(worst, std::abs(int((a[i] >> shift) & 255) - int((b[i] >> shift) & 255)));
    return worst;
}

// Loads the package and checks every level of every face against the
// generated images; returns the handle's set for further use.
void checkAllLevels(Hw::cTexture& set, const std::string& wtb, int tolerance)
{
    ASSERT_TRUE(set.createFromWtb(wtb.data(), wtb.size()));
    const std::vector<Row> want = rows();
    ASSERT_EQ(set.count(), want.size());
    for (uint32_t i = 0; i < set.count(); ++i) {
        const Hw::cTextureInstance* e = set.getEntry(i);
        ASSERT_NE(Hw::textureBackendHandle(e), 0u) << want[i].what;
        const uint32_t faces = e->texture->faces;
        for (uint32_t face = 0; face < faces; ++face)
            for (uint32_t level = 0; level < e->mipLevels; ++level) {
                std::vector<uint32_t> got;
                ASSERT_TRUE(Hw::readTextureLevel(e, face, level, got)) << want[i].what;
                EXPECT_LE(maxError(got, expected(*e, face, level)), tolerance)
                    << want[i].what << " face " << face << " level " << level;
            }
    }
    // The source images themselves: the level colours and the cube faces.
    std::vector<uint32_t> got;
    ASSERT_TRUE(Hw::readTextureLevel(set.getEntry(0), 0, 3, got));
    EXPECT_EQ(got[0], kLevelColours[3]);
    ASSERT_TRUE(Hw::readTextureLevel(set.getEntry(6), 4, 0, got));
    EXPECT_EQ(got[5], kFaceColours[4]);
    EXPECT_FALSE(Hw::readTextureLevel(set.getEntry(6), 6, 0, got));
    EXPECT_FALSE(Hw::readTextureLevel(set.getEntry(1), 0, 1, got));
}

std::string package()
{
    std::vector<qtxtools::WtbTexture> out;
    for (const Row& r : rows())
        out.push_back({qtxtools::makeDds(r.format, r.side, r.side, r.images, r.levels, r.flags & Hw::kTextureRowCube),
                       r.flags | (r.levels == 1 ? Hw::kTextureRowOneLevel : 0u), 0});
    return qtxtools::makeWtb(out);
}

class TexturesOnDevice : public ::testing::Test {
protected:
    void SetUp() override { wtb_ = package(); }
    void TearDown() override
    {
        if (set_.image()) Hw::TextureManager::releaseSet(Hw::TextureManager::findSet(set_.image()));
        set_.reset();
        Hw::finalize();
    }
    std::string wtb_;
    Hw::cTexture set_;
};

TEST_F(TexturesOnDevice, TheNullBackendKeepsEveryLevelDecoded)
{
    ScopedEnv gfx{"QTX_GRAPHICS", std::string("null")};
    ASSERT_TRUE(testsupport::startNullDevice(64, 64, 0));
    checkAllLevels(set_, wtb_, 0);
    EXPECT_EQ(Hw::Device::backend()->stats().imageTextures, 7u);
    // One backend copy a texture, made before its first use.
    EXPECT_EQ(Hw::textureBackendHandle(set_.getEntry(2)), Hw::textureBackendHandle(set_.getEntry(2)));
    EXPECT_EQ(Hw::Device::backend()->stats().imageTextures, 7u);
}

class TexturesOnGl : public TexturesOnDevice {
protected:
    testsupport::OffscreenGl gl;

    void start() { ASSERT_TRUE(gl.start(64)) << "no OpenGL 4.5 on the offscreen driver"; }
    void TearDown() override
    {
        Hw::g_PrimHeapPair.release();
        TexturesOnDevice::TearDown();  // the device goes there
        gl.stop();
    }
};

TEST_F(TexturesOnGl, BlockImagesGoCompressedWhenS3tcIsOffered)
{
    start();
    platform::GraphicsBackend& gl = *Hw::Device::backend();
    if (!gl.compressedTextures()) GTEST_SKIP() << "the driver offers no S3TC";
    checkAllLevels(set_, wtb_, 4);
    EXPECT_GT(gl.stats().compressedUploads, 0u);
    EXPECT_EQ(gl.stats().decodedUploads, 0u);
}

TEST_F(TexturesOnGl, BlockImagesGoThroughTheCpuDecoderWhenS3tcIsRefused)
{
    ScopedEnv noS3tc{"QTX_NO_S3TC", std::string("1")};
    start();
    platform::GraphicsBackend& gl = *Hw::Device::backend();
    EXPECT_FALSE(gl.compressedTextures());
    checkAllLevels(set_, wtb_, 0);
    EXPECT_EQ(gl.stats().compressedUploads, 0u);
    EXPECT_GT(gl.stats().decodedUploads, 0u);
}

TEST_F(TexturesOnGl, AScaledDownQuadShowsItsMipLevelWithoutSrgbDecoding)
{
    start();
    ASSERT_TRUE(testsupport::loadPresets());
    ASSERT_TRUE(testsupport::openPrimHeaps());
    ASSERT_TRUE(set_.createFromWtb(wtb_.data(), wtb_.size()));
    // 16x16 drawn through the textured preset at 16, 4 and 2 pixels: levels
    // 0, 2 and 3.
    std::vector<Hw::cPrimFT*> prims;
    const float sizes[3] = {16, 4, 2};
    for (int i = 0; i < 3; ++i) {
        float pos[12], uv[8];
        Hw::quadStrip(float(20 * i), 0, sizes[i], sizes[i], 0, 0, 1, 1, 0, pos, uv);
        Hw::cPrimFT* p = Hw::cPrimFT::create(&Hw::g_PrimHeapPair, pos, uv, 4);
        ASSERT_NE(p, nullptr);
        for (int k = 0; k < 4; ++k) p->world.m[k][k] = 1.0f;
        p->type = Hw::kPrimTriangleStrip;
        p->colour = 0xFFFFFFFFu;
        p->flags = Hw::kPrimFlagOpaque;
        p->texture = set_.getEntry(0);
        prims.push_back(p);
    }
    Hw::g_PrimHeapPair.swap();
    ASSERT_TRUE(Hw::beginFrame());
    ASSERT_TRUE(Hw::clear(0xFF000000u, 1.0f, 0, Hw::kClearTarget | Hw::kClearZBuffer));
    Hw::setPresetViewProj(Hw::pixelProjection(64, 64));
    Hw::setCullMode(Hw::kCullNone);
    Hw::_OT_INFO info{};
    for (Hw::cPrimFT* p : prims) p->draw(&info);
    ASSERT_TRUE(Hw::endScene());
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(Hw::Device::backend()->readPixels(0, 0, 64, 16, pixels));
    const uint32_t want[3] = {kLevelColours[0], kLevelColours[2], kLevelColours[3]};
    for (int i = 0; i < 3; ++i) {
        const uint32_t p = pixels[size_t(1) * 64 + 20 * i + 1];
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(int((p >> shift) & 255), int((want[i] >> shift) & 255), 2) << "quad " << i << " shift " << shift;
    }
}

}  // namespace
