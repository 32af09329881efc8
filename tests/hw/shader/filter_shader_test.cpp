// Screen-filter and post-pass shaders on the null device: sampler set-ups at
// creation, the filter parameter register, the blur shader's stage move, the
// ambient-occlusion shader's partial creation, the screen-pass constant
// block and the motion-blur offsets, and creation of every instance from the
// generated programs of shaders/.
#include "hw/device/Device.h"
#include "hw/device/DeviceState.h"
#include "hw/device/RenderTarget.h"
#include "hw/device/Texture.h"
#include "hw/shader/FilterShader.h"
#include "hw/shader/ModelShader.h"
#include "hw/shader/PostPassShader.h"
#include "lib/qtxtools/ShaderPackWriter.h"
#include "lib/qtxtools/TextureWriter.h"
#include "platform/gfx.h"
#include "support/null_device.h"
#include "support/package_fixture.h"
#include "support/shader_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using testsupport::floatConstant;
using testsupport::samplerConstant;

namespace {

constexpr uint32_t kPointClamp = 0x01333101u;
constexpr uint32_t kSmoothClamp = 0x01333222u;

// A texture handle over one entry of its own.
struct OneTexture : Hw::cTexture {
    bool make(const std::string& dds)
    {
        if (!ownEntry().createFromDds(dds.data(), dds.size(), false)) return false;
        referToOwnEntry();
        return true;
    }
};

class FilterShaderTest : public ::testing::Test {
protected:
    void SetUp() override { start(64, 64); }
    void start(uint32_t width, uint32_t height)
    {
        ASSERT_TRUE(testsupport::startNullDevice(width, height));
        vsFile = testsupport::shaderFile(0, {});
        vs = {vsFile.data(), vsFile.size(), "screen.vso"};
        const std::string dds = qtxtools::makeDdsArgb(2, 2, std::vector<uint32_t>(4, 0xFF808080u));
        ASSERT_TRUE(texture.make(dds));
    }
    void TearDown() override
    {
        Hw::finalize();
    }
    Hw::ShaderCode pixel(const std::vector<qtxtools::ShaderTableEntry>& table)
    {
        files.push_back(testsupport::shaderFile(1, table));
        return {files.back().data(), files.back().size(), "screen.pso"};
    }
    std::vector<platform::GraphicsCall> calls(platform::GraphicsCallKind kind)
    {
        std::vector<platform::GraphicsCall> out;
        for (const auto& c : *platform::nullGraphicsLog(*Hw::Device::backend()))
            if (c.kind == kind) out.push_back(c);
        return out;
    }
    void clearLog() { platform::nullGraphicsClearLog(*Hw::Device::backend()); }

    std::string vsFile;
    std::vector<std::string> files;
    Hw::ShaderCode vs;
    OneTexture texture;
};

}  // namespace

TEST_F(FilterShaderTest, KuwaharaAndOilPaintTakePointClampWhateverTheyHeld)
{
    cFilterShaderKuwahara kuwahara;
    kuwahara.samplerHandle(0).state = 0x08222222u;
    ASSERT_TRUE(kuwahara.create(vs, pixel({samplerConstant("g_Sampler0", 3)})));
    EXPECT_EQ(kuwahara.samplerHandle(0).state & 0xFFFu, 0x101u);
    EXPECT_EQ(kuwahara.samplerHandle(0).state, kPointClamp);
    EXPECT_EQ(kuwahara.samplerHandle(0).sampler, 3u);

    // Oil paint: only g_SceneSampler is declared; the second handle stays
    // unresolved but has the point/clamp state.
    cFilterShaderOilPaint oil;
    ASSERT_TRUE(oil.create(vs, pixel({samplerConstant("g_SceneSampler", 0)})));
    EXPECT_EQ(oil.samplerHandle(0).state, kPointClamp);
    EXPECT_EQ(oil.samplerHandle(1).stage, -1);
    EXPECT_EQ(oil.samplerHandle(1).state, kPointClamp);
    // A program without the name fails and leaves the state alone.
    cFilterShaderWatercolor water;
    EXPECT_FALSE(water.create(vs, pixel({samplerConstant("g_Sampler0", 0)})));
    EXPECT_EQ(water.samplerHandle(0).state, Hw::kDefaultSamplerState);
    EXPECT_FALSE(water.setTexture(&texture));
}

