// The scenery shading settings: what a signature record gives (slots,
// roles, texture count, vertex format, constant layout, G-buffer entry),
// the records that are refused, the variants a draw chooses, the per-frame
// and per-draw constants on the null device, the creation from a signature
// file, and the G-buffer variant table's names.
#include "hw/device/DeviceState.h"
#include "hw/device/SceneHooks.h"
#include "hw/device/Texture.h"
#include "hw/device/Shader.h"
#include "hw/device/ModelVertexFormat.h"
#include "hw/shader/GBufferShader.h"
#include "hw/shader/PassShader.h"
#include "hw/shader/ScenerySetting.h"
#include "hw/shader/ShaderSettingRegistry.h"
#include "lib/qtxtools/GameDataWriter.h"
#include "lib/qtxtools/ShaderSignWriter.h"
#include "support/null_device.h"
#include "support/shader_fixture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>

namespace {

std::unique_ptr<cShaderSettingScenery> configured(const char* description, bool* ok = nullptr)
{
    uint8_t bits[qtxtools::ShaderSignWriter::kBitBytes];
    std::string error;
    EXPECT_TRUE(qtxtools::ShaderSignWriter::parse(description, bits, &error)) << error;
    auto s = std::make_unique<cShaderSettingScenery>();
    const bool made = s->configure(bits);
    if (ok) *ok = made;
    return s;
}

// ---- From a record ----

struct TableCase {
    const char* record;
    uint32_t slots, textures, format, material, dynamic, pixel;
    int32_t gbuffer;
};

TEST(ScenerySignatureTest, RecordsGiveTheirSlotsFormatLayoutAndGBufferEntry)
{
    const TableCase cases[] = {
        // Every bit clear: lit with tangents, no texture, the fixed role.
        {"", 0, 2, 9, 3, 13, 16, 36},
        // Skinned: the odd entry of the pair, the skinned format column.
        {"10:01", 0, 2, 13, 3, 13, 16, 37},
        // The fixed arrangement: nine slots whatever else is set.
        {"12:40 0:80", 9, 3, 27, 3, 13, 16, 36},
        // Kind A: seven slots (five with 5:40) and twenty pixel registers.
        {"5:08", 7, 2, 0, 5, 13, 20, -2},
        {"5:08 5:40", 5, 2, 1, 5, 13, 20, -2},
        // Colour 1 and the normal map: format 27 (one coordinate set).
        {"0:80 0:40 1:01", 2, 4, 27, 3, 13, 16, 36},
    };
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.record);
        bool ok = false;
        auto s = configured(c.record, &ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(s->samplerSlotCount(), c.slots);
        EXPECT_EQ(s->textureCount(), c.textures);
        EXPECT_EQ(s->vertexFormatIndex(), c.format);
        EXPECT_EQ(s->materialRegisters(), c.material);
        EXPECT_EQ(s->dynamicRegisters(), c.dynamic);
        EXPECT_EQ(s->pixelRegisterCount(), c.pixel);
        if (c.gbuffer >= 0) EXPECT_EQ(s->gbufferIndex(), c.gbuffer);
        EXPECT_EQ(s->parameterSize(), 4 * (c.slots + 4 * c.pixel));
    }
}

TEST(ScenerySignatureTest, TheAllClearRecordHasTheFixedRoleAndTheRigidPlainGBufferShader)
{
    auto s = configured("");
    EXPECT_EQ(s->role(SceneryRole::kFixed), 11);
    for (int r = 0; r < SceneryRole::kFixed; ++r) EXPECT_EQ(s->role(r), -1) << r;
    EXPECT_EQ(s->gbufferShader(), &GBufferVariants::shaders[36]);
    EXPECT_EQ(s->gbufferPassSetting(), &GBufferVariants::pass(36));
    EXPECT_EQ(s->option(5), 1u);  // lit
    EXPECT_EQ(s->option(7), 0xFFFFFFFEu);  // not instanced: -2
    // Groups: 2 at 0, 1 at 6, 3 at 8, 4 at 10, 5 at 11; no group 6.
    EXPECT_EQ(s->group(2), 0);
    EXPECT_EQ(s->group(1), 6);
    EXPECT_EQ(s->group(3), 8);
    EXPECT_EQ(s->group(4), 10);
    EXPECT_EQ(s->group(5), 11);
    EXPECT_EQ(s->group(6), -1);
    EXPECT_EQ(s->param(8), 1);
    EXPECT_EQ(s->param(4), 2);
    const uint32_t registers[4] = {188, 40, 188, 56};
    const uint32_t sizes[4] = {0, 16, 0, 8};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s->blockRegisters()[i], registers[i]);
        EXPECT_EQ(s->blockSizes()[i], sizes[i]);
    }
}

