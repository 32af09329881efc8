// Font and UI shaders on the null device: the setters' values, the sampler
// states of the texture setters, the Gaussian taps, the matrix palette
// upload and the handle lists, against programs made in code and the
// generated programs of shaders/.
#include "hw/device/Device.h"
#include "hw/device/Texture.h"
#include "hw/shader/ModelShader.h"
#include "hw/shader/UIShader.h"
#include "lib/qtxtools/ShaderPackWriter.h"
#include "lib/qtxtools/TextureWriter.h"
#include "platform/gfx.h"
#include "support/null_device.h"
#include "support/shader_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using testsupport::floatConstant;
using testsupport::samplerConstant;

namespace {

// Vertex registers of the programs made here: the world matrix at 0, the
// two-float values from 4; pixel: colour 0, g_param 1, rates 2 and 3, the
// Gaussian block from 10.
std::vector<qtxtools::ShaderTableEntry> vertexTable()
{
    return {floatConstant("g_WorldMatrix", 0, 4), floatConstant("g_HalfPixel", 4), floatConstant("g_addPos", 5),
            floatConstant("g_UVOffset", 6),       floatConstant("g_ZSortOffset", 7), floatConstant("g_Grid3DOffset", 8),
            floatConstant("g_GridScale", 9)};
}
std::vector<qtxtools::ShaderTableEntry> pixelTable()
{
    std::vector<qtxtools::ShaderTableEntry> t = {
        floatConstant("g_Color", 0),        floatConstant("g_param", 1),      floatConstant("g_TexValidRate", 2),
        floatConstant("g_ColorAddRate", 3), floatConstant("g_RedOffset", 4),  floatConstant("g_TotalOffset", 10),
        samplerConstant("g_Sampler0", 0),   samplerConstant("g_Sampler1", 1), samplerConstant("g_Sampler2", 2)};
    for (int i = 0; i < 8; ++i) {
        t.push_back(floatConstant("g_TexelOffsets" + std::to_string(i), uint16_t(11 + i)));
        t.push_back(floatConstant("g_TexelWeights" + std::to_string(i), uint16_t(19 + i)));
    }
    return t;
}

const float* pixelRegister(uint32_t r) { return Hw::pixelConstantShadow() + r * 4; }
const float* vertexRegister(uint32_t r) { return Hw::vertexConstantShadow() + r * 4; }

void expectRegister(const float* reg, std::vector<float> want)
{
    for (size_t i = 0; i < want.size(); ++i) EXPECT_FLOAT_EQ(reg[i], want[i]) << "component " << i;
}

class UIShaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testsupport::startNullDevice(64, 32));
        vsFile = testsupport::shaderFile(0, vertexTable());
        psFile = testsupport::shaderFile(1, pixelTable());
        vs = {vsFile.data(), vsFile.size(), "ui.vso"};
        ps = {psFile.data(), psFile.size(), "ui.pso"};
        const std::string dds = qtxtools::makeDdsArgb(4, 2, std::vector<uint32_t>(8, 0xFFFFFFFFu));
        ASSERT_TRUE(texture.createFromDds(dds.data(), dds.size(), false));
    }
    void TearDown() override
    {
        texture.release();
        Hw::finalize();
    }
    size_t countCalls(platform::GraphicsCallKind kind, uint32_t firstArg)
    {
        size_t n = 0;
        for (const auto& c : *platform::nullGraphicsLog(*Hw::Device::backend()))
            if (c.kind == kind && c.args[0] == firstArg) ++n;
        return n;
    }
    void clearLog() { platform::nullGraphicsClearLog(*Hw::Device::backend()); }

    std::string vsFile, psFile;
    Hw::ShaderCode vs, ps;
    Hw::cTextureInstance texture;
};

}  // namespace

