// The shader presets and the draw rules of the primitive classes, read from
// the null device's log.
#include "hw/device/DeviceState.h"
#include "hw/device/Prim.h"
#include "hw/device/PrimHeap.h"
#include "hw/device/RenderState.h"
#include "hw/device/ShaderPreset.h"
#include "platform/gfx.h"
#include "support/null_device.h"
#include "support/prim_fixture.h"

#include <gtest/gtest.h>
#include <map>
#include <vector>

using platform::GraphicsCallKind;

namespace {

class PrimDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testsupport::startNullDevice(64, 64));
        ASSERT_TRUE(testsupport::loadPresets());
        ASSERT_TRUE(testsupport::openPrimHeaps());
        ASSERT_TRUE(Hw::beginFrame());
    }
    void TearDown() override
    {
        Hw::g_PrimHeapPair.release();
        Hw::finalize();
    }
    platform::GraphicsBackend& backend() { return *Hw::Device::backend(); }
    std::vector<platform::GraphicsCall> takeLog()
    {
        std::vector<platform::GraphicsCall> out = *platform::nullGraphicsLog(backend());
        platform::nullGraphicsClearLog(backend());
        before = seen;
        for (const auto& c : out)
            if (c.kind == GraphicsCallKind::SetRenderState) seen[c.args[0]] = c.args[1];
        return out;
    }
    // Each draw with the render states in force when it was issued.
    struct Draw {
        uint32_t vertexShader;
        std::map<uint32_t, uint32_t> states;
    };
    std::vector<Draw> draws(const std::vector<platform::GraphicsCall>& log)
    {
        std::vector<Draw> out;
        std::map<uint32_t, uint32_t> current = before;
        uint32_t shader = 0;
        for (const auto& c : log) {
            if (c.kind == GraphicsCallKind::SetRenderState) current[c.args[0]] = c.args[1];
            if (c.kind == GraphicsCallKind::SetVertexShader) shader = c.args[0];
            if (c.kind == GraphicsCallKind::DrawPrimitive || c.kind == GraphicsCallKind::DrawIndexed)
                out.push_back({shader, current});
        }
        return out;
    }
    Hw::cPrimF* triangle(uint32_t flags)
    {
        const float pos[9] = {0, 0, 0, 10, 0, 0, 0, 10, 0};
        Hw::cPrimF* p = Hw::cPrimF::create(&Hw::g_PrimHeapPair, pos, 3);
        p->type = Hw::kPrimTriangleList;
        p->colour = 0x80FF8040u;
        p->flags = flags;
        return p;
    }
    std::map<uint32_t, uint32_t> seen, before;  // render states sent so far / before the last log
};

}  // namespace

TEST_F(PrimDrawTest, PresetsResolveTheirHandlesAndFilters)
{
    EXPECT_EQ(Hw::g_VertexFormatP.usageMask(), 0x1u);
    EXPECT_EQ(Hw::g_VertexFormatPV.usageMask(), 0x1u);
    EXPECT_EQ(Hw::g_VertexFormatPT.usageMask(), 0x101u);
    EXPECT_EQ(Hw::g_VertexFormatPG.usageMask(), 0x10001u);
    EXPECT_EQ(Hw::g_ShaderPF.worldHandle().registersPerElement, 4u);
    EXPECT_NE(Hw::g_ShaderPFV.outlineHandle().stage, -1);
    // The default state: LINEAR minification, mip and magnification.
    EXPECT_EQ(Hw::g_ShaderPFT.samplerHandle().state & 0xFFFu, 0x222u);
    EXPECT_EQ(Hw::g_ShaderPFTyuva.samplerHandle(3).state & 0xFFFu, 0x222u);
    EXPECT_NE(Hw::g_ShaderCharacter.uvPosHandle().stage, -1);
    Hw::g_ShaderPFT.release();
    EXPECT_EQ(Hw::g_ShaderPFT.samplerHandle().state, Hw::kDefaultSamplerState);
    EXPECT_EQ(Hw::g_ShaderPFT.worldHandle().stage, -1);
}