TEST(ScenerySignatureTest, SlotsTakeTheirAddressingAndTheKindsExtraSlotsAreFilteredWrap)
{
    // Colour 1, environment (clamped) and the clamp texture (clamped).
    auto s = configured("0:80 0:01 0:20 1:01");
    EXPECT_EQ(s->role(SceneryRole::kColour1), 0);
    EXPECT_EQ(s->role(SceneryRole::kEnvironment), 1);
    EXPECT_EQ(s->role(SceneryRole::kClamp), 2);
    EXPECT_EQ(s->samplerEntry(0).addressU, platform::kAddressWrap);
    EXPECT_EQ(s->samplerEntry(1).addressU, platform::kAddressClamp);
    EXPECT_EQ(s->samplerEntry(2).addressV, platform::kAddressClamp);
    EXPECT_EQ(s->samplerEntry(3).minFilter, kListEnd);
    // Kind A without textures: seven slots, all filtered and wrapped.
    auto a = configured("5:08");
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(a->samplerEntry(k).minFilter, platform::kFilterLinear) << k;
        EXPECT_EQ(a->samplerEntry(k).addressU, platform::kAddressWrap) << k;
    }
    EXPECT_EQ(a->samplerEntry(7).minFilter, kListEnd);
}

TEST(ScenerySignatureTest, RecordsPastTheTablesAreRefused)
{
    struct Refusal {
        const char* record;
        bool ok;
    };
    const Refusal cases[] = {
        // Ten sampler slots.
        {"0:80 0:02 0:08 5:40 0:01 5:10 1:40 9:08", false},
        // Seventeen material registers, and sixteen just fitting.
        {"10:80 6:08 6:01 0:20 0:01 3:02 0:02 5:10 2:01 3:80 2:02", false},
        {"10:80 6:08 6:01 0:20 0:01 3:02 0:02 5:10 2:01 2:02", true},
        // Skinned and instanced on the last pair of the tables.
        {"5:02 11:40 0:01 0:10 0:02 11:04 9:10 10:01 11:80", false},
        // Skinned and instanced elsewhere: the entry after the pair.
        {"10:01 11:80", true},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.record);
        bool ok = !c.ok;
        auto s = configured(c.record, &ok);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(s->refused(), !c.ok);
        if (!c.ok) EXPECT_FALSE(s->createShaders(nullptr, nullptr, nullptr, nullptr));
    }
    auto both = configured("10:01 11:80");
    EXPECT_EQ(both->gbufferIndex(), 38);
}

TEST(ScenerySignatureTest, GarbledRecordsStayWithinTheTables)
{
    std::mt19937 random(7);
    for (int n = 0; n < 5000; ++n) {
        uint8_t record[cShaderSettingScenery::kRecordSize];
        for (uint8_t& b : record) b = uint8_t(random());
        cShaderSettingScenery s;
        if (!s.configure(record)) continue;
        ASSERT_LE(s.samplerSlotCount(), uint32_t(cShaderSettingScenery::kMaxSlots));
        ASSERT_LE(s.materialRegisters(), 16u);
        ASSERT_LE(s.dynamicRegisters(), 16u);
        ASSERT_LT(s.gbufferIndex(), GBufferVariants::kCount);
        for (int r = 0; r < SceneryRole::kCount; ++r) ASSERT_LT(s.role(r), 12);
    }
}

