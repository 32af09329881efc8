// Model shader classes on the null device: the package lookup, the create
// steps with required and optional names, the sampler-state table rules,
// the colour and palette writes.
#include "hw/device/Device.h"
#include "hw/shader/ModelShader.h"
#include "platform/gfx.h"
#include "support/null_device.h"
#include "support/package_fixture.h"
#include "support/shader_fixture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace ModelSamplerState;
using testsupport::floatConstant;
using testsupport::samplerConstant;

namespace {

class ModelShaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testsupport::startNullDevice(64, 64));
        fixedVs = testsupport::shaderFile(0, {floatConstant("g_WorldViewProj", 16, 4), floatConstant("g_SetTangent", 30)});
        fixedPs = testsupport::shaderFile(1, {floatConstant("g_MatrialColor", 5), samplerConstant("g_Sampler0", 0)});
        bareVs = testsupport::shaderFile(0, {floatConstant("g_WorldViewProj", 16, 4)});
        package = testsupport::packageString({{"modelshaderfixed.vso", fixedVs},
                                              {"modelshaderfixed.pso", fixedPs},
                                              {"Mixed.fx", fixedPs},
                                              {"bare.vso", bareVs}});
        ASSERT_TRUE(g_ModelShaderPackage.setArchive(0, package.data(), package.size()));
    }
    void TearDown() override
    {
        g_ModelShaderFixed.release();
        g_ModelShaderPackage.clear();
        Hw::finalize();
    }
    size_t count(platform::GraphicsCallKind kind)
    {
        size_t n = 0;
        for (const auto& c : *platform::nullGraphicsLog(*Hw::Device::backend())) n += c.kind == kind;
        return n;
    }
    bool createFixed()
    {
        const Hw::ShaderCode vs = findModelShaderCode("ModelShaderFixed.vso");
        const Hw::ShaderCode ps = findModelShaderCode("ModelShaderFixed.pso");
        return g_ModelShaderFixed.create(&vs, &ps);
    }

    std::string fixedVs, fixedPs, bareVs, package;
};

}  // namespace

TEST_F(ModelShaderTest, LookupLowersTheNameUnlessItIsAnFxName)
{
    char out[128];
    ASSERT_TRUE(modelShaderLookupName("ModelShaderFixed.pso", out));
    EXPECT_STREQ(out, "modelshaderfixed.pso");
    ASSERT_TRUE(modelShaderLookupName("Mixed.fx", out));
    EXPECT_STREQ(out, "Mixed.fx");
    EXPECT_NE(findModelShaderCode("ModelShaderFixed.pso").data, nullptr);
    EXPECT_STREQ(findModelShaderCode("ModelShaderFixed.pso").name, "modelshaderfixed.pso");
    EXPECT_EQ(findModelShaderCode("absent.pso").data, nullptr);
    // A name that does not fit the lookup's buffer is not found.
    const std::string longName = std::string(200, 'a') + ".pso";
    EXPECT_FALSE(modelShaderLookupName(longName.c_str(), out));
    EXPECT_EQ(findModelShaderCode(longName.c_str()).data, nullptr);
    EXPECT_EQ(findModelShaderCode(nullptr).data, nullptr);
}

TEST_F(ModelShaderTest, FixedBindsItsNamesAndLeavesMissingOptionalOnesReset)
{
    ASSERT_TRUE(createFixed());
    EXPECT_EQ(g_ModelShaderFixed.worldViewProj().reg, 16u);
    EXPECT_EQ(g_ModelShaderFixed.tangentEnable().reg, 30u);
    // Filtered at creation: LINEAR minification, magnification and mip.
    const uint32_t s = g_ModelShaderFixed.sampler0().state;
    EXPECT_EQ(field(s, kMinShift), 2u);
    EXPECT_EQ(field(s, kMagShift), 2u);
    EXPECT_EQ(field(s, kMipShift), 2u);

    // "g_SetNormal" is absent: its setter writes nothing.
    platform::nullGraphicsClearLog(*Hw::Device::backend());
    EXPECT_FALSE(g_ModelShaderFixed.setNormalEnable(true));
    EXPECT_EQ(count(platform::GraphicsCallKind::SetVertexConstants), 0u);
    EXPECT_TRUE(g_ModelShaderFixed.setTangentEnable(true));
    EXPECT_EQ(Hw::vertexConstantShadow()[30 * 4], 1.0f);

    g_ModelShaderFixed.release();
    EXPECT_EQ(g_ModelShaderFixed.worldViewProj().stage, -1);
    EXPECT_EQ(g_ModelShaderFixed.sampler0().state, Hw::kDefaultSamplerState);
}