TEST_F(PrimDrawTest, PresetRulesOnHandMadeShaders)
{
    using testsupport::floatConstant;
    using testsupport::samplerConstant;
    const auto base = [](uint16_t worldReg) {
        return std::vector<qtxtools::ShaderTableEntry>{floatConstant("g_ViewProjMatrix", 0, 4),
                                                       floatConstant("g_WorldMatrix", worldReg, 4),
                                                       floatConstant("g_MatrialColor", 8)};
    };
    auto make = [](uint32_t stage, std::vector<qtxtools::ShaderTableEntry> table) {
        return testsupport::shaderFile(stage, table);
    };
    auto psTable = base(4);
    auto sampler = samplerConstant("g_Sampler0", 0);
    psTable.push_back(sampler);
    std::string vs = make(0, base(4)), ps = make(1, psTable);
    Hw::ShaderCode v{vs.data(), vs.size(), "a.vso"}, p{ps.data(), ps.size(), "a.pso"};
    Hw::cShaderPFT pft;
    ASSERT_TRUE(pft.initialize(&v, &p));
    EXPECT_EQ(pft.samplerHandle().state & 0xFFFu, 0x222u);
    // The character preset without g_UVPos still initialises.
    Hw::cShaderCharacter character;
    EXPECT_TRUE(character.initialize(&v, &p));
    EXPECT_EQ(character.uvPosHandle().stage, -1);
    // g_WorldMatrix at two registers fails.
    std::string ps2 = make(1, base(12));
    Hw::ShaderCode p2{ps2.data(), ps2.size(), "b.pso"};
    Hw::cShaderPF pf;
    EXPECT_FALSE(pf.initialize(&v, &p2));
    EXPECT_FALSE(pf.initialize(nullptr, &p));
    // A missing sampler fails the textured preset.
    std::string ps3 = make(1, base(4));
    Hw::ShaderCode p3{ps3.data(), ps3.size(), "c.pso"};
    Hw::cShaderPFTyuv yuv;
    EXPECT_FALSE(yuv.initialize(&v, &p3));
}

TEST(PresetSamplers, AnisotropyOtherThanOneSelectsAnisotropicFiltering)
{
    struct Case {
        uint32_t in, out;
    } cases[] = {{0x01111111u, 0x01111222u}, {0x04111111u, 0x04111323u}, {0x01333111u, 0x01333222u},
                 {0x81111000u, 0x81111222u}};
    for (const Case& c : cases) EXPECT_EQ(Hw::presetSamplerState(c.in), c.out) << std::hex << c.in;
}