TEST(ScenerySignatureTest, VariantNamesFollowTheirCodes)
{
    struct Name {
        int entry;
        const char* pixel;
        const char* vertex;
    };
    const Name cases[] = {
        {114, "gbuffer_xxdsx", "gbuffer_xxcxx"},     // code 57
        {36, "gbuffer_xxxxx", "gbuffer_xxxxx"},      // code 18, rigid
        {37, "gbuffer_xxxxx", "gbuffer_xbxxx"},      // skinned
        {204, "gbufferacc_xxxxx", "gbuffer_xxxxx"},  // acc code 6
        {196, "gbufferacc_wxxox", "gbuffer_xxxxx"},  // 'w' takes 'x' in the acc family
        {4, "gbuffer_wxxdx", "gbuffer_sxxxx"},       // and 's' in the plain family
    };
    for (const Name& c : cases) {
        char pixel[24], vertex[24];
        ASSERT_TRUE(GBufferVariants::pixelName(c.entry, pixel));
        ASSERT_TRUE(GBufferVariants::vertexName(c.entry, vertex));
        EXPECT_STREQ(pixel, c.pixel) << c.entry;
        EXPECT_STREQ(vertex, c.vertex) << c.entry;
    }
    char out[24];
    EXPECT_FALSE(GBufferVariants::pixelName(288, out));
    EXPECT_EQ(GBufferVariants::pass(0).format(), 28u);
    EXPECT_EQ(GBufferVariants::pass(1).format(), 34u);
    uint32_t mask = 0;
    ASSERT_TRUE(GBufferVariants::pixelName(196, out));
    ASSERT_TRUE(GBufferFeature::maskOfVariant(out, &mask));
    EXPECT_EQ(mask, 424u);
}

// ---- Drawing on the null device ----

struct SceneDouble {
    int32_t eventMode = 0;
    bool gbuffer = false;
    int32_t anisotropy = 1;
    Hw::SceneryRendererValues values;
};
SceneDouble gScene;

class SceneryDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(testsupport::startNullDevice(64, 64));
        ASSERT_TRUE(g_ModelVertexFormatTable.create());
        gScene = SceneDouble{};
        Hw::SceneHooks h;
        h.eventMode = [] { return gScene.eventMode; };
        h.gbufferPassActive = [] { return gScene.gbuffer; };
        h.anisotropyLevel = [] { return gScene.anisotropy; };
        h.sceneryValues = []() -> Hw::SceneryRendererValues* { return &gScene.values; };
        Hw::installSceneHooks(h);
        vs = testsupport::shaderFile(0, {testsupport::floatConstant("g_WorldViewProj", 16, 4)});
        ps = testsupport::shaderFile(1, {testsupport::samplerConstant("g_Colour1", 0)});
        const Hw::ShaderCode v{vs.data(), vs.size(), "s.vso"}, p{ps.data(), ps.size(), "s.pso"};
        for (Hw::cShader* s : {&normal, &event, &rain}) ASSERT_TRUE(s->create(v, p));
    }
    void TearDown() override
    {
        for (Hw::cShader* s : {&normal, &event, &rain}) s->release();
        g_ModelVertexFormatTable.release();
        Hw::installSceneHooks(Hw::SceneHooks{});
        Hw::finalize();
    }

    const float* pixelReg(uint32_t r) const { return Hw::pixelConstantShadow() + r * 4; }
    const float* vertexReg(uint32_t r) const { return Hw::vertexConstantShadow() + r * 4; }
    void expectReg(const float* got, std::initializer_list<float> want, const char* what) const
    {
        int i = 0;
        for (float w : want) EXPECT_FLOAT_EQ(got[i++], w) << what << " component " << i - 1;
    }

    std::string vs, ps;
    Hw::cShader normal, event, rain;
    ShaderParamBlock block;
    ShaderDrawContext context;
    float colours[8] = {1, 1, 1, 1, 1, 1, 1, 1};
};