TEST_F(ModelShaderTest, MissingRequiredNameFailsCreate)
{
    const Hw::ShaderCode vs = findModelShaderCode("bare.vso");
    const Hw::ShaderCode fixedPsCode = findModelShaderCode("ModelShaderFixed.pso");
    cModelShaderFixed fixed;
    // No "g_MatrialColor" nor sampler in a pixel part made of nothing.
    const std::string emptyPs = testsupport::shaderFile(1, {});
    const Hw::ShaderCode empty{emptyPs.data(), emptyPs.size(), "empty.pso"};
    EXPECT_FALSE(fixed.create(&vs, &empty));
    EXPECT_FALSE(fixed.create(nullptr, &fixedPsCode));
    cModelShaderWeight weight;  // no "g_WorldArray"
    EXPECT_FALSE(weight.create(&vs, &fixedPsCode));
    cModelShaderFixedDepth depth;
    EXPECT_TRUE(depth.create(&vs, &fixedPsCode));
    cModelShaderWeightDepth weightDepth;
    EXPECT_FALSE(weightDepth.create(&vs, &fixedPsCode));
}

TEST_F(ModelShaderTest, MaterialColourIsTheArgbWordOver255)
{
    ASSERT_TRUE(createFixed());
    EXPECT_TRUE(g_ModelShaderFixed.setMaterialColor(0x80FF0000u));
    const float* r = Hw::pixelConstantShadow() + 5 * 4;
    EXPECT_FLOAT_EQ(r[0], 1.0f);
    EXPECT_FLOAT_EQ(r[1], 0.0f);
    EXPECT_FLOAT_EQ(r[2], 0.0f);
    EXPECT_FLOAT_EQ(r[3], 128.0f / 255.0f);
}

TEST_F(ModelShaderTest, AddressModeClampsVOnRequest)
{
    ASSERT_TRUE(createFixed());
    g_ModelShaderFixed.setAddressMode(true);
    uint32_t s = g_ModelShaderFixed.sampler0().state;
    EXPECT_EQ(field(s, kAddressUShift), platform::kAddressWrap);
    EXPECT_EQ(field(s, kAddressVShift), platform::kAddressClamp);
    EXPECT_EQ(field(s, kAddressWShift), platform::kAddressClamp);
    g_ModelShaderFixed.setAddressMode(false);
    s = g_ModelShaderFixed.sampler0().state;
    EXPECT_EQ(field(s, kAddressVShift), platform::kAddressWrap);
}

TEST(ModelSamplerTable, EntryRules)
{
    struct Case {
        ModelSamplerEntry entry;
        uint32_t min, mag, mip;
    } cases[] = {
        // Anisotropy 4: ANISOTROPIC whatever the entry names.
        {{1, 1, 1, 1, 1, 4}, 3, 3, 1},
        {{2, 2, 0, 1, 1, 4}, 3, 3, 0},
        // POINT with anisotropy 1 keeps its filters.
        {{1, 1, 0, 3, 1, 1}, 1, 1, 0},
        {{2, 1, 2, 1, 1, 1}, 2, 1, 2},
        // A named ANISOTROPIC filter stores no filters (the handle's stay).
        {{3, 2, 2, 1, 1, 1}, 1, 1, 1},
    };
    for (const Case& c : cases) {
        const uint32_t s = applySamplerEntry(Hw::kDefaultSamplerState, c.entry);
        EXPECT_EQ(field(s, kMinShift), c.min) << c.entry.minFilter << "/" << c.entry.maxAnisotropy;
        EXPECT_EQ(field(s, kMagShift), c.mag) << c.entry.minFilter << "/" << c.entry.maxAnisotropy;
        EXPECT_EQ(field(s, kMipShift), c.mip) << c.entry.minFilter << "/" << c.entry.maxAnisotropy;
        EXPECT_EQ(field(s, kAddressUShift), c.entry.addressU);
        EXPECT_EQ(field(s, kAddressVShift), c.entry.addressV);
        EXPECT_EQ(field(s, kAddressWShift), platform::kAddressClamp);
        EXPECT_EQ(field(s, kAnisotropyShift, kAnisotropyMask), c.entry.maxAnisotropy);
    }
}