TEST_F(PrimDrawTest, FlagTableOfCPrimF)
{
    const Hw::RenderStateCache before = Hw::getRenderStateCache();
    Hw::setZEnable(1);
    Hw::setZWriteEnable(1);
    Hw::setCullMode(3);
    takeLog();
    triangle(0x41)->draw(nullptr);
    auto d = draws(takeLog());
    ASSERT_EQ(d.size(), 2u);  // pre-pass and main pass
    for (Draw& x : d) EXPECT_EQ(x.states[platform::kRsZEnable], 0u);
    EXPECT_EQ(d[1].states[platform::kRsSrcBlend], Hw::kBlendSrcAlpha);
    EXPECT_EQ(d[1].states[platform::kRsDestBlend], Hw::kBlendInvSrcAlpha);
    const Hw::RenderStateCache& after = Hw::getRenderStateCache();
    EXPECT_EQ(after.zEnable, 1u);
    EXPECT_EQ(after.zWriteEnable, 1u);
    EXPECT_EQ(after.cullMode, 3u);
    (void)before;

    struct Case {
        uint32_t flags;
        size_t draws;
        uint32_t zWrite, cull, src, dest, zEnable;
    } cases[] = {
        {0x00, 1, 1, 3, Hw::kBlendSrcAlpha, Hw::kBlendInvSrcAlpha, 1},
        {0x02, 1, 0, 3, Hw::kBlendSrcAlpha, Hw::kBlendInvSrcAlpha, 1},
        {0x22, 1, 0, 3, Hw::kBlendSrcAlpha, Hw::kBlendInvSrcAlpha, 1},
        {0x04, 1, 1, Hw::kCullNone, Hw::kBlendSrcAlpha, Hw::kBlendInvSrcAlpha, 1},
        {0x0C, 1, 1, Hw::kCullNone, Hw::kBlendSrcAlpha, Hw::kBlendInvSrcAlpha, 1},
        {0x08, 1, 1, 2, Hw::kBlendSrcAlpha, Hw::kBlendInvSrcAlpha, 1},
        {0x40, 1, 1, 3, Hw::kBlendOne, Hw::kBlendZero, 0},
    };
    for (const Case& c : cases) {
        Hw::setZWriteEnable(0);  // a value the flags must change from
        Hw::setZWriteEnable(1);
        takeLog();
        triangle(c.flags)->draw(nullptr);
        auto dd = draws(takeLog());
        ASSERT_EQ(dd.size(), c.draws) << c.flags;
        EXPECT_EQ(dd.back().states[platform::kRsZWriteEnable], c.zWrite) << c.flags;
        EXPECT_EQ(dd.back().states[platform::kRsCullMode], c.cull) << c.flags;
        EXPECT_EQ(dd.back().states[platform::kRsSrcBlend], c.src) << c.flags;
        EXPECT_EQ(dd.back().states[platform::kRsDestBlend], c.dest) << c.flags;
        EXPECT_EQ(dd.back().states[platform::kRsZEnable], c.zEnable) << c.flags;
        EXPECT_EQ(Hw::getRenderStateCache().zWriteEnable, 1u);
        EXPECT_EQ(Hw::getRenderStateCache().cullMode, 3u);
        EXPECT_EQ(Hw::getRenderStateCache().zEnable, 1u);
    }
}

TEST_F(PrimDrawTest, ShadersChosenByFlagsAndKinds)
{
    const uint32_t pf = Hw::g_ShaderPF.vertexShader().program();
    const uint32_t rot = Hw::g_ShaderRotPF.vertexShader().program();
    takeLog();
    triangle(0x10)->draw(nullptr);
    auto d = draws(takeLog());
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].vertexShader, rot);
    triangle(0x01)->draw(nullptr);
    d = draws(takeLog());
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].vertexShader, pf);

    // A textured quad with 0x80 uses the alpha pixel shader.
    const float pos[12] = {}, uv[8] = {};
    Hw::cPrimFT* ft = Hw::cPrimFT::create(&Hw::g_PrimHeapPair, pos, uv, 4);
    ASSERT_NE(ft, nullptr);
    ft->type = Hw::kPrimTriangleStrip;
    ft->flags = 0x80;
    ft->draw(nullptr);
    uint32_t pixel = 0;
    for (const auto& c : takeLog())
        if (c.kind == GraphicsCallKind::SetPixelShader) pixel = c.args[0];
    EXPECT_EQ(pixel, Hw::g_ShaderPFTAlpha.pixelShader().program());

    // Two vertices of a triangle list: no draw call, no failure.
    Hw::cPrimF* two = Hw::cPrimF::create(&Hw::g_PrimHeapPair, pos, 2);
    ASSERT_NE(two, nullptr);
    two->type = Hw::kPrimTriangleList;
    two->draw(nullptr);
    EXPECT_TRUE(draws(takeLog()).empty());
}

TEST_F(PrimDrawTest, YuvDrawsPutTheAlphaTestBack)
{
    Hw::setAlphaTestEnable(0);
    const float pos[12] = {}, uv[8] = {};
    Hw::cPrimFTyuv* yuv = Hw::cPrimFTyuv::create(&Hw::g_PrimHeapPair, pos, uv, 4);
    ASSERT_NE(yuv, nullptr);
    yuv->type = Hw::kPrimTriangleStrip;
    yuv->colour = 0xFFFFFFFFu;
    takeLog();
    yuv->draw(nullptr);
    auto d = draws(takeLog());
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].states[platform::kRsAlphaTestEnable], 1u);
    EXPECT_EQ(d[0].states[platform::kRsAlphaFunc], 5u);
    EXPECT_EQ(Hw::getRenderStateCache().alphaTestEnable, 0u);
}