TEST_F(SceneryDrawTest, TheVariantFollowsEventModeAndTheRainCondition)
{
    auto s = configured("0:80 1:01");
    ASSERT_TRUE(s->createShaders(&normal, &normal, &event, &rain));
    EXPECT_EQ(s->variantCount(), 2u);
    struct Case {
        int32_t mode;
        uint32_t flags;
        bool passSwitch;
        int variant;
    };
    const Case cases[] = {
        {0, 0, false, 0},
        {3, 0, false, 1},
        {0, Hw::SceneryRendererValues::kFlagEventLights, false, 1},
        {3, Hw::SceneryRendererValues::kFlagRain, false, 2},
        {3, Hw::SceneryRendererValues::kFlagRain, true, 1},
        {0, Hw::SceneryRendererValues::kFlagRain, false, 2},
    };
    for (const Case& c : cases) {
        gScene.eventMode = c.mode;
        gScene.values.flags = c.flags;
        gScene.values.passSwitch = c.passSwitch;
        ASSERT_TRUE(s->apply(&context, colours, &block));
        EXPECT_EQ(s->chosenVariant(), c.variant) << c.mode << " " << c.flags << " " << c.passSwitch;
        EXPECT_EQ(Hw::getShader(), &s->modelShader(c.variant));
    }
    // Only an event variant counts: a rain shader alone adds none.
    auto rainOnly = configured("0:80 1:01");
    ASSERT_TRUE(rainOnly->createShaders(&normal, &normal, nullptr, &rain));
    EXPECT_EQ(rainOnly->variantCount(), 0u);
    gScene.eventMode = 3;
    ASSERT_TRUE(rainOnly->apply(&context, colours, &block));
    EXPECT_EQ(rainOnly->chosenVariant(), 0);
    // Without both records nothing is made.
    EXPECT_FALSE(configured("")->createShaders(nullptr, nullptr, &event, nullptr));
}

TEST_F(SceneryDrawTest, CreatedVariantsSampleTheirSlotsLinearWithoutSrgbAndTakeTheAnisotropy)
{
    auto s = configured("0:80 0:01 1:01");
    ASSERT_TRUE(s->createShaders(&normal, &normal, &event, nullptr));
    const Hw::SamplerHandle& colour = s->modelShader(0).sampler(0);
    EXPECT_EQ(colour.sampler, 0u);
    EXPECT_EQ(colour.state & 0x80000000u, 0u);
    EXPECT_EQ(ModelSamplerState::field(s->modelShader(0).sampler(1).state, ModelSamplerState::kAddressUShift),
              platform::kAddressClamp);
    s->applyAnisotropy(4);
    const uint32_t state = s->modelShader(1).sampler(0).state;
    EXPECT_EQ(ModelSamplerState::field(state, ModelSamplerState::kAnisotropyShift,
                                       ModelSamplerState::kAnisotropyMask),
              4u);
    EXPECT_EQ(ModelSamplerState::field(state, ModelSamplerState::kMinShift), platform::kFilterAnisotropic);
    // The environment role gets anisotropy 0.
    EXPECT_EQ(ModelSamplerState::field(s->modelShader(0).sampler(1).state, ModelSamplerState::kAnisotropyShift,
                                       ModelSamplerState::kAnisotropyMask),
              0u);
}

TEST_F(SceneryDrawTest, SettingTheStoredAnisotropyLevelAgainDoesNothing)
{
    forgetShaderAnisotropyLevel();
    setShaderAnisotropyLevel(4);
    EXPECT_EQ(shaderAnisotropyLevel(), 4);
    cModelShaderZMapNki& z = g_ModelShaderZMapNki[0];
    EXPECT_EQ(z.cutout().anisotropy, 4);
    // The cut-out shader forgets what it took: the same level again does
    // not reach it, another level does.
    z.cutout().anisotropy = -1;
    setShaderAnisotropyLevel(4);
    EXPECT_EQ(z.cutout().anisotropy, -1);
    setShaderAnisotropyLevel(2);
    EXPECT_EQ(z.cutout().anisotropy, 2);
    forgetShaderAnisotropyLevel();
}

