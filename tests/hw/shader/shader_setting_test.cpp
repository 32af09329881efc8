// The shading settings on the null device: what each static model and pass
// setting makes current and which registers it writes, the stencil steps,
// the shader-list lookups and attach step, the setting manager's name
// tables and special index tables.
#include "hw/device/DeviceState.h"
#include "hw/device/ModelVertexFormat.h"
#include "hw/device/RenderState.h"
#include "hw/device/SceneHooks.h"
#include "hw/device/Texture.h"
#include "hw/shader/GBufferShader.h"
#include "hw/shader/LightVolumeShader.h"
#include "hw/shader/PassShader.h"
#include "hw/shader/ShaderSettingRegistry.h"
#include "lib/xml/XmlTree.h"
#include "platform/gfx.h"
#include "support/null_device.h"
#include "support/shader_fixture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using testsupport::floatConstant;
using testsupport::samplerConstant;

namespace {

// ---- Scene doubles ----

struct SceneDouble {
    float scale[3] = {1.0f, 1.0f, 1.0f};
    bool eventCube = false;
    int32_t eventMode = 0;
    float effOffset = 0.0f;
    float casterEvent = 0.0f;
    int32_t anisotropy = 1;
    Hw::cVec4 sky[8] = {};
};
SceneDouble gScene;

void installSceneDouble()
{
    gScene = SceneDouble{};
    Hw::SceneHooks h;
    h.colourScale = [](float out[3]) { std::memcpy(out, gScene.scale, sizeof gScene.scale); };
    h.eventCubeMode = [] { return gScene.eventCube; };
    h.eventMode = [] { return gScene.eventMode; };
    h.zmapEffOffset = [] { return gScene.effOffset; };
    h.casterEventValue = [] { return gScene.casterEvent; };
    h.anisotropyLevel = [] { return gScene.anisotropy; };
    h.skyScattering = [](Hw::cVec4 out[8]) { std::memcpy(out, gScene.sky, sizeof gScene.sky); };
    Hw::installSceneHooks(h);
}

const float* pixelReg(uint32_t r) { return Hw::pixelConstantShadow() + r * 4; }
const float* vertexReg(uint32_t r) { return Hw::vertexConstantShadow() + r * 4; }

void expectReg(const float* got, std::initializer_list<float> want, const char* what)
{
    int i = 0;
    for (float w : want) EXPECT_FLOAT_EQ(got[i++], w) << what << " component " << i - 1;
}

// ---- Null-device fixture with the shaders the settings make current ----

class ShaderSettingApplyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testsupport::startNullDevice(64, 64));
        ASSERT_TRUE(g_ModelVertexFormatTable.create());
        installSceneDouble();
        litVs = testsupport::shaderFile(0, {floatConstant("g_WorldViewProj", 16, 4), floatConstant("g_WorldArray", 40, 4),
                                            floatConstant("g_SetTangent", 30), floatConstant("g_SetNormal", 31),
                                            floatConstant("g_SetColor", 32)});
        litPs = testsupport::shaderFile(1, {floatConstant("g_MatrialColor", 5), samplerConstant("g_Sampler0", 0)});
        cutVs = testsupport::shaderFile(0, {floatConstant("g_uvOffset", 20)});
        cutPs = testsupport::shaderFile(1, {samplerConstant("g_Sampler0", 3)});
        const Hw::ShaderCode lv{litVs.data(), litVs.size(), "lit.vso"}, lp{litPs.data(), litPs.size(), "lit.pso"};
        ASSERT_TRUE(g_ModelShaderFixed.create(&lv, &lp));
        ASSERT_TRUE(g_ModelShaderFixed_I.create(&lv, &lp));
        ASSERT_TRUE(g_ModelShaderWeight.create(&lv, &lp));
        ASSERT_TRUE(g_ModelShaderWeight2.create(&lv, &lp));
        const Hw::ShaderCode cv{cutVs.data(), cutVs.size(), "cut.vso"}, cp{cutPs.data(), cutPs.size(), "cut.pso"};
        ASSERT_TRUE(cutSource.create(cv, cp));
        for (auto& s : g_ModelShaderZMapNki) ASSERT_TRUE(s.create(&cutSource, &cutSource));
        for (auto& s : g_ModelShaderShadowCasterNki) ASSERT_TRUE(s.create(&cutSource, &cutSource));
        for (auto& s : g_ModelShaderVelocityMapNki) ASSERT_TRUE(s.create(&cutSource, &cutSource));
        for (auto& s : g_ModelShaderZMap) ASSERT_TRUE(s.create(&cutSource, &cutSource));
        for (auto& s : g_ModelShaderShadowCaster) ASSERT_TRUE(s.create(&cutSource, &cutSource));
        for (auto& s : g_ModelShaderVelocityMap) ASSERT_TRUE(s.create(&cutSource, &cutSource));
        g_ShaderSettingScr.initialize();
        g_ShaderSettingScr_I.initialize();
        g_ShaderSettingObj.initialize();
        PassSettings::initializeAll();
        unit.diffuse = &diffuse;
        unit.alphaTexture = &alpha;
        diffuse.texture = &diffuseTexture;
        alpha.texture = &alphaTexture;
    }
    void TearDown() override
    {
        diffuse.texture = nullptr;
        alpha.texture = nullptr;
        for (Hw::cShader* s : std::initializer_list<Hw::cShader*>{&g_ModelShaderFixed, &g_ModelShaderFixed_I,
                                                                  &g_ModelShaderWeight, &g_ModelShaderWeight2})
            s->release();
        for (auto& s : g_ModelShaderZMapNki) s.release();
        for (auto& s : g_ModelShaderShadowCasterNki) s.release();
        for (auto& s : g_ModelShaderVelocityMapNki) s.release();
        for (auto& s : g_ModelShaderZMap) s.release();
        for (auto& s : g_ModelShaderShadowCaster) s.release();
        for (auto& s : g_ModelShaderVelocityMap) s.release();
        cutSource.release();
        g_ModelVertexFormatTable.release();
        Hw::installSceneHooks(Hw::SceneHooks{});
        Hw::finalize();
    }
    Hw::cVertexFormat* format(int i) { return g_ModelVertexFormatTable.getFormat(i); }

    std::string litVs, litPs, cutVs, cutPs;
    Hw::cShader cutSource;
    Hw::DeviceTexture diffuseTexture, alphaTexture;
    Hw::cTextureInstance diffuse, alpha;
    ShaderParamBlock unit;
    ShaderDrawContext context;
};