TEST_F(FilterShaderTest, FilterPixelParamIsSentOncePerValue)
{
    clearLog();
    ASSERT_TRUE(setFilterPixelParam(1, 2, 3, 4));
    ASSERT_TRUE(setFilterPixelParam(1, 2, 3, 4));
    auto sent = calls(platform::GraphicsCallKind::SetPixelConstants);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].args[0], 184u);
    EXPECT_EQ(sent[0].args[1], 1u);
    ASSERT_TRUE(setFilterPixelParam(1, 2, 3, 5));
    EXPECT_EQ(calls(platform::GraphicsCallKind::SetPixelConstants).size(), 2u);
}

TEST_F(FilterShaderTest, ScreenShotSettersWriteTheirConstants)
{
    // The screen-shot classes look their files up in the shader package.
    const testsupport::PackageFiles package = {
        {"FilterScrShot3.vso", testsupport::shaderFile(0, {})},
        {"FilterScrShot3.pso",
         testsupport::shaderFile(1, {samplerConstant("g_Sampler0", 0), samplerConstant("g_Sampler1", 1),
                                     samplerConstant("g_Sampler2", 2), samplerConstant("g_Sampler3", 3),
                                     floatConstant("g_MatrialColor", 10), floatConstant("g_constant_range", 11),
                                     floatConstant("g_eff_range", 12), floatConstant("g_dv_range", 13)})}};
    std::string bytes = testsupport::packageString(package);
    ASSERT_TRUE(g_ModelShaderPackage.setArchive(0, bytes.data(), bytes.size()));
    cFilterScrShot3 shot;
    ASSERT_TRUE(shot.create());
    for (int i = 0; i < 4; ++i) EXPECT_EQ(shot.samplerHandle(i).state, kSmoothClamp);
    const float colour[4] = {1, 0.5f, 0.25f, 1};
    ASSERT_TRUE(shot.setColor(colour));
    ASSERT_TRUE(shot.setRanges(0.1f, 0.2f, 0.3f));
    const float* p = Hw::pixelConstantShadow();
    EXPECT_EQ(p[10 * 4 + 1], 0.5f);
    EXPECT_FLOAT_EQ(p[11 * 4], 0.1f);
    EXPECT_FLOAT_EQ(p[13 * 4], 0.3f);
    const Hw::cTexture* four[4] = {&texture, &texture, &texture, nullptr};
    EXPECT_FALSE(shot.setTextures(four));  // the fourth is missing
    EXPECT_EQ(Hw::getStageCache(2).texture, texture.getEntry(0)->texture);
    // Another screen shot's files are not there.
    cFilterScrShot4 missing;
    EXPECT_FALSE(missing.create());
    EXPECT_FALSE(missing.setAddAlpha(0.5f));
    g_ModelShaderPackage.clear();
}

TEST_F(FilterShaderTest, BlurSourceMovesToTheGivenStageForGood)
{
    const std::string ps = testsupport::shaderFile(1, {samplerConstant("g_Sampler0", 2), samplerConstant("g_Sampler1", 3)});
    std::string bytes = testsupport::packageString(
        {{"ModelShaderBlur.vso", testsupport::shaderFile(0, {})}, {"ModelShaderBlur.pso", ps}});
    ASSERT_TRUE(g_ModelShaderPackage.setArchive(0, bytes.data(), bytes.size()));
    cModelShaderBlur blur;
    ASSERT_TRUE(blur.create());
    EXPECT_EQ(blur.samplerHandle(0).sampler, 2u);
    EXPECT_EQ(blur.samplerHandle(0).state, kPointClamp);
    EXPECT_EQ(blur.samplerHandle(1).state, kSmoothClamp);
    ASSERT_TRUE(blur.setSource0(&texture, 0, 11));
    EXPECT_EQ(Hw::getStageCache(11).texture, texture.getEntry(0)->texture);
    EXPECT_EQ(Hw::getStageCache(11).state, kPointClamp);
    EXPECT_EQ(Hw::getStageCache(2).texture, nullptr);
    EXPECT_EQ(blur.samplerHandle(0).sampler, 11u);
    EXPECT_FALSE(blur.setSource0(&texture, 5, 11));  // no such entry
    g_ModelShaderPackage.clear();
}