TEST_F(SceneryDrawTest, P7AndGroupSixAreAdjustedOnlyWhenPresent)
{
    // Kind A: P4 at 1 and P7 at 2.
    auto a = configured("5:08");
    ASSERT_EQ(a->param(7), 2);
    struct P7Case {
        float in[4], out[4];
    };
    const P7Case cases[] = {
        {{-0.5f, 2, 3, 4}, {1, 2, 0, 4}},
        {{0.5f, 2, 3, 4}, {0.5f, 2, 3, 0.25f}},
        {{0.5f, 2, 3, 0}, {0.5f, 2, 3, 0}},
    };
    for (const P7Case& c : cases) {
        block.staging[2][0] = c.in[0];
        block.staging[2][1] = c.in[1];
        block.staging[2][2] = c.in[2];
        block.staging[2][3] = c.in[3];
        a->prepareDraw(&block, nullptr, &context);
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(block.staging[2][i], c.out[i]) << i;
    }
    // Without group 6 the material part is the parameter data as it is.
    float data[16][4] = {};
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 4; ++c) data[r][c] = 0.25f * float(r) + 0.01f * float(c);
    block.parameterData = data;
    auto plain = configured("");
    plain->prepareDraw(&block, nullptr, &context);
    for (uint32_t r = 0; r < plain->materialRegisters(); ++r)
        for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(block.staging[r][c], data[r][c]);
    // With group 6 (0:20, flag set) its y becomes 2y - 1 and its x takes the
    // w of dynamic group 2 register 0 (no light record: unchanged).
    auto g6 = configured("0:20");
    const int32_t g = g6->group(6);
    ASSERT_GE(g, 0);
    block.staging[16 + g6->group(2)][3] = 0.5f;
    g6->prepareDraw(&block, nullptr, &context);
    EXPECT_FLOAT_EQ(block.staging[g][0], data[g][0] * 0.5f);
    EXPECT_FLOAT_EQ(block.staging[g][1], 2.0f * data[g][1] - 1.0f);
}

TEST_F(SceneryDrawTest, TheColourAnimationReachesItsFullScaleAtSixtyAndWraps)
{
    auto s = configured("4:04");
    ASSERT_EQ(s->param(6), 2);
    float data[16][4] = {};
    data[2][0] = 0.5f;
    data[2][1] = 0.25f;
    data[3][0] = 3.0f;
    data[3][1] = 5.0f;
    data[3][2] = 7.0f;
    data[3][3] = 2.0f;  // w: the period is 60 x 2
    block.parameterData = data;
    block.scenery.animationTime = 60.0f;
    s->prepareDraw(&block, nullptr, &context);
    EXPECT_FLOAT_EQ(block.scenery.animationTime, -60.0f);
    expectReg(block.staging[50], {3.0f, 5.0f, 7.0f, 0.0f}, "full scale");
    EXPECT_FLOAT_EQ(block.scenery.scrollSpeed[0], 0.5f);
    EXPECT_FLOAT_EQ(block.scenery.scrollSpeed[1], 0.25f);
    block.scenery.animationTime = 30.0f;
    s->prepareDraw(&block, nullptr, &context);
    expectReg(block.staging[50], {2.0f, 3.0f, 4.0f, 0.0f}, "half way");
}

