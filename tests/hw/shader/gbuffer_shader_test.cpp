// G-buffer material classes on the null device: the variant feature masks,
// what each mask and each class binds and with which sampler states, create
// failures, and release.
#include "hw/device/Device.h"
#include "hw/device/DeviceState.h"
#include "hw/shader/GBufferShader.h"
#include "support/null_device.h"
#include "support/shader_fixture.h"

#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

using testsupport::floatConstant;
using testsupport::samplerConstant;

namespace {

constexpr const char* kAllSamplers[] = {"g_Color_1_sampler", "g_Color_2_sampler", "g_Normalmap_sampler",
                                        "g_Normalmap2_sampler", "g_MaskSampler", "g_OcclusionSampler",
                                        "g_CubeSampler", "g_CubeSampler2", "g_SpePowSampler",
                                        "g_wightmap_sampler", "g_incidence_sampler", "g_NormalBlendSampler"};
constexpr const char* kAllConstants[] = {"g_specParam",  "g_normalmapRate", "g_ambientRate",
                                         "g_cubeParam",  "g_otherParam",    "g_lightDir",
                                         "g_All_Offset", "g_ColorEnhance",  "g_GroundHemisphereColor",
                                         "g_SkyHemisphereColor"};

// A pixel file declaring every name except those in `without`.
std::string pixelFile(const std::set<std::string>& without = {})
{
    std::vector<qtxtools::ShaderTableEntry> table;
    uint16_t reg = 0;
    for (const char* s : kAllSamplers)
        if (!without.count(s)) table.push_back(samplerConstant(s, reg++));
    reg = 40;
    for (const char* c : kAllConstants)
        if (!without.count(c)) table.push_back(floatConstant(c, reg++));
    return testsupport::shaderFile(1, table);
}

class GBufferShaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testsupport::startNullDevice(64, 64));
        vsFile = testsupport::shaderFile(0, {floatConstant("g_WorldViewProj", 0, 4)});
        ASSERT_TRUE(vertex.createVertexShader({vsFile.data(), vsFile.size(), "gbuffer.vso"}));
        usePixel(pixelFile());
    }
    void TearDown() override
    {
        shader.release();
        feature.release();
        vertex.release();
        pixel.release();
        Hw::finalize();
    }
    void usePixel(const std::string& file)
    {
        psFile = file;
        pixel.release();
        ASSERT_TRUE(pixel.createPixelShader({psFile.data(), psFile.size(), "gbuffer.pso"}));
    }
    std::set<int> boundSamplers(const cModelShaderGBuffer& s)
    {
        std::set<int> out;
        for (int k = 0; k < cModelShaderGBuffer::kSamplerSlots; ++k)
            if (s.samplerSlot(k).stage >= 0) out.insert(k);
        return out;
    }
    std::set<int> boundConstants(const cModelShaderGBuffer& s)
    {
        std::set<int> out;
        for (int k = 0; k < cModelShaderGBuffer::kConstantSlots; ++k)
            if (s.constantSlot(k).stage >= 0) out.insert(k);
        return out;
    }

    std::string vsFile, psFile;
    Hw::cShader vertex, pixel;
    cModelShaderGBuffer shader;
    cModelShaderGBufferFeature feature;
};

constexpr uint32_t kFilteredWrap = 0x01111222u, kFilteredWrap2D = 0x01311222u, kFilteredClamp = 0x01333222u,
                   kFilteredNoMipClamp = 0x01333202u, kPointNoMipClamp = 0x01333101u, kPointClamp = 0x01333111u;

}  // namespace

TEST(GBufferFeatureMask, VariantLettersGiveTheirBits)
{
    const struct {
        const char* name;
        bool ok;
        uint32_t mask;
    } cases[] = {
        {"gbuffer_xxxdx", true, 429},    {"gbuffer_sxxsx", true, 257},    {"gbufferacc_wxxox", true, 424},
        {"gbuffer_xxdsb", true, 256 | 140 | 66 | 1 | 16},                  {"gbufferacc_sxmox", true, 256 | 64 | 40},
        {"gbuffer_sxxxx", true, 256},    {"gbuffer_qxxxx", false, 0},     {"gbuffer_xxxx", false, 0},
        {"gbuffer_xxxxxx", false, 0},    {"gbufferblend_xxxxx", false, 0}, {"", false, 0},
    };
    for (const auto& c : cases) {
        uint32_t mask = 0;
        EXPECT_EQ(GBufferFeature::maskOfVariant(c.name, &mask), c.ok) << c.name;
        if (c.ok) EXPECT_EQ(mask, c.mask) << c.name;
    }
    EXPECT_FALSE(GBufferFeature::maskOfVariant(nullptr, nullptr));
}

