// Package textures sampled by shaders on OpenGL (SDL's offscreen driver),
// with S3TC and through the CPU decoder: ARGB, DXT1, DXT5, A8 and the faces
// of a cube match the generated images; a scaled-down draw samples its mip
// level; the sampler's SRGBTEXTURE bit decodes sRGB storage to linear.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "hw/device/Device.h"
#include "hw/device/DeviceState.h"
#include "hw/device/RenderState.h"
#include "hw/device/Shader.h"
#include "hw/device/Texture.h"
#include "hw/device/TextureInfoManager.h"
#include "hw/device/VertexBuffer.h"
#include "lib/qtxtools/ShaderPackWriter.h"
#include "lib/qtxtools/TextureWriter.h"
#include "platform/gfx.h"
#include "support/shader_fixture.h"
#include "support/gl_device.h"
#include "support/temp_dir.h"

using testsupport::ScopedEnv;
using qtxtools::DdsFormat;

namespace {

constexpr int kSize = 64;

// Every pixel samples the texture at its place on the screen times a
// scale; z of the scale shows the alpha as grey instead of the colour.
constexpr const char* kSampling = R"(//! pixel sample2d.pso PLANE
//! pixel samplecube.pso CUBE
//! constant pixel float4 g_Scale c0
//! sampler pixel sampler2D g_Texture s0 when PLANE
//! sampler pixel samplerCUBE g_Cube s0 when CUBE
#ifdef QTX_PIXEL
void main()
{
#ifdef CUBE
    vec4 t = texture(g_Cube, g_Scale.xyz);
    qtx_FragColor = vec4(t.rgb, 1.0);
#else
    vec4 t = texture(g_Texture, gl_FragCoord.xy / 64.0 * g_Scale.xy);
    qtx_FragColor = g_Scale.z > 0.5 ? vec4(t.aaa, 1.0) : vec4(t.rgb, 1.0);
#endif
}
#endif
)";

std::vector<uint32_t> pattern(uint32_t w, uint32_t h, uint32_t seed)
{
    std::vector<uint32_t> px(size_t(w) * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t t = (x * 29 + y * 13 + seed * 7) & 255;
            px[size_t(y) * w + x] = (t ^ 0x5A) << 24 | t << 16 | (255 - t) << 8 | ((t * 3) & 255);
        }
    return px;
}

constexpr uint32_t kLevelColours[5] = {0xFFC04020u, 0xFF20C040u, 0xFF4020C0u, 0xFF808080u, 0xFFE0E0E0u};
constexpr uint32_t kFaceColours[6] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u, 0xFF00FFFFu, 0xFFFF00FFu};

class TextureSampling : public ::testing::TestWithParam<bool> {
protected:
    testsupport::OffscreenGl gl;
    ScopedEnv s3tc{"QTX_NO_S3TC", GetParam() ? std::optional<std::string>() : std::optional<std::string>("1")};