TEST_F(UIShaderTest, ChannelSettersWriteTheirTables)
{
    cFontShader font;
    cUIBaseShader ui;
    ASSERT_TRUE(font.create(vs, ps));
    ASSERT_TRUE(ui.create(vs, ps));
    const struct {
        int channel;
        std::vector<float> font, ui;
    } cases[] = {
        {0, {0, 0, 1}, {1, 0, 0, 0}}, {1, {0, 1, 0}, {0, 1, 0, 0}}, {2, {1, 0, 0}, {0, 0, 1, 0}},
        {5, {0, 0, 0}, {1, 0, 0, 0}}, {7, {0, 0, 0}, {1, 0, 0, 0}}, {-1, {0, 0, 0}, {1, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channel);
        ASSERT_TRUE(font.setChannel(c.channel));
        expectRegister(pixelRegister(1), c.font);
        ASSERT_TRUE(ui.setChannel(c.channel));
        expectRegister(pixelRegister(1), c.ui);
    }
}

TEST_F(UIShaderTest, ScalarAndPairSettersAndTheGridScale)
{
    cFontCustomObjShader shader;
    ASSERT_TRUE(shader.create(vs, ps));
    ASSERT_TRUE(shader.setZSortOffset(true));
    EXPECT_EQ(vertexRegister(7)[0], 1.0f);
    ASSERT_TRUE(shader.setGrid3DOffset(false));
    EXPECT_EQ(vertexRegister(8)[0], 0.0f);
    ASSERT_TRUE(shader.setAddPos(0.25f, -2.0f));
    expectRegister(vertexRegister(5), {0.25f, -2.0f});
    // The back buffer is 64 x 32: divided in floating point.
    ASSERT_TRUE(shader.setGridScale(5, 8));
    expectRegister(vertexRegister(9), {12.8f, 4.0f});
    const float colour[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    ASSERT_TRUE(shader.setColor(colour));
    expectRegister(pixelRegister(0), {0.1f, 0.2f, 0.3f, 0.4f});
}

TEST_F(UIShaderTest, WorldMatrixIsAlwaysSentOnlyByTheClassesThatSayso)
{
    cUIBaseShader always;
    cFontShader compared;
    ASSERT_TRUE(always.create(vs, ps));
    ASSERT_TRUE(compared.create(vs, ps));
    Hw::cMatrix m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 2.0f;
    m.m[3][0] = 5.0f;
    clearLog();
    ASSERT_TRUE(always.setWorld(m));
    ASSERT_TRUE(always.setWorld(m));
    EXPECT_EQ(countCalls(platform::GraphicsCallKind::SetVertexConstants, 0), 2u);
    // Transposed: the translation lands in the fourth component of row 0.
    EXPECT_EQ(vertexRegister(0)[3], 5.0f);
    clearLog();
    ASSERT_TRUE(compared.setWorld(m));
    EXPECT_EQ(countCalls(platform::GraphicsCallKind::SetVertexConstants, 0), 0u);
}

TEST_F(UIShaderTest, FilterModesOnThePackedState)
{
    const struct {
        uint32_t before, mode, after;
    } cases[] = {
        {Hw::kDefaultSamplerState, kUIFilterLinear, 0x01111222u},  // linear, wrap
        {Hw::kDefaultSamplerState, kUIFilterPoint, 0x01111111u},
        {0x01333222u, kUIFilterKeep, 0x01111222u},                 // filters kept, wrap
        {0x08333222u, kUIFilterLinear, 0x01111323u},               // anisotropic min and mag, then anisotropy 1
        {0x08333222u, kUIFilterPoint, 0x01111111u},                // mode 1 resets the anisotropy first
    };
    for (const auto& c : cases) EXPECT_EQ(uiFilterState(c.before, c.mode), c.after) << std::hex << c.before;

    cUIBaseShader shader;
    ASSERT_TRUE(shader.create(vs, ps));
    EXPECT_EQ(shader.samplerHandle(0).state, Hw::kDefaultSamplerState);
    ASSERT_TRUE(shader.setTextureFiltered(0, &texture, kUIFilterLinear));
    EXPECT_EQ(shader.samplerHandle(0).state, 0x01111222u);
    ASSERT_TRUE(shader.setTextureFiltered(1, &texture, kUIFilterPoint));
    ASSERT_TRUE(shader.setTextureFiltered(1, &texture, kUIFilterKeep));
    EXPECT_EQ(shader.samplerHandle(1).state, 0x01111111u);
    EXPECT_EQ(Hw::getStageCache(0).texture, texture.texture);
}

TEST_F(UIShaderTest, ValidityRatesFollowTheOpaqueFlagAndThePackageFlag)
{
    cUIBaseShader shader;
    ASSERT_TRUE(shader.create(vs, ps));
    const struct {
        uint32_t flags;
        bool opaque;
        std::vector<float> valid, add;
    } cases[] = {
        {0x8000000u, false, {0, 0, 0, 1}, {1, 1, 1, 0}},
        {0x8000000u, true, {1, 1, 1, 0}, {0, 0, 0, 1}},
        {0, false, {1, 1, 1, 1}, {0, 0, 0, 0}},
        {0, true, {1, 1, 1, 0}, {0, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        texture.flags = c.flags;
        ASSERT_TRUE(shader.setTextureValid(&texture, kUIFilterLinear, c.opaque));
        expectRegister(pixelRegister(2), c.valid);
        expectRegister(pixelRegister(3), c.add);
    }
    // No texture counts as no flags; the bind itself fails.
    EXPECT_FALSE(shader.setTextureValid(nullptr, kUIFilterLinear, false));
    expectRegister(pixelRegister(2), {1, 1, 1, 1});
}

TEST_F(UIShaderTest, PlainAndClampedThirdTextures)
{
    cFontOverlayShader font;
    cUIOverlayShader ui;
    ASSERT_TRUE(font.create(vs, ps));
    ASSERT_TRUE(ui.create(vs, ps));
    font.samplerHandle(2).state = 0x08333222u;
    ASSERT_TRUE(font.setTexturePlain(&texture));
    EXPECT_EQ(font.samplerHandle(2).state, 0x01111111u);
    ASSERT_TRUE(ui.setTextureClamped(&texture));
    EXPECT_EQ(ui.samplerHandle(2).state, 0x01333111u);
    EXPECT_EQ(Hw::getStageCache(2).state, 0x01333111u);
}

TEST_F(UIShaderTest, GaussianTapsAndWeights)
{
    // Sigma 0: eight equal weights of 1/16.
    GaussTaps t = computeGaussTaps(&texture, 0.0f, false);
    for (float w : t.weights) EXPECT_FLOAT_EQ(w, 1.0f / 16.0f);
    // The 4 x 2 texture: offsets -x / 4 across, total 16 / 4.
    EXPECT_FLOAT_EQ(t.offsets[0][0], -0.25f);
    EXPECT_FLOAT_EQ(t.offsets[7][0], -15.0f / 4.0f);
    EXPECT_EQ(t.offsets[3][1], 0.0f);
    EXPECT_FLOAT_EQ(t.total[0], 4.0f);
    EXPECT_EQ(t.total[1], 0.0f);
    // Sigma 1: weight i is exp(-x²/2) over twice the sum.
    t = computeGaussTaps(&texture, 1.0f, true);
    double sum = 0;
    for (int i = 0; i < 8; ++i) sum += std::exp(-double((2 * i + 1) * (2 * i + 1)) / 2.0);
    EXPECT_NEAR(t.weights[0], std::exp(-0.5) / (2 * sum), 1e-6);
    EXPECT_NEAR(t.weights[1], std::exp(-4.5) / (2 * sum), 1e-7);
    EXPECT_FLOAT_EQ(t.offsets[1][1], -1.5f);  // vertical: -3 / height 2
    EXPECT_EQ(t.offsets[1][0], 0.0f);
    EXPECT_FLOAT_EQ(t.total[1], 8.0f);
    // No texture: zero offsets and total.
    t = computeGaussTaps(nullptr, 2.0f, false);
    for (const auto& o : t.offsets) EXPECT_TRUE(o[0] == 0.0f && o[1] == 0.0f);
    EXPECT_TRUE(t.total[0] == 0.0f && t.total[1] == 0.0f);

    cUIGaussShader shader;
    ASSERT_TRUE(shader.create(vs, ps));
    shader.samplerHandle(0).state = 0x04111111u;
    ASSERT_TRUE(shader.setBlur(&texture, 0.0f, false));
    EXPECT_FLOAT_EQ(pixelRegister(19)[0], 1.0f / 16.0f);
    expectRegister(pixelRegister(11), {-0.25f, 0.0f});
    expectRegister(pixelRegister(10), {4.0f, 0.0f});
    EXPECT_EQ(shader.samplerHandle(0).state, 0x01111323u);  // anisotropic min/mag, wrap, anisotropy 1
    // A null texture writes its zero offsets, then the bind fails.
    EXPECT_FALSE(shader.setBlur(nullptr, 1.0f, false));
    expectRegister(pixelRegister(11), {0.0f, 0.0f});
    expectRegister(pixelRegister(10), {0.0f, 0.0f});
}

TEST_F(UIShaderTest, MatrixPaletteIsCutToFortyAndNotSentTwice)
{
    std::vector<Hw::cMatrix> palette(50);
    for (size_t k = 0; k < palette.size(); ++k)
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) palette[k].m[r][c] = float(k * 16 + r * 4 + c);
    clearLog();
    ASSERT_TRUE(uploadMatrixPalette(palette.data(), 50));
    const auto& log = *platform::nullGraphicsLog(*Hw::Device::backend());
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].kind, platform::GraphicsCallKind::SetVertexConstants);
    EXPECT_EQ(log[0].args[0], 58u);
    EXPECT_EQ(log[0].args[1], 120u);
    // Row r of matrix k is column r of the matrix.
    expectRegister(vertexRegister(58), {0, 4, 8, 12});
    expectRegister(vertexRegister(60), {2, 6, 10, 14});
    expectRegister(vertexRegister(58 + 3 * 39 + 1), {39 * 16 + 1, 39 * 16 + 5, 39 * 16 + 9, 39 * 16 + 13});
    clearLog();
    ASSERT_TRUE(uploadMatrixPalette(palette.data(), 50));
    EXPECT_TRUE(platform::nullGraphicsLog(*Hw::Device::backend())->empty());
    // A change in one matrix sends again.
    palette[3].m[0][0] = -1.0f;
    ASSERT_TRUE(uploadMatrixPalette(palette.data(), 4));
    EXPECT_EQ(countCalls(platform::GraphicsCallKind::SetVertexConstants, 58), 1u);
}

TEST_F(UIShaderTest, CreateFailsAtTheFirstMissingNameAndUnresolvedSettersWriteNothing)
{
    // Without g_UVOffset the UI base shader fails after its colour.
    auto table = vertexTable();
    table.erase(table.begin() + 3);
    const std::string partial = testsupport::shaderFile(0, table);
    cUIBaseShader shader;
    EXPECT_FALSE(shader.create({partial.data(), partial.size(), "partial.vso"}, ps));
    EXPECT_EQ(shader.constantHandle(UIHandle::Color).stage, 1);
    EXPECT_EQ(shader.constantHandle(UIHandle::HalfPixel).stage, -1);
    clearLog();
    EXPECT_FALSE(shader.setHalfPixel(0.5f, 0.5f));
    EXPECT_TRUE(platform::nullGraphicsLog(*Hw::Device::backend())->empty());
    // Release puts every handle back.
    ASSERT_TRUE(shader.create(vs, ps));
    shader.release();
    EXPECT_EQ(shader.constantHandle(UIHandle::WorldMatrix).stage, -1);
    EXPECT_EQ(shader.samplerHandle(0).sampler, 0xFFFFFFFFu);
    EXPECT_FALSE(shader.vertexShader().valid());
    // The punch-through shader's names are lower case and matched exactly.
    cUIPunchThroughShader punch;
    EXPECT_FALSE(punch.create(vs, ps));
}

TEST_F(UIShaderTest, EveryClassResolvesEveryNameFromTheGeneratedPrograms)
{
    qtxtools::ShaderPackWriter pack;
    std::string error, bytes;
    ASSERT_TRUE(pack.addFolder(qtxtools::defaultShaderFolder(), &error) && pack.buildPackage(bytes, &error)) << error;
    ASSERT_TRUE(g_ModelShaderPackage.setArchive(0, bytes.data(), bytes.size()));
    std::vector<std::unique_ptr<cUIShaderBase>> shaders;
    shaders.emplace_back(new cFontShader);
    shaders.emplace_back(new cFontOverlayShader);
    shaders.emplace_back(new cFontDodgeShader);
    shaders.emplace_back(new cFontScreenShader);
    shaders.emplace_back(new cFontCustomObjShader);
    shaders.emplace_back(new cFontCustomObjLightShader);
    shaders.emplace_back(new cUIBaseShader);
    shaders.emplace_back(new cUIOverlayShader);
    shaders.emplace_back(new cUIDodgeShader);
    shaders.emplace_back(new cUIScreenShader);
    shaders.emplace_back(new cUIBlackAlphaShader);
    shaders.emplace_back(new cUIGaussShader);
    shaders.emplace_back(new cUIPunchThroughShader);
    shaders.emplace_back(new cUIColorSlideShader);
    shaders.emplace_back(new cUICustomObjShader);
    shaders.emplace_back(new cUICustomObjBlackAlphaShader);
    shaders.emplace_back(new cUICustomObjLightShader);
    shaders.emplace_back(new cUICustomObjLightBlackAlphaShader);
    shaders.emplace_back(new cUICustomObjModelRadioShader);
    const char* const* names[2] = {kFontShaderPrograms, kUIShaderPrograms};
    for (size_t i = 0; i < shaders.size(); ++i) {
        const char* base = i < kFontShaderCount ? names[0][i] : names[1][i - kFontShaderCount];
        SCOPED_TRACE(base);
        const std::string v = std::string(base) + ".vso", p = std::string(base) + ".pso";
        ASSERT_TRUE(shaders[i]->create(findModelShaderCode(v.c_str()), findModelShaderCode(p.c_str())));
        // Exactly the class's names: the two tables hold nothing else.
        size_t declared = shaders[i]->vertexShader().table()->constants().size() +
                          shaders[i]->pixelShader().table()->constants().size();
        EXPECT_EQ(declared, size_t(shaders[i]->handleCount()));
        shaders[i]->release();
    }
    g_ModelShaderPackage.clear();
}