TEST_F(SceneryDrawTest, AnOpaqueColourLosesItsAlphaUnlessAConditionHolds)
{
    struct Case {
        const char* record;
        uint32_t renderFlags;
        bool keep;
        float w;
    };
    const Case cases[] = {
        {"", 0, false, 0.0f},      {"", 0x2000, false, 1.0f}, {"1:10", 0, false, 1.0f},
        {"1:08", 0, false, 1.0f},  {"5:02", 0, false, 1.0f},  {"", 0, true, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        auto s = configured(c.record);
        ASSERT_TRUE(s->createShaders(&normal, &normal, nullptr, nullptr));
        block.renderFlags = c.renderFlags;
        gScene.values.keepOpaqueAlpha = c.keep;
        ASSERT_TRUE(s->apply(&context, colours, &block));
        EXPECT_FLOAT_EQ(pixelReg(77)[3], c.w) << c.renderFlags << " " << c.keep;
    }
    // Another alpha stays as it is.
    auto s = configured("");
    ASSERT_TRUE(s->createShaders(&normal, &normal, nullptr, nullptr));
    block.renderFlags = 0;
    gScene.values.keepOpaqueAlpha = false;
    colours[3] = 0.5f;
    ASSERT_TRUE(s->apply(&context, colours, &block));
    EXPECT_FLOAT_EQ(pixelReg(77)[3], 0.5f);
}

TEST_F(SceneryDrawTest, AForwardDrawUploadsItsThreeBlocksAndBindsItsTextures)
{
    auto s = configured("0:80 1:01");
    ASSERT_TRUE(s->createShaders(&normal, &normal, nullptr, nullptr));
    float data[16][4] = {};
    data[0][0] = 0.5f;
    data[0][1] = 0.25f;
    data[0][2] = 1.0f;
    data[0][3] = 1.0f;
    block.parameterData = data;
    block.scenery.position[0] = 0.125f;
    Hw::DeviceTexture texture;
    Hw::cTextureInstance entry;
    entry.texture = &texture;
    block.samplers[0] = &entry;
    // Light vectors of the draw context reach dynamic groups 2 and 4.
    SceneLightRecord record;
    context.lightRecord = &record;
    for (int v = 0; v < 9; ++v) context.vectors[v] = {float(v), 1.0f, 2.0f, 4.0f};
    const float tint[8] = {0.5f, 0.5f, 0.5f, 1.0f, 1.0f, 0.5f, 0.25f, 1.0f};
    s->prepareDraw(&block, nullptr, &context);
    ASSERT_TRUE(s->apply(&context, tint, &block));
    EXPECT_EQ(Hw::getShader(), &s->modelShader(0));
    EXPECT_EQ(Hw::getStageCache(0).texture, &texture);
    expectReg(pixelReg(40), {0.5f, 0.25f, 1.0f, 1.0f}, "material part");
    // Dynamic group 2 at 61: vectors 2, 1, 6, 4, 5, 3 (w of 2 and 4 inverted).
    expectReg(pixelReg(61), {2.0f, 1.0f, 2.0f, 4.0f}, "group 2 register 0");
    expectReg(pixelReg(63), {6.0f, 1.0f, 2.0f, 0.25f}, "group 2 register 2");
    expectReg(vertexReg(188), {6.0f, 1.0f, 2.0f, 0.25f}, "vertex 188");
    // Group 4 (position 10) is vector 0.
    expectReg(pixelReg(71), {0.0f, 1.0f, 2.0f, 4.0f}, "group 4");
    // Fixed block: offsets, colour x tint (w 1 becomes 0), tint.
    expectReg(pixelReg(76), {0.125f, 0.0f, 0.0f, 0.0f}, "offsets");
    expectReg(pixelReg(77), {0.5f, 0.25f, 0.125f, 0.0f}, "colour");
    entry.texture = nullptr;  // the test's texture, not the entry's to free
}

TEST_F(SceneryDrawTest, TheGBufferPassWritesItsConstantsInstead)
{
    gScene.gbuffer = true;
    // Option 12: register 41 is (0, 0, 0.005, 0).
    auto o12 = configured("2:04 0:80 1:01");
    ASSERT_TRUE(o12->createShaders(&normal, &normal, nullptr, nullptr));
    ASSERT_TRUE(o12->apply(&context, colours, &block));
    expectReg(pixelReg(41), {0.0f, 0.0f, 0.005f, 0.0f}, "option 12");
    expectReg(pixelReg(44), {0.0f, 1.0f, 1.0f, 0.0f}, "option 12 register 44");
    expectReg(vertexReg(186), {0.0f, 1.0f, 1.0f, 0.0f}, "option 12 vertex 186");
    // A plain draw: the material colour with group 4, scroll, no mask.
    auto s = configured("0:80 0:02 1:01");
    ASSERT_TRUE(s->createShaders(&normal, &normal, nullptr, nullptr));
    float data[16][4] = {};
    data[0][0] = 0.5f;
    data[0][1] = 0.5f;
    data[0][2] = 0.5f;
    block.parameterData = data;
    block.scenery.position[0] = 0.25f;
    block.scenery.position[1] = 0.75f;
    SceneLightRecord record;
    context.lightRecord = &record;
    context.vectors[0] = {0.5f, 1.0f, 2.0f, 1.0f};
    s->prepareDraw(&block, nullptr, &context);
    ASSERT_TRUE(s->apply(&context, colours, &block));
    expectReg(pixelReg(41), {0.0f, 0.0f, 0.005f, 0.0f}, "no group 6, no mask");
    expectReg(pixelReg(191), {0.25f, 0.5f, 1.0f, 0.0f}, "colour k");
    expectReg(vertexReg(191), {0.25f, 0.5f, 1.0f, 0.0f}, "vertex colour k");
    expectReg(pixelReg(49), {0.25f, 0.75f, 1.0f, 1.0f}, "scroll with colour 2");
    expectReg(pixelReg(48), {1.0f, 0.0f, 0.0f, 0.0f}, "no P7");
    expectReg(pixelReg(47), {1.0f, 1.0f, 1.0f, 1.0f}, "register 47");
}

// ---- Creation from the files ----

TEST(ScenerySettingsCreationTest, TheGeneratedFilesGiveOneSettingPerEntryAndShortFilesAreSafe)
{
    const std::string list = qtxtools::makeShaderSettingBxm();
    ASSERT_TRUE(cShaderSetting::readScrShaderList(list.data(), uint32_t(list.size())));
    std::string sign;
    ASSERT_TRUE(qtxtools::makeShaderSignDat(sign));
    ASSERT_EQ(sign.size() % cShaderSettingScenery::kRecordSize, 0u);
    const uint32_t entries = shaderListCount() - kShaderListBuiltins;
    const size_t records = sign.size() / cShaderSettingScenery::kRecordSize;
    ASSERT_LE(records, entries);

    // Whole, cut inside a record, and empty: one setting per entry each time;
    // the entries past the whole records are refused.
    for (size_t size : {sign.size(), sign.size() - 1, size_t(0)}) {
        SCOPED_TRACE(size);
        // A copy of exactly `size` bytes, so a read past it shows.
        std::unique_ptr<uint8_t[]> image(new uint8_t[size ? size : 1]);
        std::memcpy(image.get(), sign.data(), size);
        EXPECT_EQ(g_ShaderSettingManager.createScenerySettings(image.get(), size, nullptr), entries);
        const size_t whole = size / cShaderSettingScenery::kRecordSize;
        for (uint32_t k = 0; k < entries; ++k) {
            auto* s = dynamic_cast<cShaderSettingScenery*>(g_ShaderSettingManager.getSetting(k));
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->refused(), k >= whole) << k;
        }
        g_ShaderSettingManager.destroyAll();
    }
    resetShaderList();
}

}  // namespace