    void SetUp() override
    {
        ASSERT_TRUE(gl.start(kSize)) << "no OpenGL 4.5 on the offscreen driver";
        if (GetParam() && !backend().compressedTextures()) GTEST_SKIP() << "the driver offers no S3TC";
        std::string error;
        ASSERT_TRUE(pack.addFolder(qtxtools::defaultShaderFolder(), &error)) << error;
        ASSERT_TRUE(pack.addSource("sampling.glsl", kSampling, &error)) << error;
        ASSERT_TRUE(plane.create(code("basic.vso"), code("sample2d.pso")));
        ASSERT_TRUE(cube.create(code("basic.vso"), code("samplecube.pso")));
        ASSERT_TRUE(format.create());

        std::vector<std::vector<uint32_t>> chain, faces;
        for (uint32_t l = 0; l < 5; ++l) chain.push_back(std::vector<uint32_t>(size_t(16 >> l) * (16 >> l), kLevelColours[l]));
        for (uint32_t f = 0; f < 6; ++f) faces.push_back(std::vector<uint32_t>(16, kFaceColours[f]));
        const std::vector<qtxtools::WtbTexture> rows = {
            {qtxtools::makeDds(DdsFormat::Argb, 8, 8, {pattern(8, 8, 1)}), Hw::kTextureRowOneLevel, 0},
            {qtxtools::makeDds(DdsFormat::Dxt1, 8, 8, {pattern(8, 8, 2)}), Hw::kTextureRowOneLevel, 0},
            {qtxtools::makeDds(DdsFormat::Dxt5, 8, 8, {pattern(8, 8, 3)}), Hw::kTextureRowOneLevel, 0},
            {qtxtools::makeDds(DdsFormat::A8, 8, 8, {pattern(8, 8, 4)}), Hw::kTextureRowOneLevel, 0},
            {qtxtools::makeDds(DdsFormat::Argb, 16, 16, chain, 5), 0, 0},
            {qtxtools::makeDds(DdsFormat::Argb, 4, 4, faces, 1, true), Hw::kTextureRowCube, 0},
        };
        wtb = qtxtools::makeWtb(rows);
        ASSERT_TRUE(set.createFromWtb(wtb.data(), wtb.size()));
    }
    void TearDown() override
    {
        if (set.image()) Hw::TextureManager::releaseSet(Hw::TextureManager::findSet(set.image()));
        set.reset();
        plane.release();
        cube.release();
        format.release();
        gl.stop();
    }
    platform::GraphicsBackend& backend() { return *Hw::Device::backend(); }
    Hw::ShaderCode code(const std::string& name) { return testsupport::shaderCode(pack, name); }
    // One full-screen draw with the shader, the entry on its sampler (with
    // `state`) and the scale; the frame read back.
    std::vector<uint32_t> draw(Hw::cShader& shader, const char* sampler, uint32_t entry, const float scale[4],
                               uint32_t state = Hw::kDefaultSamplerState)
    {
        std::vector<uint32_t> pixels;
        EXPECT_TRUE(Hw::beginFrame());
        EXPECT_TRUE(Hw::clear(0xFF000000u, 1.0f, 0, Hw::kClearTarget | Hw::kClearZBuffer));
        Hw::setShader(&shader);
        Hw::setVertexFormat(&format);
        Hw::ShaderConstantHandle matrix, scaleHandle;
        Hw::SamplerHandle texture;
        EXPECT_TRUE(shader.findConstant(&matrix, "g_WorldViewProj"));
        EXPECT_TRUE(shader.findConstant(&scaleHandle, "g_Scale"));
        EXPECT_TRUE(shader.findSampler(&texture, sampler));
        Hw::cMatrix identity{};
        for (int i = 0; i < 4; ++i) identity.m[i][i] = 1.0f;
        EXPECT_TRUE(Hw::setShaderMatrix(&matrix, identity));
        EXPECT_TRUE(Hw::setShaderConstantF(&scaleHandle, scale, 4));
        texture.state = state;
        EXPECT_TRUE(Hw::setSamplerTexture(&texture, set.getEntry(entry)->texture));
        Hw::setCullMode(1);
        const std::vector<float> xyz = {-1, 1, 0.5f, 1, 1, 0.5f, -1, -1, 0.5f, 1, 1, 0.5f, 1, -1, 0.5f, -1, -1, 0.5f};
        Hw::cVertexBuffer v;
        EXPECT_TRUE(v.create(xyz.data(), 12, 6, 0));
        EXPECT_TRUE(Hw::setStreamSource(0, &v));
        EXPECT_TRUE(Hw::drawPrimitiveAuto(platform::kPrimTriangleList));
        EXPECT_TRUE(Hw::setStreamSource(0, nullptr));
        Hw::setSamplerTexture(&texture, nullptr);
        EXPECT_TRUE(Hw::endScene());
        EXPECT_TRUE(backend().readPixels(0, 0, kSize, kSize, pixels));
        return pixels;
    }
    // The texels of an 8x8 entry as the CPU decoder reads its bytes.
    std::vector<uint32_t> reference(uint32_t entry)
    {
        const Hw::DeviceTexture& t = *set.getEntry(entry)->texture;
        platform::ImageFormat f = t.format == Hw::kFormatDxt1   ? platform::ImageFormat::Dxt1
                                  : t.format == Hw::kFormatDxt5 ? platform::ImageFormat::Dxt5
                                  : t.format == Hw::kFormatA8   ? platform::ImageFormat::A8
                                                                : platform::ImageFormat::Argb8;
        std::vector<uint32_t> out;
        platform::decodeImageLevel(f, {t.image.data(), t.level[0].size, t.level[0].width, t.level[0].height}, out);
        return out;
    }
    static int near(uint32_t got, uint32_t want)
    {
        int worst = 0;
        for (int shift : {0, 8, 16}) worst = std::max(worst, std::abs(int((got >> shift) & 255) - int((want >> shift) & 255)));
        return worst;
    }

