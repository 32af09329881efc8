// The UI, font, filter and post-pass programs of shaders/ on OpenGL (SDL's
// offscreen driver): every instance compiles and resolves its names; a quad
// through "uibaseshader" shows its texture times the colour; the Gaussian
// program spreads a one-pixel line by its weights.
#include "hw/device/Device.h"
#include "hw/device/DeviceState.h"
#include "hw/device/RenderState.h"
#include "hw/device/ShaderPreset.h"
#include "hw/device/Texture.h"
#include "hw/device/VertexBuffer.h"
#include "hw/shader/FilterShader.h"
#include "hw/shader/ModelShader.h"
#include "hw/shader/PostPassShader.h"
#include "hw/shader/UIShader.h"
#include "lib/qtxtools/ShaderPackWriter.h"
#include "lib/qtxtools/TextureWriter.h"
#include "platform/gfx.h"
#include "system/math/Matrix.h"
#include "support/gl_device.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 64;

class UIShaderGl : public ::testing::Test {
protected:
    testsupport::OffscreenGl gl;

    void SetUp() override
    {
        ASSERT_TRUE(gl.start(kSize)) << "no OpenGL 4.5 on the offscreen driver";
        qtxtools::ShaderPackWriter pack;
        std::string error;
        ASSERT_TRUE(pack.addFolder(qtxtools::defaultShaderFolder(), &error) && pack.buildPackage(package, &error))
            << error;
        ASSERT_TRUE(g_ModelShaderPackage.setArchive(0, package.data(), package.size()));
        ASSERT_TRUE(Hw::g_VertexFormatPT.create());
        // A full-screen strip: top left, top right, bottom left, bottom right.
        const float xyz[] = {-1, 1, 0.5f, 1, 1, 0.5f, -1, -1, 0.5f, 1, -1, 0.5f};
        const float uv[] = {0, 0, 1, 0, 0, 1, 1, 1};
        ASSERT_TRUE(positions.create(xyz, 12, 4, 0));
        ASSERT_TRUE(coordinates.create(uv, 8, 4, 0));
    }
    void TearDown() override
    {
        positions.release();
        coordinates.release();
        Hw::g_VertexFormatPT.release();
        g_ModelShaderPackage.clear();
        gl.stop();
    }
    template <typename Shader>
    bool make(Shader& shader, const char* base)
    {
        const std::string v = std::string(base) + ".vso", p = std::string(base) + ".pso";
        return shader.create(findModelShaderCode(v.c_str()), findModelShaderCode(p.c_str()));
    }
    void begin()
    {
        ASSERT_TRUE(Hw::beginFrame());
        ASSERT_TRUE(Hw::clear(0xFF000000u, 1.0f, 0, Hw::kClearTarget | Hw::kClearZBuffer));
        Hw::setCullMode(1);
    }
    std::vector<uint32_t> drawAndRead(Hw::cShader& shader)
    {
        Hw::setShader(&shader);
        Hw::setVertexFormat(&Hw::g_VertexFormatPT);
        EXPECT_TRUE(Hw::setStreamSource(0, &positions));
        EXPECT_TRUE(Hw::setStreamSource(1, &coordinates));
        EXPECT_TRUE(Hw::drawPrimitiveAuto(platform::kPrimTriangleStrip));
        EXPECT_TRUE(Hw::setStreamSource(0, nullptr));
        EXPECT_TRUE(Hw::setStreamSource(1, nullptr));
        EXPECT_TRUE(Hw::endScene());
        std::vector<uint32_t> pixels;
        EXPECT_TRUE(Hw::Device::backend()->readPixels(0, 0, kSize, kSize, pixels));
        return pixels;
    }
    static Hw::cMatrix identity()
    {
        Hw::cMatrix m;
        MatrixIdentity(&m);
        return m;
    }
    static int channelDistance(uint32_t got, uint32_t want)
    {
        int worst = 0;
        for (int shift : {0, 8, 16})
            worst = std::max(worst, std::abs(int((got >> shift) & 255) - int((want >> shift) & 255)));
        return worst;
    }

    std::string package;
    Hw::cVertexBuffer positions, coordinates;
};

}  // namespace