namespace {

TEST_F(SceneryDrawTest, EventScenesSetOptionFourteenForSettingsWithP12)
{
    auto s = configured("3:20");
    ASSERT_GE(s->param(12), 0);
    EXPECT_EQ(s->option(14), 0u);
    s->prepareDraw(&block, nullptr, &context);
    EXPECT_EQ(s->option(14), 0u);
    gScene.eventMode = 3;
    s->prepareDraw(&block, nullptr, &context);
    EXPECT_EQ(s->option(14), 1u);
    auto plain = configured("");
    plain->prepareDraw(&block, nullptr, &context);
    EXPECT_EQ(plain->option(14), 0u);
}

}  // namespace

namespace {

// The G-buffer pass: the setting's textures go to its variant instance's
// sampler slots by role, the instance's pass setting makes it current, and
// the anisotropy reaches its colour slots.
TEST_F(SceneryDrawTest, TheGBufferPassBindsTheRolesToTheVariantInstance)
{
    std::vector<qtxtools::ShaderTableEntry> table;
    uint16_t reg = 0;
    for (int slot = 0; slot < cModelShaderGBuffer::kSamplerSlots; ++slot)
        table.push_back(testsupport::samplerConstant(gbufferSamplerName(slot), reg++));
    for (int slot = 0; slot < cModelShaderGBuffer::kConstantSlots; ++slot)
        if (const char* name = gbufferConstantName(slot)) table.push_back(testsupport::floatConstant(name, uint16_t(40 + slot)));
    const std::string gps = testsupport::shaderFile(1, table);
    Hw::cShader gbufferSource;
    ASSERT_TRUE(gbufferSource.create({vs.data(), vs.size(), "g.vso"}, {gps.data(), gps.size(), "g.pso"}));

    auto s = configured("0:80 0:02 1:01");
    const int32_t index = s->gbufferIndex();
    char name[24];
    ASSERT_TRUE(GBufferVariants::pixelName(index, name));
    EXPECT_STREQ(name, "gbuffer_xxxxb");
    uint32_t mask = 0;
    ASSERT_TRUE(GBufferFeature::maskOfVariant(name, &mask));
    cModelShaderGBufferFeature& instance = GBufferVariants::shaders[index];
    ASSERT_TRUE(instance.create(&gbufferSource, &gbufferSource, mask));
    ASSERT_TRUE(s->createShaders(&normal, &normal, nullptr, nullptr));

    Hw::DeviceTexture textures[2];
    Hw::cTextureInstance entries[2];
    for (int i = 0; i < 2; ++i) {
        entries[i].texture = &textures[i];
        block.samplers[i] = &entries[i];
    }
    gScene.gbuffer = true;
    gScene.anisotropy = 4;
    ASSERT_TRUE(s->apply(&context, colours, &block));
    EXPECT_EQ(Hw::getShader(), &instance);
    EXPECT_EQ(Hw::getStageCache(instance.samplerSlot(0).sampler).texture, &textures[0]);
    EXPECT_EQ(Hw::getStageCache(instance.samplerSlot(1).sampler).texture, &textures[1]);
    EXPECT_EQ(ModelSamplerState::field(instance.samplerSlot(0).state, ModelSamplerState::kAnisotropyShift,
                                       ModelSamplerState::kAnisotropyMask),
              4u);
    for (auto& e : entries) e.texture = nullptr;
    instance.release();
    gbufferSource.release();
}

}  // namespace