TEST_F(ShaderSettingApplyTest, ScrDrawsFormatOneWithTheFixedShaderAndTheScaledColour)
{
    gScene.scale[0] = 0.5f;
    gScene.scale[1] = 2.0f;
    gScene.scale[2] = 1.0f;
    const float colour[4] = {0.8f, 0.25f, 0.4f, 0.6f};
    // Pixel 188 holds something before the draw, so its zero write shows.
    const float junk[4] = {9, 9, 9, 9};
    Hw::setPixelShaderConstantF(188, junk, 4);
    std::memcpy(Hw::pixelConstantShadow() + 188 * 4, junk, sizeof junk);
    ASSERT_TRUE(g_ShaderSettingScr.apply(&context, colour, &unit));
    EXPECT_EQ(Hw::getVertexFormat(), format(1));
    EXPECT_EQ(Hw::getShader(), &g_ModelShaderFixed);
    expectReg(pixelReg(5), {0.4f, 0.5f, 0.4f, 0.6f}, "material colour");
    expectReg(vertexReg(30), {0.0f}, "tangent");
    expectReg(vertexReg(31), {0.0f}, "normal");
    expectReg(vertexReg(32), {0.0f}, "colour");
    expectReg(pixelReg(188), {0, 0, 0, 0}, "pixel 188");
    EXPECT_EQ(Hw::getStageCache(0).texture, &diffuseTexture);
    EXPECT_EQ(g_ShaderSettingScr.vertexFormatIndex(), 1u);
    EXPECT_EQ(g_ShaderSettingScr.passCode(), 7u);
    EXPECT_FALSE(g_ShaderSettingScr.skinned());
}