TEST_F(GBufferShaderTest, FeatureMaskChoosesTheNamesItBinds)
{
    const struct {
        uint32_t mask;
        std::set<int> samplers, constants;
    } cases[] = {
        {0, {0}, {2, 4, 6, 9}},
        {64, {0}, {2, 4, 6, 9}},                   // mask bit alone: no mask sampler
        {64 | 1, {0, 4}, {0, 2, 4, 6, 9}},
        {64 | 2, {0, 4, 6}, {2, 3, 4, 6, 9}},
        {8, {0}, {2, 4, 6, 9}},                    // bit 3 without bit 2
        {4, {0}, {2, 4, 5, 6, 9}},
        {12, {0}, {1, 2, 4, 5, 6, 9}},
        {16 | 32 | 128, {0, 1, 2, 5}, {2, 4, 6, 9}},
        {256, {0}, {2, 4, 6, 9, 11, 12}},
        {GBufferFeature::kBlendMask, {0, 1, 2}, {0, 1, 2, 4, 5, 6, 9}},
        {GBufferFeature::kScreenNormalMask, {0, 5, 6}, {0, 1, 2, 3, 4, 5, 6, 9, 11, 12}},
    };
    for (const auto& c : cases) {
        feature.release();
        EXPECT_TRUE(feature.create(&vertex, &pixel, c.mask)) << c.mask;
        EXPECT_EQ(boundSamplers(feature), c.samplers) << c.mask;
        EXPECT_EQ(boundConstants(feature), c.constants) << c.mask;
        EXPECT_EQ(feature.mask(), c.mask);
    }
}

TEST_F(GBufferShaderTest, FeatureSamplerStatesAndOptionalHemisphere)
{
    ASSERT_TRUE(feature.create(&vertex, &pixel, 0x1FF));
    for (int k : {0, 1, 2, 4, 5}) EXPECT_EQ(feature.samplerSlot(k).state, kFilteredWrap2D) << k;
    EXPECT_EQ(feature.samplerSlot(6).state, kFilteredClamp);
    EXPECT_EQ(feature.samplerSlot(4).state >> 31, 0u);

    // A program without the hemisphere colours still creates.
    usePixel(pixelFile({"g_GroundHemisphereColor", "g_SkyHemisphereColor"}));
    feature.release();
    EXPECT_TRUE(feature.create(&vertex, &pixel, 256));
    EXPECT_EQ(feature.constantSlot(11).stage, -1);
    // A required name missing fails.
    usePixel(pixelFile({"g_ColorEnhance"}));
    feature.release();
    EXPECT_FALSE(feature.create(&vertex, &pixel, 0));
}