namespace {

// Water materials (switches S5 and S9): the material's water block reaches
// staging registers 40-49 and from there the wave registers; the wave phase
// goes back to the renderer.
TEST_F(SceneryDrawTest, WaterMaterialsFeedTheWaveRegisters)
{
    auto s = configured("5:80 1:20");
    ASSERT_TRUE(s->switchOn(5) && s->switchOn(9));
    ASSERT_TRUE(s->createShaders(&normal, &normal, nullptr, nullptr));
    for (int i = 0; i < 36; ++i) block.scenery.waterBlock[i] = 0.01f * float(i);
    for (int i = 0; i < 4; ++i) block.scenery.waterExtra[i] = 2.0f + float(i);
    gScene.values.globalTime = 10.0f;
    s->prepareDraw(&block, nullptr, &context);
    ASSERT_TRUE(s->apply(&context, colours, &block));
    // t = (1 - 0.19) x 100 = 81; register 41 w 0.07, register 42 w 0.11.
    EXPECT_NEAR(gScene.values.wavePhase, 81.0f * 0.07f, 1e-4f);
    expectReg(vertexReg(192), {2.0f, 3.0f, 4.0f, 5.0f}, "vertex 192");
    expectReg(vertexReg(187), {0.28f, 0.29f, 0.30f, 0.31f}, "vertex 187");
    expectReg(vertexReg(188), {0.06f, 0.0f, 0.0f, 0.0f}, "vertex 188");
    expectReg(pixelReg(191), {0.12f, 0.13f, 0.14f, 0.15f}, "pixel 191");
    EXPECT_NEAR(vertexReg(190)[3], (0.11f + 10.0f) * 0.07f, 1e-5f);
    EXPECT_NEAR(pixelReg(190)[3], (81.0f + 0.11f) * 0.07f, 1e-4f);
}

}  // namespace