TEST_F(FilterShaderTest, AmbientOcclusionWithoutItsSecondSamplerBindsOnlyTheFirst)
{
    std::string bytes = testsupport::packageString(
        {{"FilterShaderHDAO.vso", testsupport::shaderFile(0, {})},
         {"FilterShaderHDAO.pso", testsupport::shaderFile(1, {samplerConstant("g_SamplerTexture", 4, 1)})}});
    ASSERT_TRUE(g_ModelShaderPackage.setArchive(0, bytes.data(), bytes.size()));
    cFilterShaderHDAO hdao;
    EXPECT_FALSE(hdao.create());
    EXPECT_EQ(hdao.samplerHandle(0).sampler, 4u);
    EXPECT_EQ(hdao.samplerHandle(0).state, kPointClamp);
    EXPECT_EQ(hdao.samplerHandle(1).stage, -1);
    EXPECT_FALSE(hdao.setTextures(&texture, &texture));
    EXPECT_EQ(Hw::getStageCache(4).texture, texture.getEntry(0)->texture);
    g_ModelShaderPackage.clear();
}

TEST_F(FilterShaderTest, ScreenPassBlockFromCameraAndSceneValues)
{
    const struct {
        ScreenPassValues v;
        float width, height;
    } cases[] = {
        {{2.0f, 1.0f, {3, 40000, 5000, 0.5f, 60, 7}}, 1280, 720},
        {{-1.0f, 2.0f, {0, 0, 0, 0, 0, 0}}, 64, 32},
        {{0.0f, 0.5f, {1, -10000, 1, 2, 180, -3}}, 800, 600},
    };
    for (const auto& c : cases) {
        float block[kScreenPassRegisters][4];
        buildScreenPassBlock(c.v, c.width, c.height, block);
        const float t = std::tan(c.v.fieldOfView / 2);
        const float x[7] = {1,
                            c.v.sceneParams[0],
                            c.v.sceneParams[1] * 0.0001f,
                            c.v.sceneParams[2] * 0.0001f,
                            c.v.sceneParams[3],
                            float(std::cos(c.v.sceneParams[4] * M_PI / 180)),
                            c.v.sceneParams[5]};
        for (int r = 0; r < 7; ++r) {
            EXPECT_NEAR(block[r][0], x[r], 1e-5) << r;
            EXPECT_EQ(block[r][1], c.v.cameraValue);
            EXPECT_NEAR(block[r][2], t, 1e-6);
            EXPECT_EQ(block[r][3], 0.0f);
        }
        EXPECT_EQ(block[7][0], c.width);
        EXPECT_EQ(block[7][1], c.height);
        EXPECT_NEAR(block[7][2], t, 1e-6);
    }
    // Written: the screen matrix at vertex 24-27 (transposed) and the block
    // at pixel 174-181 with the back buffer's size.
    Hw::cMatrix m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
    m.m[3][1] = 9.0f;
    ASSERT_TRUE(setScreenPassConstants(m, cases[0].v));
    EXPECT_EQ(Hw::vertexConstantShadow()[25 * 4 + 3], 9.0f);
    EXPECT_EQ(Hw::pixelConstantShadow()[181 * 4], 64.0f);
    EXPECT_FLOAT_EQ(Hw::pixelConstantShadow()[176 * 4], 4.0f);
    EXPECT_NEAR(Hw::pixelConstantShadow()[179 * 4], 0.5f, 1e-6);
}