TEST_F(GBufferShaderTest, EveryClassBindsItsTable)
{
    struct Row {
        const char* name;
        std::function<bool()> create;
        const cModelShaderGBuffer* s;
        std::set<int> samplers, constants;
    };
    cModelShaderGBufferEye eye;
    cModelShaderGBufferDv dv;
    cModelShaderGBufferDv2 dv2;
    cModelShaderGBufferSkin skin;
    cModelShaderGBufferSkin2 skin2;
    cModelShaderGBufferFa fa;
    cModelShaderGBufferFai fai;
    cModelShaderGBufferFaa faa;
    cModelShaderGBufferNormal2Cube n2c;
    cModelShaderGBufferCnsMask cns;
    cModelShaderGBufferEvCube ev;
    cModelShaderGBufferEvCubeFa evfa;
    cModelShaderGBufferEvCubeFaa evfaa;
    auto c = [&](auto& s) { return [&] { return s.create(&vertex, &pixel); }; };
    const std::set<int> skinC{0, 1, 2, 5, 6};
    const Row rows[] = {
        {"plain", c(shader), &shader, {0, 2}, {1, 2, 4, 5, 6, 9}},
        {"eye", c(eye), &eye, {0, 2, 4, 5, 6, 8}, {0, 1, 2, 3, 4, 5, 6}},
        {"dv", c(dv), &dv, {6}, {3}},
        {"dv2", c(dv2), &dv2, {0}, {2}},
        {"skin", c(skin), &skin, {0, 2, 5}, skinC},
        {"skin2", c(skin2), &skin2, {0, 2, 5, 10}, skinC},
        {"fa", c(fa), &fa, {0, 2, 3, 5, 9}, skinC},
        {"fai", c(fai), &fai, {0, 2, 3, 5, 9, 10}, skinC},
        {"faa", c(faa), &faa, {0, 1, 2, 3, 5, 6, 9, 10}, skinC},
        {"normal2cube", c(n2c), &n2c, {0, 2, 3, 6}, {1, 2, 3, 4, 5, 6}},
        {"cnsmask", c(cns), &cns, {0}, {2, 6}},
        {"evcube", c(ev), &ev, {0, 2, 5, 6, 7}, {}},
        {"evcubefa", c(evfa), &evfa, {0, 2, 3, 5, 6, 7, 9}, {}},
        {"evcubefaa", c(evfaa), &evfaa, {0, 1, 2, 3, 5, 6, 7, 9}, {}},
    };
    for (const Row& r : rows) {
        EXPECT_TRUE(r.create()) << r.name;
        EXPECT_EQ(boundSamplers(*r.s), r.samplers) << r.name;
        EXPECT_EQ(boundConstants(*r.s), r.constants) << r.name;
    }
    // States.
    EXPECT_EQ(eye.samplerSlot(8).state, kPointNoMipClamp);
    EXPECT_EQ(eye.samplerSlot(6).state, kFilteredNoMipClamp);
    EXPECT_EQ(eye.samplerSlot(0).state, kFilteredWrap);
    EXPECT_EQ(faa.samplerSlot(1).state, kPointClamp);
    EXPECT_EQ(faa.samplerSlot(6).state, kFilteredWrap);
    EXPECT_EQ(skin.samplerSlot(5).state, kFilteredNoMipClamp);
    // The normal-blend name sits in slot 6 of Faa and slot 1 of EvCubeFaa
    // (register 11 of the fixture).
    EXPECT_EQ(faa.samplerSlot(6).sampler, 11u);
    EXPECT_EQ(evfaa.samplerSlot(1).sampler, 11u);
    EXPECT_EQ(fa.samplerSlot(9).sampler, 9u);
}

TEST_F(GBufferShaderTest, MissingNameEndsCreateKeepingEarlierSlots)
{
    usePixel(pixelFile({"g_wightmap_sampler"}));
    cModelShaderGBufferFa fa;
    EXPECT_FALSE(fa.create(&vertex, &pixel));
    EXPECT_GE(fa.samplerSlot(3).stage, 0);  // bound before the missing name
    EXPECT_EQ(fa.samplerSlot(9).stage, -1);
    EXPECT_EQ(fa.samplerSlot(5).stage, -1);  // after it
    EXPECT_EQ(fa.constantSlot(0).stage, -1);

    usePixel(pixelFile({"g_All_Offset"}));
    cModelShaderGBufferSkin skin;
    EXPECT_FALSE(skin.create(&vertex, &pixel));
    EXPECT_GE(skin.constantSlot(5).stage, 0);
    EXPECT_EQ(skin.constantSlot(6).stage, -1);
    // Without sources nothing is found.
    cModelShaderGBufferDv dv;
    EXPECT_FALSE(dv.create(nullptr, nullptr));
}

TEST_F(GBufferShaderTest, ReleaseClearsTheCurrentShaderAndTheHandles)
{
    ASSERT_TRUE(shader.create(&vertex, &pixel));
    EXPECT_TRUE(shader.vertexShader().valid());
    EXPECT_FALSE(shader.vertexShader().owned());  // shared from the source
    Hw::setShader(&vertex);
    shader.release();
    EXPECT_EQ(Hw::getShader(), nullptr);
    EXPECT_TRUE(boundSamplers(shader).empty());
    EXPECT_TRUE(boundConstants(shader).empty());
    EXPECT_EQ(shader.samplerSlot(0).state, Hw::kDefaultSamplerState);
    EXPECT_FALSE(shader.vertexShader().valid());
    EXPECT_TRUE(vertex.vertexShader().valid());  // the source keeps its part
    // Release of a never-created object only resets.
    cModelShaderGBufferEye eye;
    eye.release();
    EXPECT_EQ(eye.samplerSlot(8).stage, -1);
}