    qtxtools::ShaderPackWriter pack;
    Hw::cShader plane, cube;
    testsupport::PositionFormat format;
    std::string wtb;
    Hw::cTexture set;
};

TEST_P(TextureSampling, FormatsSampleAsGenerated)
{
    struct Case {
        const char* what;
        uint32_t entry;
        bool alpha;
        int tolerance;
    };
    // Compressed images are decoded by the driver: a few steps of rounding.
    const int block = GetParam() ? 4 : 1;
    for (const Case c : {Case{"ARGB colour", 0, false, 1}, Case{"ARGB alpha", 0, true, 1},
                         Case{"DXT1 colour", 1, false, block}, Case{"DXT5 colour", 2, false, block},
                         Case{"DXT5 alpha", 2, true, block}, Case{"A8 alpha", 3, true, 1}, Case{"A8 colour", 3, false, 0}}) {
        SCOPED_TRACE(c.what);
        const float scale[4] = {1, 1, c.alpha ? 1.0f : 0.0f, 0};
        const std::vector<uint32_t> pixels = draw(plane, "g_Texture", c.entry, scale);
        const std::vector<uint32_t> want = reference(c.entry);
        ASSERT_EQ(pixels.size(), size_t(kSize) * kSize);
        int worst = 0;
        for (uint32_t ty = 0; ty < 8; ++ty)
            for (uint32_t tx = 0; tx < 8; ++tx) {
                uint32_t w = want[ty * 8 + tx];
                if (c.alpha) w = (w >> 24) * 0x010101u;
                worst = std::max(worst, near(pixels[size_t(ty * 8 + 4) * kSize + tx * 8 + 4], w));
            }
        EXPECT_LE(worst, c.tolerance);
    }
}

TEST_P(TextureSampling, CubeFacesAndMipLevels)
{
    const float dirs[6][4] = {{1, 0, 0, 0}, {-1, 0, 0, 0}, {0, 1, 0, 0}, {0, -1, 0, 0}, {0, 0, 1, 0}, {0, 0, -1, 0}};
    for (uint32_t f = 0; f < 6; ++f) {
        const std::vector<uint32_t> pixels = draw(cube, "g_Cube", 5, dirs[f]);
        EXPECT_LE(near(pixels[size_t(32) * kSize + 32], kFaceColours[f]), 1) << "face " << f;
    }
    // 16x16 texels over 64 pixels: magnified, level 0. Repeated 16 times
    // across: 4 texels a pixel, level 2; 32 times: level 3.
    const struct {
        float scale;
        uint32_t level;
    } mips[] = {{1, 0}, {16, 2}, {32, 3}};
    for (const auto& m : mips) {
        const float scale[4] = {m.scale, m.scale, 0, 0};
        const std::vector<uint32_t> pixels = draw(plane, "g_Texture", 4, scale);
        EXPECT_LE(near(pixels[size_t(20) * kSize + 20], kLevelColours[m.level]), 1) << "scale " << m.scale;
    }
    // SRGBTEXTURE on: level 3's 0x80 grey is read as linear 0.216.
    const float scale[4] = {32, 32, 0, 0};
    const std::vector<uint32_t> pixels = draw(plane, "g_Texture", 4, scale, Hw::kDefaultSamplerState | 0x80000000u);
    EXPECT_LE(near(pixels[size_t(20) * kSize + 20], 0x373737u), 2);
}

INSTANTIATE_TEST_SUITE_P(S3tcAndCpu, TextureSampling, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "S3tc" : "CpuDecoder"; });

}  // namespace