TEST_F(FilterShaderTest, MotionBlurOffsetsFollowTheCurrentTarget)
{
    float o[2][2];
    for (int step = 0; step < 2; ++step) {
        motionBlurOffsets(step, 1280, 720, o);
        EXPECT_FLOAT_EQ(o[0][0], 0.5f / 1280);
        EXPECT_FLOAT_EQ(o[0][1], 0.5f / 720);
        EXPECT_FLOAT_EQ(o[1][0], 0.5f / 1280);
        EXPECT_FLOAT_EQ(o[1][1], 0.5f / 720);
    }
    motionBlurOffsets(2, 1280, 720, o);
    EXPECT_FLOAT_EQ(o[0][0], 0.5f / 320);
    EXPECT_FLOAT_EQ(o[0][1], 0.5f / 180);
    EXPECT_FLOAT_EQ(o[1][0], 1.5f / 320);
    EXPECT_FLOAT_EQ(o[1][1], 1.5f / 180);

    // The draws: registers 184 and 185 from the current target's size.
    Hw::setCurrentTargetSize(1280, 720);
    ScreenPassGeometry none;
    const float* p = Hw::pixelConstantShadow();
    drawMotionBlurStep(1, &texture, none);
    EXPECT_FLOAT_EQ(p[184 * 4], 0.5f / 1280);
    EXPECT_FLOAT_EQ(p[185 * 4 + 1], 0.5f / 720);
    drawMotionBlurStep(2, &texture, none);
    EXPECT_FLOAT_EQ(p[184 * 4 + 1], 0.5f / 180);
    EXPECT_FLOAT_EQ(p[185 * 4], 1.5f / 320);
    EXPECT_FALSE(drawMotionBlurStep(3, &texture, none));
}

TEST_F(FilterShaderTest, EveryInstanceCreatesFromTheGeneratedPrograms)
{
    qtxtools::ShaderPackWriter pack;
    std::string error, bytes;
    ASSERT_TRUE(pack.addFolder(qtxtools::defaultShaderFolder(), &error) && pack.buildPackage(bytes, &error)) << error;
    ASSERT_TRUE(g_ModelShaderPackage.setArchive(0, bytes.data(), bytes.size()));
    const Hw::ShaderCode blurVs = findModelShaderCode(kBlurVertexFile);
    struct Made {
        cScreenShaderBase* shader;
        bool ok;
    };
    std::vector<Made> made = {
        {&g_FilterScrShot, g_FilterScrShot.create()},
        {&g_FilterScrShot2, g_FilterScrShot2.create()},
        {&g_FilterScrShot3, g_FilterScrShot3.create()},
        {&g_FilterScrShot4, g_FilterScrShot4.create()},
        {&g_FilterShaderEdgeDetection, g_FilterShaderEdgeDetection.create()},
        {&g_FilterShaderSpotShadow, g_FilterShaderSpotShadow.create()},
        {&g_FilterShaderOilPaint, g_FilterShaderOilPaint.create(blurVs, findModelShaderCode("FilterShaderOilPaint.pso"))},
        {&g_FilterShaderWatercolor,
         g_FilterShaderWatercolor.create(blurVs, findModelShaderCode("FilterShaderWatercolor.pso"))},
        {&g_FilterShaderHDAO, g_FilterShaderHDAO.create()},
        {&g_ModelShaderDownSampling, g_ModelShaderDownSampling.create()},
        {&g_ModelShaderBlurPass2, g_ModelShaderBlurPass2.create()},
        {&g_ModelShaderBlur, g_ModelShaderBlur.create()},
    };
    for (int i = 0; i < kKuwaharaInstances; ++i)
        made.push_back({&g_FilterShaderKuwahara[i],
                        g_FilterShaderKuwahara[i].create(blurVs, findModelShaderCode(kKuwaharaPixelFiles[i]))});
    for (const Made& m : made) {
        EXPECT_TRUE(m.ok) << (m.shader->spec().pixelFile ? m.shader->spec().pixelFile : "given");
        for (int s = 0; s < m.shader->spec().lookedUpSamplers; ++s) EXPECT_NE(m.shader->samplerHandle(s).stage, -1);
        for (int c = 0; c < m.shader->spec().constantCount; ++c) EXPECT_NE(m.shader->constantHandle(c).stage, -1);
        // Exactly the class's names.
        size_t declared = m.shader->vertexShader().table()->constants().size() +
                          m.shader->pixelShader().table()->constants().size();
        size_t expected = size_t(m.shader->spec().lookedUpSamplers + m.shader->spec().constantCount);
        if (m.shader == &g_FilterShaderHDAO) expected = 1;  // one array of two samplers
        EXPECT_EQ(declared, expected);
    }
    // The two motion-blur programs share the sampler register.
    EXPECT_EQ(g_ModelShaderBlurPass2.samplerHandle(0).sampler, g_ModelShaderDownSampling.samplerHandle(0).sampler);
    for (const Made& m : made) m.shader->release();
    EXPECT_EQ(g_FilterShaderHDAO.samplerHandle(0).stage, -1);
    g_ModelShaderPackage.clear();
}