TEST_F(UIShaderGl, EveryProgramCompilesAndResolvesItsNames)
{
    std::vector<cUIShaderBase*> ui = {new cFontShader,         new cFontOverlayShader,
                                      new cFontDodgeShader,    new cFontScreenShader,
                                      new cFontCustomObjShader, new cFontCustomObjLightShader,
                                      new cUIBaseShader,       new cUIOverlayShader,
                                      new cUIDodgeShader,      new cUIScreenShader,
                                      new cUIBlackAlphaShader, new cUIGaussShader,
                                      new cUIPunchThroughShader, new cUIColorSlideShader,
                                      new cUICustomObjShader,  new cUICustomObjBlackAlphaShader,
                                      new cUICustomObjLightShader, new cUICustomObjLightBlackAlphaShader,
                                      new cUICustomObjModelRadioShader};
    for (size_t i = 0; i < ui.size(); ++i) {
        const char* base = i < kFontShaderCount ? kFontShaderPrograms[i] : kUIShaderPrograms[i - kFontShaderCount];
        EXPECT_TRUE(make(*ui[i], base)) << base;
        delete ui[i];
    }
    const Hw::ShaderCode blurVs = findModelShaderCode(kBlurVertexFile);
    EXPECT_TRUE(g_FilterScrShot.create());
    EXPECT_TRUE(g_FilterScrShot2.create());
    EXPECT_TRUE(g_FilterScrShot3.create());
    EXPECT_TRUE(g_FilterScrShot4.create());
    EXPECT_TRUE(g_FilterShaderEdgeDetection.create());
    EXPECT_TRUE(g_FilterShaderSpotShadow.create());
    EXPECT_TRUE(g_FilterShaderOilPaint.create(blurVs, findModelShaderCode("FilterShaderOilPaint.pso")));
    EXPECT_TRUE(g_FilterShaderWatercolor.create(blurVs, findModelShaderCode("FilterShaderWatercolor.pso")));
    for (int i = 0; i < kKuwaharaInstances; ++i)
        EXPECT_TRUE(g_FilterShaderKuwahara[i].create(blurVs, findModelShaderCode(kKuwaharaPixelFiles[i]))) << i;
    EXPECT_TRUE(g_FilterShaderHDAO.create());
    EXPECT_TRUE(g_ModelShaderDownSampling.create());
    EXPECT_TRUE(g_ModelShaderBlurPass2.create());
    EXPECT_TRUE(g_ModelShaderBlur.create());
    cScreenShaderBase* const screen[] = {&g_FilterScrShot,         &g_FilterScrShot2,         &g_FilterScrShot3,
                                         &g_FilterScrShot4,        &g_FilterShaderEdgeDetection, &g_FilterShaderSpotShadow,
                                         &g_FilterShaderOilPaint,  &g_FilterShaderWatercolor, &g_FilterShaderKuwahara[0],
                                         &g_FilterShaderKuwahara[1], &g_FilterShaderKuwahara[2], &g_FilterShaderKuwahara[3],
                                         &g_FilterShaderHDAO,      &g_ModelShaderDownSampling, &g_ModelShaderBlurPass2,
                                         &g_ModelShaderBlur};
    for (cScreenShaderBase* s : screen) s->release();
}

TEST_F(UIShaderGl, BaseShaderDrawsItsTextureTimesTheColour)
{
    cUIBaseShader shader;
    ASSERT_TRUE(make(shader, "uibaseshader"));
    const std::string dds = qtxtools::makeDdsArgb(2, 2, {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu});
    Hw::cTextureInstance texture;
    ASSERT_TRUE(texture.createFromDds(dds.data(), dds.size(), false));
    const float colour[4] = {1.0f, 0.5f, 1.0f, 1.0f};
    for (const uint32_t flags : {0u, 0x8000000u}) {
        SCOPED_TRACE(flags);
        texture.flags = flags;
        begin();
        ASSERT_TRUE(shader.setWorld(identity()));
        ASSERT_TRUE(shader.setColor(colour));
        ASSERT_TRUE(shader.setUVOffset(0, 0));
        ASSERT_TRUE(shader.setHalfPixel(0.5f / kSize, 0.5f / kSize));
        ASSERT_TRUE(shader.setZSortOffset(false));
        ASSERT_TRUE(shader.setChannel(0));
        ASSERT_TRUE(shader.setTextureValid(&texture, kUIFilterPoint, false));
        const std::vector<uint32_t> p = drawAndRead(shader);
        ASSERT_EQ(p.size(), size_t(kSize) * kSize);
        auto at = [&](int x, int y) { return p[size_t(y) * kSize + x] & 0xFFFFFFu; };
        if (flags == 0) {
            EXPECT_LE(channelDistance(at(16, 16), 0xFF0000u), 1);
            EXPECT_LE(channelDistance(at(48, 16), 0x008000u), 1);
            EXPECT_LE(channelDistance(at(16, 48), 0x0000FFu), 1);
            EXPECT_LE(channelDistance(at(48, 48), 0xFF80FFu), 1);
        } else {
            // Only the texture's alpha counts: white times the colour.
            for (int y : {16, 48})
                for (int x : {16, 48}) EXPECT_LE(channelDistance(at(x, y), 0xFF80FFu), 1) << x << "," << y;
        }
    }
    shader.release();
}

TEST_F(UIShaderGl, GaussianSpreadsALineByItsWeights)
{
    cUIGaussShader shader;
    ASSERT_TRUE(make(shader, "uigaussshader"));
    std::vector<uint32_t> line(kSize, 0xFF000000u);
    line[20] = 0xFFFFFFFFu;
    const std::string dds = qtxtools::makeDdsArgb(kSize, 1, line);
    Hw::cTextureInstance texture;
    ASSERT_TRUE(texture.createFromDds(dds.data(), dds.size(), false));
    const float white[4] = {1, 1, 1, 1};
    const float sigma = 2.0f;
    begin();
    ASSERT_TRUE(shader.setWorld(identity()));
    ASSERT_TRUE(shader.setColor(white));
    ASSERT_TRUE(shader.setBlur(&texture, sigma, false));
    const std::vector<uint32_t> p = drawAndRead(shader);
    ASSERT_EQ(p.size(), size_t(kSize) * kSize);
    const GaussTaps taps = computeGaussTaps(&texture, sigma, false);
    for (int x = 0; x < kSize; ++x) {
        const int d = std::abs(x - 20);
        const float want = d % 2 == 1 && d <= 15 ? taps.weights[(d - 1) / 2] : 0.0f;
        const int got = int(p[size_t(32) * kSize + x] & 255);
        EXPECT_NEAR(got, want * 255.0f, 2.0f) << "x " << x;
    }
    EXPECT_GT(taps.weights[0], 0.3f);  // the neighbours are lit
    shader.release();
}