TEST_F(ShaderSettingApplyTest, ObjDrawsFormatSevenWithTheWeightShader)
{
    const float colour[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    ASSERT_TRUE(g_ShaderSettingObj.apply(&context, colour, &unit));
    EXPECT_EQ(Hw::getVertexFormat(), format(7));
    EXPECT_EQ(Hw::getShader(), &g_ModelShaderWeight);
    expectReg(pixelReg(5), {0.5f, 0.5f, 0.5f, 1.0f}, "material colour");
    expectReg(pixelReg(188), {0, 0, 0, 0}, "pixel 188");
    EXPECT_EQ(Hw::getStageCache(0).texture, &diffuseTexture);
    EXPECT_TRUE(g_ShaderSettingObj.skinned());
    EXPECT_EQ(g_ShaderSettingObj.gbufferPassSetting(), &PassSettings::gbufferObj);
}

TEST_F(ShaderSettingApplyTest, TheOverrideTextureReplacesTheDiffuseEntry)
{
    // Without an override set loaded, the diffuse entry is bound.
    Hw::SceneHooks h = Hw::sceneHooks();
    h.textureOverride = []() -> const Hw::cTexture* { return nullptr; };
    Hw::installSceneHooks(h);
    const float colour[4] = {1, 1, 1, 1};
    g_ShaderSettingScr_I.apply(&context, colour, &unit);
    EXPECT_EQ(Hw::getShader(), &g_ModelShaderFixed_I);
    EXPECT_EQ(Hw::getVertexFormat(), format(27));
    EXPECT_EQ(Hw::getStageCache(0).texture, &diffuseTexture);
}

TEST_F(ShaderSettingApplyTest, Obj2WritesTheScatteringRegisters)
{
    gScene.sky[5].x = 0.75f;
    gScene.sky[7] = Hw::cVec4{{0.1f, 0.2f, 0.3f}, 0.4f};
    const float colour[4] = {1, 1, 1, 1};
    ASSERT_TRUE(g_ShaderSettingObj2.apply(&context, colour, &unit));
    EXPECT_EQ(Hw::getShader(), &g_ModelShaderWeight2);
    expectReg(pixelReg(189), {0.1f, 0.2f, 0.3f, 50.0f}, "pixel 189");
    expectReg(pixelReg(186), {2.0f, 0.75f}, "pixel 186");
}

TEST_F(ShaderSettingApplyTest, EventAndVelocitySettingsMakeTheirShadersCurrent)
{
    const float colour[4] = {1, 1, 1, 1};
    struct Case {
        cShaderSetting* setting;
        Hw::cShader* shader;
        int format;
    };
    const Case cases[] = {
        {&g_ShaderSettingObjEvent, &g_ModelShaderEventWeight, 7},
        {&g_ShaderSettingObjVelocity, &g_ModelShaderVelocityWeight, 33},
        {&g_ShaderSettingScrEvent, &g_ModelShaderEventFixed, 1},
        {&g_ShaderSettingScrVelocity, &g_ModelShaderVelocityFixed, 1},
        {&g_ShaderSettingScr_IEvent, &g_ModelShaderEventFixed_I, 27},
    };
    for (const Case& c : cases) {
        c.setting->apply(&context, colour, &unit);
        EXPECT_EQ(Hw::getShader(), c.shader) << c.format;
        EXPECT_EQ(Hw::getVertexFormat(), format(c.format)) << c.format;
    }
}

TEST_F(ShaderSettingApplyTest, TheEffectDepthMapWritesItsRegisters)
{
    for (int i = 0; i < 52 * 4; ++i) unit.staging[i / 4][i % 4] = float(i);
    gScene.effOffset = 0.5f;
    cDepthMapSetting& eff = PassSettings::zmapEff();
    EXPECT_EQ(eff.shader(), &g_ModelShaderZMap[3]);
    const float opaque[4] = {1, 1, 1, 1.0f};
    Hw::setAlphaTestEnable(1);
    ASSERT_TRUE(eff.apply(&context, opaque, &unit));
    EXPECT_EQ(Hw::getRenderStateCache().alphaTestEnable, 0u);
    expectReg(vertexReg(190), {168, 169, 170, (171 + 0.5f) * 167}, "vertex 190");
    expectReg(vertexReg(191), {172, 173, 174, 175}, "vertex 191");
    expectReg(pixelReg(185), {1, 1, 1, 1}, "pixel 185");
    const float translucent[4] = {1, 1, 1, 0.99f};
    eff.apply(&context, translucent, &unit);
    expectReg(pixelReg(185), {0, 0, 0, 0}, "pixel 185");
}

TEST_F(ShaderSettingApplyTest, TheCutoutCasterWritesItsOffsetAndPointSamplesItsTexture)
{
    unit.staging[51][0] = 0.3f;
    unit.staging[51][1] = 0.9f;
    cCutoutShadowCasterSetting& caster = PassSettings::cutoutShadowCaster[0];
    ASSERT_TRUE(caster.apply(&context, nullptr, &unit));
    expectReg(vertexReg(20), {0.3f, 0.3f, 0.0f, 0.0f}, "uv offset");
    const uint32_t state = Hw::getStageCache(3).state;
    EXPECT_EQ(Hw::getStageCache(3).texture, &alphaTexture);
    using namespace ModelSamplerState;
    EXPECT_EQ(field(state, kMinShift), uint32_t(platform::kFilterPoint));
    EXPECT_EQ(field(state, kMagShift), uint32_t(platform::kFilterPoint));
    EXPECT_EQ(field(state, kMipShift), uint32_t(platform::kFilterPoint));
    EXPECT_EQ(field(state, kAnisotropyShift, kAnisotropyMask), 1u);
    expectReg(pixelReg(186), {0.8f, 0, 0, 0}, "pixel 186");
    EXPECT_EQ(Hw::getShader(), &g_ModelShaderShadowCasterNki[0]);
    EXPECT_EQ(Hw::getVertexFormat(), format(40));
    EXPECT_EQ(caster.passCode(), 4u);
    // In event mode the renderer's value replaces 0.8.
    gScene.eventMode = 3;
    gScene.casterEvent = 0.25f;
    caster.apply(&context, nullptr, &unit);
    expectReg(pixelReg(186), {0.25f}, "pixel 186 in event mode");
}

TEST_F(ShaderSettingApplyTest, TheCutoutDepthMapTakesTheAnisotropyAndTheOffset)
{
    unit.staging[51][0] = 0.125f;
    unit.staging[51][1] = 0.5f;
    gScene.anisotropy = 8;
    cCutoutDepthMapSetting& cut = PassSettings::cutoutDepthMap[0];
    ASSERT_TRUE(cut.apply(&context, nullptr, &unit));
    expectReg(vertexReg(20), {0.125f, 0.5f, 0.0f, 0.0f}, "uv offset");
    using namespace ModelSamplerState;
    const uint32_t state = Hw::getStageCache(3).state;
    EXPECT_EQ(field(state, kAnisotropyShift, kAnisotropyMask), 8u);
    EXPECT_EQ(field(state, kMinShift), uint32_t(platform::kFilterAnisotropic));
    EXPECT_EQ(Hw::getRenderStateCache().alphaTestEnable, 0u);
    EXPECT_FALSE(cut.checkDraw(0, 0));
}

TEST_F(ShaderSettingApplyTest, VelocityWithLightChoosesItsConstantsByKind)
{
    struct Case {
        uint32_t kind;
        std::initializer_list<float> want;
    };
    const Case cases[] = {
        {2, {1.898f, 0.34312502f, 0.34312502f, 1.0f}}, {8, {1.898f, 0.34312502f, 0.34312502f, 1.0f}},
        {0, {0.941f, 1.127375f, 1.127375f, 1.0f}},     {3, {0.941f, 1.127375f, 1.127375f, 1.0f}},
    };
    const float colour[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    context.velocityValue = 6.5f;
    for (const Case& c : cases) {
        unit.kind = c.kind;
        ASSERT_TRUE(PassSettings::velocityLight[0].apply(&context, colour, &unit));
        expectReg(pixelReg(185), c.want, "pixel 185");
    }
    expectReg(pixelReg(184), {0.1f, 0.2f, 0.3f, 0.4f}, "pixel 184");
    expectReg(pixelReg(186), {6.5f}, "pixel 186");
    EXPECT_EQ(Hw::getVertexFormat(), format(7));
}

TEST_F(ShaderSettingApplyTest, GBufferPassSwitchesToTheEventCubeShaderAdditively)
{
    cGBufferPassSetting& fa = PassSettings::gbuffer[0];
    EXPECT_EQ(fa.option(20), 1u);
    EXPECT_TRUE(fa.skinned());
    EXPECT_EQ(fa.passCode(), 4u);
    fa.apply(&context, nullptr, &unit);
    EXPECT_EQ(Hw::getShader(), &g_ModelShaderGBufferFa);
    gScene.eventCube = true;
    fa.apply(&context, nullptr, &unit);
    EXPECT_EQ(Hw::getShader(), &g_ModelShaderGBufferEvCubeFa);
    EXPECT_EQ(Hw::getRenderStateCache().alphaBlendEnable, 1u);
    uint32_t s, d, op;
    Hw::getBlendFunc(s, d, op);
    EXPECT_EQ(s, Hw::kBlendOne);
    EXPECT_EQ(d, Hw::kBlendOne);
    EXPECT_EQ(op, Hw::kBlendOpAdd);
    PassSettings::gbuffer[4].apply(&context, nullptr, &unit);  // skinned, no option 20
    EXPECT_EQ(Hw::getShader(), &g_ModelShaderGBufferEvCube[0]);
    PassSettings::gbufferScr.apply(&context, nullptr, &unit);  // rigid
    EXPECT_EQ(Hw::getShader(), &g_ModelShaderGBufferEvCube[1]);
}

TEST_F(ShaderSettingApplyTest, PlainPassSettingsMakeTheirFormatAndShaderCurrent)
{
    struct Case {
        cPassShaderSetting* setting;
        bool alphaTestOff;
        uint32_t passCode;
    };
    const Case cases[] = {
        {&PassSettings::depthMap[0], true, 0},     {&PassSettings::depthMap[8], true, 0},
        {&PassSettings::shadowCaster[2], true, 4}, {&PassSettings::velocityMap[1], false, 0},
        {&PassSettings::noTexture[3], false, 0},   {&PassSettings::gbuffer[5], false, 4},
    };
    for (const Case& c : cases) {
        Hw::setAlphaTestEnable(1);
        EXPECT_TRUE(c.setting->apply(&context, nullptr, &unit)) << c.setting->format();
        EXPECT_EQ(Hw::getShader(), c.setting->shader()) << c.setting->format();
        EXPECT_EQ(Hw::getVertexFormat(), format(int(c.setting->format())));
        EXPECT_EQ(Hw::getRenderStateCache().alphaTestEnable, c.alphaTestOff ? 0u : 1u) << c.setting->format();
        EXPECT_EQ(c.setting->passCode(), c.passCode) << c.setting->format();
        EXPECT_EQ(c.setting->vertexFormatIndex(), c.setting->format());
    }
    // A pass setting without its shader reports the failure.
    cDepthMapSetting empty(40, nullptr);
    empty.initialize();
    EXPECT_FALSE(empty.apply(&context, nullptr, &unit));
}

TEST_F(ShaderSettingApplyTest, VelocityWithTextureBindsItAndWritesItsValue)
{
    cVelocityTextureSetting& v = PassSettings::velocityTexture[0];
    Hw::setAlphaBlendEnable(1);
    Hw::setZWriteEnable(0);
    Hw::setZEnable(0);
    ASSERT_TRUE(v.apply(&context, nullptr, &unit));
    expectReg(pixelReg(184), {0.0f, 0.0f, 1.0f, 0.0f}, "pixel 184");
    EXPECT_EQ(Hw::getStageCache(3).texture, &alphaTexture);
    const Hw::RenderStateCache& rs = Hw::getRenderStateCache();
    EXPECT_EQ(rs.alphaBlendEnable, 0u);
    EXPECT_EQ(rs.zWriteEnable, 1u);
    EXPECT_EQ(rs.zEnable, 1u);
    EXPECT_EQ(Hw::getShader(), &g_ModelShaderVelocityMapNki[0]);
}

TEST_F(ShaderSettingApplyTest, TheModelDepthSettingsLeaveTheVertexFormatAlone)
{
    Hw::setVertexFormat(format(3));
    PassSettings::modelDepth[0].apply(&context, nullptr, &unit);
    EXPECT_EQ(Hw::getShader(), &g_ModelShaderWeightDepth);
    EXPECT_EQ(Hw::getVertexFormat(), format(3));
    EXPECT_TRUE(PassSettings::modelDepth[0].skinned());
}

TEST_F(ShaderSettingApplyTest, TheStencilStepsGiveTheirStateSequence)
{
    cStencilVolumeSetting& st = g_ShaderSettingStencilVolume;
    st.kind = 1;
    st.specular = true;
    st.blend = false;
    platform::nullGraphicsClearLog(*Hw::Device::backend());
    const auto& log = *platform::nullGraphicsLog(*Hw::Device::backend());
    ASSERT_TRUE(st.begin());
    EXPECT_TRUE(st.stencil);
    EXPECT_EQ(Hw::getVertexFormat(), format(35));
    bool cleared = false;
    for (const auto& c : log)
        if (c.kind == platform::GraphicsCallKind::Clear) cleared = c.args[3] == Hw::kClearStencil && c.args[2] == 0;
    EXPECT_TRUE(cleared);
    st.mask();
    const Hw::RenderStateCache& rs = Hw::getRenderStateCache();
    EXPECT_EQ(rs.zEnable, 1u);
    EXPECT_EQ(rs.zWriteEnable, 0u);
    EXPECT_EQ(rs.zFunc, Hw::kCmpLessEqual);
    EXPECT_EQ(rs.stencilMode, 1u);
    EXPECT_EQ(rs.stencilFunc, Hw::kCmpAlways);
    EXPECT_EQ(rs.stencilRef, 1u);
    EXPECT_EQ(rs.stencilMask, 255u);
    EXPECT_EQ(rs.stencilWriteMask, 255u);
    EXPECT_EQ(rs.stencilZFail, 7u);  // INCR
    EXPECT_EQ(rs.colorWriteEnable, 0u);
    EXPECT_EQ(rs.cullMode, Hw::kCullNone);
    EXPECT_EQ(Hw::getShader(), &g_ModelShaderStencilMask);
    st.draw();
    EXPECT_EQ(rs.zEnable, 0u);
    EXPECT_EQ(rs.stencilFunc, 3u);  // EQUAL
    EXPECT_EQ(rs.stencilZFail, Hw::kStencilKeep);
    EXPECT_EQ(rs.colorWriteEnable, 7u);  // RGB, no alpha
    EXPECT_EQ(rs.alphaBlendEnable, 1u);
    EXPECT_EQ(rs.srcBlend, Hw::kBlendOne);
    EXPECT_EQ(rs.destBlend, Hw::kBlendOne);
    EXPECT_EQ(rs.cullMode, 2u);
    EXPECT_EQ(Hw::getShader(), lightVolumeInstance(selectLightVolume(1, true, false, false)));
    st.end();
    EXPECT_EQ(rs.stencilMode, 0u);

    // Mode 3: no stencil; the mask step does nothing and the draw tests
    // depth GREATEREQUAL.
    gScene.eventMode = 3;
    st.blend = true;
    st.begin();
    EXPECT_FALSE(st.stencil);
    Hw::setShader(nullptr);
    Hw::setStencilMode(0);
    st.mask();
    EXPECT_EQ(Hw::getShader(), nullptr);
    EXPECT_EQ(rs.stencilMode, 0u);
    st.draw();
    EXPECT_EQ(rs.zEnable, 1u);
    EXPECT_EQ(rs.zWriteEnable, 0u);
    EXPECT_EQ(rs.zFunc, 7u);  // GREATEREQUAL
    EXPECT_EQ(rs.stencilMode, 0u);
    EXPECT_EQ(rs.srcBlend, Hw::kBlendSrcAlpha);
    EXPECT_EQ(rs.destBlend, Hw::kBlendInvSrcAlpha);
    st.end();
}

// ---- Lookups and the attach step ----

std::vector<uint8_t> listImage(const std::vector<std::string>& names)
{
    cXmlTree tree;
    tree.setNodeName(0, "ShaderSetting");
    for (const std::string& n : names) {
        const int32_t node = tree.addChild(0, "Shader");
        tree.setNodeValue(tree.addChild(node, "shader_name"), n.c_str());
    }
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(tree.writeBinary(bytes));
    return bytes;
}

class ShaderListLookupTest : public ::testing::Test {
protected:
    void TearDown() override { resetShaderList(); }
    void read(const std::vector<std::string>& names)
    {
        const std::vector<uint8_t> image = listImage(names);
        ASSERT_TRUE(cShaderSetting::readScrShaderList(image.data(), uint32_t(image.size())));
    }
};

TEST_F(ShaderListLookupTest, NamesLeadToTheirEntriesOrTheirFallbacks)
{
    read({"abcdefgB", "abcdefghijkl", "short", "Shared"});
    struct Case {
        const char* name;
        uint16_t index;
    };
    const Case cases[] = {
        {"scr", 0}, {"OBJ", 2}, {"abcdefgb", 3}, {"ABCDEFGHIJKL", 4}, {"shared", 6},
        {"unknown0b", 1}, {"unknown0bX", 1}, {"unknown0B", 1}, {"unknownb", 0}, {"unknown0c", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(findShaderSettingIndex(c.name), c.index) << c.name;
    // The empty name reaches the end marker, an entry without setting.
    EXPECT_EQ(findShaderSettingIndex(""), 7);
    EXPECT_EQ(getShaderSetting(findShaderSettingIndex("")), nullptr);
    EXPECT_EQ(findShaderSetting("nothing here"), &g_ShaderSettingObj);
    EXPECT_EQ(findShaderSetting("scr_i"), &g_ShaderSettingScr_I);
    EXPECT_EQ(getScrShaderSetting(), &g_ShaderSettingScr);
    EXPECT_TRUE(isObjShaderName(3));
    EXPECT_FALSE(isObjShaderName(4));
    EXPECT_TRUE(hasLongShaderName(4));
    EXPECT_FALSE(hasLongShaderName(3));
    EXPECT_FALSE(isObjShaderName(9999));
}

TEST_F(ShaderListLookupTest, AttachGivesEveryFileEntryItsFallbackAndInitializesTheBuiltins)
{
    read({"abcdefgB", "abcdefghijkl", "abcdefghijk", "abcdefgb", ""});
    EXPECT_EQ(attachShaderSettings(), 5u);
    const ShaderListEntry* list = shaderList();
    EXPECT_EQ(list[3].setting, &g_ShaderSettingObj);
    EXPECT_EQ(list[4].setting, &g_ShaderSettingScr_I);
    EXPECT_EQ(list[5].setting, &g_ShaderSettingScr);
    EXPECT_EQ(list[6].setting, &g_ShaderSettingScr);  // 'B' only in upper case
    EXPECT_EQ(list[7].setting, &g_ShaderSettingScr);
    EXPECT_EQ(g_ShaderSettingScr.vertexFormatIndex(), 1u);
    EXPECT_EQ(g_ShaderSettingScr_I.vertexFormatIndex(), 27u);
    EXPECT_EQ(g_ShaderSettingObj.vertexFormatIndex(), 7u);
    EXPECT_EQ(findShaderNameOfSetting(&g_ShaderSettingScr_I), std::string("Scr_I"));
    EXPECT_EQ(findShaderNameOfSetting(&g_ShaderSettingObj2), nullptr);
    // An entry of the file without a name is what the empty name finds.
    EXPECT_EQ(findShaderSettingIndex(""), 7);
}

// A scenery-like setting for the factory and the manager.
class NamedSetting : public cShaderSettingModelBase {
public:
    explicit NamedSetting(const char* name) { setShaderName(name); }
    bool apply(const ShaderDrawContext*, const float*, const ShaderParamBlock*) override { return true; }
    void release() override { ++releases; }
    int releases = 0;
};

TEST_F(ShaderListLookupTest, AFactorySettingTakesItsEntryAndReleaseWalksToTheEnd)
{
    read({"one", "two"});
    static NamedSetting first("one");
    first.releases = 0;
    const uint32_t fallbacks = attachShaderSettings([](uint32_t k, const ShaderListEntry&) -> cShaderSetting* {
        return k == 0 ? &first : nullptr;
    });
    EXPECT_EQ(fallbacks, 1u);
    EXPECT_EQ(getShaderSetting(3), &first);
    EXPECT_EQ(findShaderNameOfSetting(&first), std::string("one"));
    releaseShaderSettings();
    EXPECT_EQ(first.releases, 1);
}

// ---- The manager ----

TEST(SpecialShaderNames, TablesStartAsListed)
{
    using namespace SpecialShaderNames;
    EXPECT_STREQ(name(0), "Vfx00_");
    EXPECT_STREQ(name(3), "Vfx30_");
    EXPECT_STREQ(name(4), "Vfx00_XBCXX");
    EXPECT_STREQ(name(5), "Vfx10_XBCXX");
    EXPECT_STREQ(name(8), "Vfx00_XBAXX");
    EXPECT_STREQ(vfxName(0, 4), "Vfx00_XBCSX");
    EXPECT_STREQ(vfxName(3, 127), "Vfx30_SBFAW");
    EXPECT_STREQ(name(4 + 512), "Wtr00_");
    EXPECT_STREQ(name(4 + 512 + 9), "Wtr41_");
    EXPECT_STREQ(name(4 + 512 + 10), "Wtr00_XBCXX");
    EXPECT_STREQ(name(4 + 512 + 11), "Wtr10_XBCXX");
    EXPECT_STREQ(wtrName(0, 95), "Wtr00_XBFAZ");
    EXPECT_STREQ(wtrName(0, 96), "Wtr00_DBCXX");
    EXPECT_STREQ(wtrName(9, 97), "Wtr41_DBAXX");
    EXPECT_STREQ(wtrName(0, 143), "Wtr00_DBFSZ");
    EXPECT_STREQ(name(kCount - 1), "Wtr41_DBFSZ");
    EXPECT_EQ(name(kCount), nullptr);
    EXPECT_EQ(vfxName(4, 0), nullptr);
}

class ShaderSettingManagerTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        manager.clear();
        settings.clear();
    }
    NamedSetting* add(const char* name)
    {
        settings.push_back(std::make_unique<NamedSetting>(name));
        EXPECT_TRUE(manager.addSetting(settings.back().get()));
        return settings.back().get();
    }
    cShaderSettingManager manager;
    std::vector<std::unique_ptr<NamedSetting>> settings;
};

// Words of a parameter record (17 words; word 11 a float).
struct Record {
    uint32_t w[17] = {};
    Record& set(int i, uint32_t v = 1)
    {
        w[i] = v;
        return *this;
    }
    Record& setFloat(float f)
    {
        std::memcpy(&w[11], &f, 4);
        return *this;
    }
};

TEST_F(ShaderSettingManagerTest, SpecialTablesReachTheNamedSettings)
{
    add("plain");                  // 0
    add("Vfx00_XBCXX");            // 1: (0, 0)
    add("Vfx10_xbaxx");            // 2: (1, 1), the variant in any case
    add("xxVfx20_XBCXX");          // 3: holds the prefix but no full name
    add("Wtr31_XBCXX");            // 4: (8, 0)
    add("Wtr00_DBCXX");            // 5: (0, 96)
    add("Vfx00_XBCXX");            // 6: overwrites (0, 0)
    add("vfx00_XBAXX");            // 7: the prefix itself is matched exactly
    manager.buildSpecialIndexTables();
    EXPECT_EQ(manager.vfxIndex(0, 0), 6);
    EXPECT_EQ(manager.vfxIndex(1, 1), 2);
    EXPECT_EQ(manager.vfxIndex(2, 0), cShaderSettingManager::kNoSetting);
    EXPECT_EQ(manager.wtrIndex(8, 0), 4);
    EXPECT_EQ(manager.wtrIndex(0, 96), 5);
    EXPECT_EQ(manager.vfxIndex(0, 1), cShaderSettingManager::kNoSetting);
    EXPECT_EQ(manager.getSetting(8), nullptr);
    EXPECT_EQ(manager.getSetting(0), settings[0].get());

    // Vfx: variant bits and prefix from the words; the flag picks k or k - 1.
    struct Case {
        Record record;
        bool flag;
        int prefix, variant;
        const cShaderSetting* want;
    };
    const Case cases[] = {
        // word 5 set and word 1 set: variant 0; prefix 0.
        {Record{}.set(5).set(1), true, 0, 0, settings[6].get()},
        {Record{}.set(5).set(1), false, 0, 0, settings[5].get()},
        // variant 1: word 6; prefix 1: word 10.
        {Record{}.set(5).set(1).set(6).set(10), true, 1, 1, settings[2].get()},
        {Record{}.set(5).set(1).set(6).set(10), false, 1, 1, settings[1].get()},
        // prefix 2 by the float, an unreached slot: null.
        {Record{}.set(5).set(1).setFloat(0.5f), true, 2, 0, nullptr},
        // every variant bit: 1 + 2 + 4 + 8 + 16 + 32 + 64, prefix 3.
        {Record{}.set(6).set(4).set(0).set(7).set(2).set(10).set(9), true, 3, 127, nullptr},
    };
    for (const Case& c : cases) {
        int p = -1, j = -1;
        cShaderSettingManager::vfxSlot(c.record.w, &p, &j);
        EXPECT_EQ(p, c.prefix);
        EXPECT_EQ(j, c.variant);
        EXPECT_EQ(manager.findVfxSetting(c.record.w, c.flag), c.want) << p << "/" << j;
    }
}

TEST_F(ShaderSettingManagerTest, WtrSlotsFollowTheirWords)
{
    add("Wtr00_XBCXX");  // 0: (0, 0)
    add("Wtr31_XBCXX");  // 1: (8, 0)
    add("Wtr00_DBCXX");  // 2: (0, 96)
    manager.buildSpecialIndexTables();
    struct Case {
        Record record;
        int prefix, variant;
    };
    const Case cases[] = {
        {Record{}.set(6), 0, 0},
        {Record{}, 0, 2},
        {Record{}.set(6).set(7).set(5), 0, 5},
        {Record{}.set(6).set(0).set(8).set(3), 0, 8 + 16 + 32},
        {Record{}.set(6).set(3).set(16), 0, 32 + 16},
        {Record{}.set(6).set(2), 0, 96},
        {Record{}.set(6).set(2).set(8).set(3).set(16), 0, 96 + 8 + 16 + 16},
        {Record{}.set(6).set(12), 1, 0},
        {Record{}.set(6).set(12).set(11), 2, 0},
        {Record{}.set(6).set(12).set(11).set(10), 4, 0},
        {Record{}.set(6).set(12).set(10).set(13), 8, 0},
        {Record{}.set(6).set(13), 5, 0},
    };
    for (const Case& c : cases) {
        int p = -1, j = -1;
        cShaderSettingManager::wtrSlot(c.record.w, &p, &j);
        EXPECT_EQ(p, c.prefix) << c.variant;
        EXPECT_EQ(j, c.variant) << c.prefix;
    }
    EXPECT_EQ(manager.findWtrSetting(Record{}.set(6).set(12).set(10).set(13).w, true), settings[1].get());
    EXPECT_EQ(manager.findWtrSetting(Record{}.set(6).set(2).w, true), settings[2].get());
    EXPECT_EQ(manager.findWtrSetting(Record{}.set(6).w, true), settings[0].get());
    // k - 1 before the first setting: none.
    EXPECT_EQ(manager.findWtrSetting(Record{}.set(6).w, false), nullptr);
    EXPECT_EQ(manager.findWtrSetting(Record{}.w, true), nullptr);  // unreached
}

TEST_F(ShaderSettingManagerTest, AFullArrayRefusesFurtherSettings)
{
    NamedSetting shared("x");
    for (uint32_t i = 0; i < cShaderSettingManager::kCapacity; ++i) ASSERT_TRUE(manager.addSetting(&shared));
    EXPECT_FALSE(manager.addSetting(&shared));
    EXPECT_EQ(manager.count(), cShaderSettingManager::kCapacity);
    EXPECT_EQ(manager.getSetting(cShaderSettingManager::kCapacity), nullptr);
}

TEST_F(ShaderSettingManagerTest, DestroyAllDeletesEverySetting)
{
    static int destroyed = 0;
    struct Counted : NamedSetting {
        Counted() : NamedSetting("c") {}
        ~Counted() override { ++destroyed; }
    };
    destroyed = 0;
    manager.addSetting(new Counted);
    manager.addSetting(new Counted);
    manager.destroyAll();
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(manager.count(), 0u);
}

}  // namespace