TEST_F(ModelShaderTest, GeneralShaderTablesAndTextures)
{
    ASSERT_TRUE(createFixed());
    static const uint32_t listA[] = {16, 20, kListEnd};
    static const uint32_t listC[] = {0, 3, kListEnd};
    static const uint32_t blockRegs[] = {100, 50, 0, 0};
    static const uint32_t blockSizes[] = {2, 1, 0, 0};
    static const ModelSamplerEntry samplers[] = {{2, 2, 2, 1, 1, 4}, {1, 1, 0, 3, 3, 1}, {kListEnd, 0, 0, 0, 0, 0}};
    cModelShader::Tables tables;
    tables.listA = listA;
    tables.listC = listC;
    tables.blockRegisters = blockRegs;
    tables.blockSizes = blockSizes;
    tables.samplers = samplers;
    tables.paletteRegister = 120;
    cModelShader shader;
    ASSERT_TRUE(shader.createShared(&g_ModelShaderFixed, &g_ModelShaderFixed, tables));
    EXPECT_EQ(shader.listACount(), 2u);
    EXPECT_EQ(shader.listBCount(), 0u);
    EXPECT_EQ(shader.listB(), nullptr);
    EXPECT_EQ(shader.sampler(1).sampler, 3u);
    EXPECT_EQ(field(shader.sampler(0).state, kMinShift), 3u);
    EXPECT_EQ(field(shader.sampler(1).state, kMinShift), 1u);

    EXPECT_FALSE(shader.setTextures(nullptr, listA, 0));
    const uint32_t none[] = {0};
    EXPECT_FALSE(shader.setTextures(nullptr, none, 1));

    const float block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_TRUE(shader.setConstantBlock(0, block));
    EXPECT_EQ(Hw::vertexConstantShadow()[101 * 4 + 3], 8.0f);
    EXPECT_TRUE(shader.setConstantBlock(1, block));
    EXPECT_EQ(Hw::pixelConstantShadow()[50 * 4 + 2], 3.0f);
    EXPECT_TRUE(shader.setConstantBlock(2, block));  // size 0: nothing

    Hw::cMatrix m{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m.m[r][c] = float(r * 4 + c);
    EXPECT_TRUE(shader.setSkinningPalette(&m, 1));
    // Register 120 holds the first column.
    EXPECT_EQ(Hw::vertexConstantShadow()[120 * 4 + 0], 0.0f);
    EXPECT_EQ(Hw::vertexConstantShadow()[120 * 4 + 1], 4.0f);
    EXPECT_EQ(Hw::vertexConstantShadow()[121 * 4 + 2], 9.0f);
    std::vector<Hw::cMatrix> many(25, m);
    EXPECT_FALSE(shader.setSkinningPalette(many.data(), 25));

    shader.release();
    EXPECT_EQ(shader.sampler(0).stage, -1);
}

TEST_F(ModelShaderTest, BonePaletteIsSentOnceAndRefusesMoreThan24)
{
    std::vector<float> bones(2 * 12);
    for (size_t i = 0; i < bones.size(); ++i) bones[i] = float(i) * 0.5f;
    platform::nullGraphicsClearLog(*Hw::Device::backend());
    EXPECT_TRUE(setBonePalette(bones.data(), 2));
    EXPECT_TRUE(setBonePalette(bones.data(), 2));
    EXPECT_EQ(count(platform::GraphicsCallKind::SetVertexConstants), 1u);
    EXPECT_EQ(Hw::vertexConstantShadow()[40 * 4 + 1], 0.5f);
    EXPECT_TRUE(setSecondBonePalette(bones.data(), 2));
    EXPECT_EQ(Hw::vertexConstantShadow()[112 * 4 + 1], 0.5f);

    std::vector<float> tooMany(25 * 12, 1.0f);
    EXPECT_FALSE(setBonePalette(tooMany.data(), 25));
    EXPECT_FALSE(setBonePalette(nullptr, 1));
    EXPECT_TRUE(setBonePalette(tooMany.data(), 24));
}

TEST_F(ModelShaderTest, EventShadersShareTheirSources)
{
    ASSERT_TRUE(createFixed());
    cModelShaderEventFixed event;
    ASSERT_TRUE(event.createShared(&g_ModelShaderFixed, &g_ModelShaderFixed));
    EXPECT_EQ(event.vertexShader().program(), g_ModelShaderFixed.vertexShader().program());
    EXPECT_FALSE(event.vertexShader().owned());
    cModelShaderEventWeight none;
    EXPECT_FALSE(none.createShared(nullptr, &g_ModelShaderFixed));
}
