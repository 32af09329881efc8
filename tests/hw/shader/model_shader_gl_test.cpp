// The model programs of shaders/ drawn on OpenGL (SDL's offscreen driver)
// through the model vertex formats, read back at sampled pixels: the rigid
// lit shader with a texture and a colour (directly and through the "Scr"
// setting and view slot 0), the skinned one bending a strip, and a scenery
// setting made from a signature with the scenery programs.
#include "hw/device/Device.h"
#include "hw/device/DeviceState.h"
#include "hw/device/ModelVertexFormat.h"
#include "hw/device/SceneHooks.h"
#include "hw/device/ShaderSetting.h"
#include "hw/device/Texture.h"
#include "hw/device/VertexBuffer.h"
#include "hw/shader/ModelShader.h"
#include "hw/shader/GBufferShader.h"
#include "hw/shader/LightVolumeShader.h"
#include "hw/shader/PassShader.h"
#include "hw/shader/ScenerySetting.h"
#include "hw/shader/ShaderSettingRegistry.h"
#include "lib/qtxtools/ShaderPackWriter.h"
#include "lib/qtxtools/ShaderSignWriter.h"
#include "lib/qtxtools/TextureWriter.h"
#include "platform/gfx.h"
#include "support/temp_dir.h"
#include "system/math/Matrix.h"
#include "system/window/OsWindow.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using testsupport::ScopedEnv;

namespace {

constexpr int kSize = 64;

// One vertex of stream 0 (32 bytes): position, texture set 0 (half floats,
// zero here), blend indices and weights.
struct Vertex {
    float x, y, z;
    uint16_t u = 0, v = 0;
    uint8_t pad[8] = {};
    uint8_t indices[4] = {};
    uint8_t weights[4] = {};
};
static_assert(sizeof(Vertex) == 32);

class ModelShaderGl : public ::testing::Test {
public:
    testsupport::TempDir runtime;
    ScopedEnv rt{"XDG_RUNTIME_DIR", runtime.path()};
    ScopedEnv video{"SDL_VIDEODRIVER", std::string("offscreen")};
    ScopedEnv gfx{"QTX_GRAPHICS", std::nullopt};

    void SetUp() override
    {
        ASSERT_TRUE(HW::OsWindow::initialize());
        Hw::LayerDesc desc;
        desc.width = kSize;
        desc.height = kSize;
        ASSERT_TRUE(Hw::initialize(&desc, nullptr));
        ASSERT_EQ(Hw::Device::backend()->kind(), platform::GraphicsKind::OpenGL) << "no OpenGL 4.5";
        HW::OsWindow::setClientSize(kSize, kSize);
        qtxtools::ShaderPackWriter pack;
        std::string error;
        ASSERT_TRUE(pack.addFolder(qtxtools::defaultShaderFolder(), &error) && pack.buildPackage(package, &error))
            << error;
        ASSERT_TRUE(g_ModelShaderPackage.setArchive(0, package.data(), package.size()));
        ASSERT_TRUE(formats.create());
        const std::string dds = qtxtools::makeDdsArgb(1, 1, {0xFF00FFFFu});  // cyan
        ASSERT_TRUE(texture.createFromDds(dds.data(), dds.size(), false));
        const float normals[12] = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1};
        std::vector<float> manyNormals;
        for (int i = 0; i < 6; ++i) manyNormals.insert(manyNormals.end(), normals, normals + 3);
        ASSERT_TRUE(normalBuffer.create(manyNormals.data(), 12, 6, 0));
    }
    void TearDown() override
    {
        g_ModelShaderFixed.release();
        g_ModelShaderWeight.release();
        texture.release();
        formats.release();
        g_ModelShaderPackage.clear();
        Hw::finalize();
        HW::OsWindow::terminate();
        HW::OsWindow::resetForTests();
    }
    uint32_t pixel(int x, int y)
    {
        std::vector<uint32_t> p;
        EXPECT_TRUE(Hw::Device::backend()->readPixels(x, y, 1, 1, p));
        return p.empty() ? 0 : p[0] & 0x00FFFFFFu;
    }
    void begin()
    {
        ASSERT_TRUE(Hw::beginFrame());
        ASSERT_TRUE(Hw::clear(0xFF0000FFu, 1.0f, 0, Hw::kClearTarget | Hw::kClearZBuffer | Hw::kClearStencil));
        Hw::cMatrix identity{};
        for (int i = 0; i < 4; ++i) identity.m[i][i] = 1.0f;
        ASSERT_TRUE(Hw::setVertexShaderMatrix(8, identity));  // the camera's view-projection
    }
    void draw(const std::vector<Vertex>& vertices, int format)
    {
        Hw::cVertexBuffer v;
        ASSERT_TRUE(v.create(vertices.data(), sizeof(Vertex), uint32_t(vertices.size()), 0));
        Hw::setVertexFormat(formats.getFormat(format));
        ASSERT_TRUE(Hw::setStreamSource(0, &v));
        ASSERT_TRUE(Hw::setStreamSource(2, &normalBuffer));
        ASSERT_TRUE(Hw::drawPrimitiveAuto(platform::kPrimTriangleList));
        ASSERT_TRUE(Hw::setStreamSource(0, nullptr));
        ASSERT_TRUE(Hw::setStreamSource(2, nullptr));
    }

    std::string package;
    cModelVertexFormatTable formats;
    Hw::cTextureInstance texture;
    Hw::cVertexBuffer normalBuffer;
};

Vertex at(float x, float y, uint8_t bone = 0)
{
    Vertex v{x, y, 0.5f};
    v.indices[0] = bone;
    v.weights[0] = 255;
    return v;
}

}  // namespace

TEST_F(ModelShaderGl, FixedDrawsTexturedWithItsColourInFormat1)
{
    const Hw::ShaderCode vs = findModelShaderCode("ModelShaderFixed.vso");
    const Hw::ShaderCode ps = findModelShaderCode("ModelShaderFixed.pso");
    ASSERT_TRUE(g_ModelShaderFixed.create(&vs, &ps));
    begin();
    Hw::cMatrix world{};
    for (int i = 0; i < 4; ++i) world.m[i][i] = 1.0f;
    world.m[3][0] = -1.0f;  // moved left: the quad covers the left half
    ASSERT_TRUE(Hw::setShaderMatrix(&g_ModelShaderFixed.worldViewProj(), world));
    ASSERT_TRUE(g_ModelShaderFixed.setMaterialColor(0xFFFFFF00u));  // yellow times cyan: green
    ASSERT_TRUE(g_ModelShaderFixed.setTextureEntry(&texture));
    Hw::setShader(&g_ModelShaderFixed);
    draw({at(0, -1), at(0, 1), at(1, 1), at(0, -1), at(1, 1), at(1, -1)}, 1);
    ASSERT_TRUE(Hw::endScene());
    EXPECT_EQ(pixel(8, 32), 0x00FF00u);
    EXPECT_EQ(pixel(24, 8), 0x00FF00u);
    EXPECT_EQ(pixel(40, 32), 0x0000FFu);
}

// Through the "Scr" setting and view slot 0: the slot's view-projection
// from a camera double (half size), the world matrix at vertex register 16.
TEST_F(ModelShaderGl, ScrDrawsThroughViewSlotZero)
{
    const Hw::ShaderCode vs = findModelShaderCode("ModelShaderFixed.vso");
    const Hw::ShaderCode ps = findModelShaderCode("ModelShaderFixed.pso");
    ASSERT_TRUE(g_ModelShaderFixed.create(&vs, &ps));
    ASSERT_TRUE(g_ModelVertexFormatTable.create());
    g_ShaderSettingScr.initialize();
    static Hw::CameraProjFields camera;
    camera = Hw::CameraProjFields{};
    MatrixScaling(&camera.viewProjection, 0.5f, 0.5f, 1.0f);
    Hw::SceneHooks hooks;
    hooks.cameraProj = [](int) { return &camera; };
    Hw::installSceneHooks(hooks);
    begin();
    Hw::updateViews();
    ASSERT_TRUE(Hw::setView(0));
    ASSERT_TRUE(Hw::uploadView());
    Hw::cMatrix world;
    MatrixTranslation(&world, -1.0f, 0.0f, 0.0f);  // the quad x 0..1 moves to -1..0
    ASSERT_TRUE(Hw::setVertexShaderMatrix(16, world));
    ShaderParamBlock unit;
    unit.diffuse = &texture;
    const float yellow[4] = {1.0f, 1.0f, 0.0f, 1.0f};  // times cyan: green
    ASSERT_TRUE(g_ShaderSettingScr.apply(nullptr, yellow, &unit));
    EXPECT_EQ(Hw::getVertexFormat(), g_ModelVertexFormatTable.getFormat(1));
    Hw::cVertexBuffer v;
    const std::vector<Vertex> quad = {at(0, -1), at(0, 1), at(1, 1), at(0, -1), at(1, 1), at(1, -1)};
    ASSERT_TRUE(v.create(quad.data(), sizeof(Vertex), uint32_t(quad.size()), 0));
    ASSERT_TRUE(Hw::setStreamSource(0, &v));
    ASSERT_TRUE(Hw::setStreamSource(2, &normalBuffer));
    ASSERT_TRUE(Hw::drawPrimitiveAuto(platform::kPrimTriangleList));
    ASSERT_TRUE(Hw::setStreamSource(0, nullptr));
    ASSERT_TRUE(Hw::setStreamSource(2, nullptr));
    ASSERT_TRUE(Hw::endScene());
    Hw::installSceneHooks(Hw::SceneHooks{});
    Hw::resetViews();
    g_ModelVertexFormatTable.release();
    // World x -1..0, y -1..1, halved: pixels x 16..32, y 16..48.
    EXPECT_EQ(pixel(24, 32), 0x00FF00u);
    EXPECT_EQ(pixel(18, 18), 0x00FF00u);
    EXPECT_EQ(pixel(8, 32), 0x0000FFu);
    EXPECT_EQ(pixel(40, 32), 0x0000FFu);
    EXPECT_EQ(pixel(24, 8), 0x0000FFu);
    EXPECT_EQ(pixel(24, 56), 0x0000FFu);
}

TEST_F(ModelShaderGl, WeightBendsATwoBoneStrip)
{
    const Hw::ShaderCode vs = findModelShaderCode("ModelShaderWeight.vso");
    const Hw::ShaderCode ps = findModelShaderCode("ModelShaderFixed.pso");
    ASSERT_TRUE(g_ModelShaderWeight.create(&vs, &ps));
    begin();
    // Bone 0 in place, bone 1 moved right by 1.0 (4x3: the matrix columns).
    const float bones[24] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0,  //
                             1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0};
    ASSERT_TRUE(setBonePalette(bones, 2));
    ASSERT_TRUE(g_ModelShaderWeight.setMaterialColor(0xFFFFFFFFu));
    ASSERT_TRUE(g_ModelShaderWeight.setTextureEntry(&texture));
    Hw::setShader(&g_ModelShaderWeight);
    // A strip from y = -1 to 1 at x -1..-0.5: its top edge follows bone 1.
    draw({at(-1, -1), at(-1, 1, 1), at(-0.5f, 1, 1), at(-1, -1), at(-0.5f, 1, 1), at(-0.5f, -1)}, 7);
    ASSERT_TRUE(Hw::endScene());
    EXPECT_EQ(pixel(4, 60), 0x00FFFFu);   // bottom left: in place
    EXPECT_EQ(pixel(4, 2), 0x0000FFu);    // top left: the strip left it
    EXPECT_EQ(pixel(40, 2), 0x00FFFFu);   // top right of the middle: bent there
    EXPECT_EQ(pixel(60, 60), 0x0000FFu);  // bottom right: never covered
}

TEST_F(ModelShaderGl, EveryModelProgramLinksAndDraws)
{
    struct Pair {
        const char *vs, *ps;
        int format;
    } pairs[] = {
        {"ModelShaderFixed_I.vso", "ModelShaderFixed.pso", 27},
        {"ModelShaderWeight2.vso", "ModelShaderWeight2.pso", 7},
        {"ModelShaderVelocityFixed.vso", "ModelShaderVelocityWeight.pso", 1},
        {"ModelShaderVelocityWeight.vso", "ModelShaderVelocityWeight.pso", 33},
        {"ModelShaderFixedDepth.vso", "ModelShaderFixedDepth.pso", 36},
        {"ModelShaderWeightDepth.vso", "ModelShaderWeightDepth.pso", 45},
        {"ModelShaderZMapScrNki.vso", "gbufferev_xxxxx.pso", 1},
        {"ModelShaderZMapScrNki_I.vso", "gbufferev_xxxxx.pso", 27},
        {"ModelShaderZMapNki.vso", "gbufferev_xxxxx.pso", 7},
    };
    Hw::cMatrix identity{};
    for (int i = 0; i < 4; ++i) identity.m[i][i] = 1.0f;
    const float bone[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    for (const Pair& p : pairs) {
        Hw::cShader shader;
        ASSERT_TRUE(shader.create(findModelShaderCode(p.vs), findModelShaderCode(p.ps))) << p.vs;
        begin();
        ASSERT_TRUE(Hw::setVertexShaderMatrix(16, identity));
        ASSERT_TRUE(setBonePalette(bone, 1));
        Hw::setShader(&shader);
        draw({at(-1, -1), at(-1, 1), at(1, 1)}, p.format);
        ASSERT_TRUE(Hw::endScene()) << p.vs;
        EXPECT_NE(pixel(4, 4), 0x0000FFu) << p.vs << " with " << p.ps << " drew nothing";
        Hw::setShader(nullptr);
    }
}

TEST_F(ModelShaderGl, EveryPackedProgramCompiles)
{
    qtxtools::ShaderPackWriter pack;
    std::string error;
    ASSERT_TRUE(pack.addFolder(qtxtools::defaultShaderFolder(), &error)) << error;
    for (const auto& o : pack.outputs()) {
        const Hw::ShaderCode code{o.bytes.data(), o.bytes.size(), o.fileName.c_str()};
        Hw::cShader shader;
        const bool vertex = o.fileName.size() > 4 && o.fileName.compare(o.fileName.size() - 4, 4, ".vso") == 0;
        EXPECT_TRUE(vertex ? shader.createVertexShader(code) : shader.createPixelShader(code)) << o.fileName;
    }
}

TEST_F(ModelShaderGl, PassMaterialAndLightShadersCreateFromThePackagedPrograms)
{
    // A library-like source: both parts from packaged files.
    std::vector<std::unique_ptr<Hw::cShader>> sources;
    auto source = [&](const char* vs, const char* ps) -> const Hw::cShader* {
        sources.push_back(std::make_unique<Hw::cShader>());
        const Hw::ShaderCode v = findModelShaderCode((std::string(vs) + ".vso").c_str());
        const Hw::ShaderCode p = findModelShaderCode((std::string(ps) + ".pso").c_str());
        EXPECT_TRUE(sources.back()->create(v, p)) << vs << " " << ps;
        return sources.back().get();
    };
    auto lib = [&](auto& shader, const char* vs, const char* ps) {
        const Hw::cShader* s = source(vs, ps);
        EXPECT_TRUE(shader.create(s, s)) << vs << " with " << ps;
        shader.release();
    };
    cModelShaderGBuffer plain;
    lib(plain, "gbuffer_xbxxx", "gbuffer_xxxxx");
    cModelShaderGBufferEye eye;
    lib(eye, "gbuffereye_xbxxx", "gbuffereye_xbxxx");
    cModelShaderGBufferDv dv;
    lib(dv, "gbufferdv_sxxxx", "gbufferdv_sxxxx");
    cModelShaderGBufferDv2 dv2;
    lib(dv2, "gbufferdv2_sxxxx", "gbufferdv2_sxxxx");
    cModelShaderGBufferSkin skin;
    lib(skin, "gbufferskin_xbxdx", "gbufferskin_xbxdx");
    cModelShaderGBufferSkin2 skin2;
    lib(skin2, "gbuffer_xbxxx", "gbufferskin2_xxxxx");
    cModelShaderGBufferFa fa;
    lib(fa, "gbuffer_xbxxx", "gbufferfa_xxxxx");
    cModelShaderGBufferFai fai;
    lib(fai, "gbuffer_xbxxx", "gbufferfai_xxxxx");
    cModelShaderGBufferFaa faa;
    lib(faa, "gbuffer_xbxxx", "gbufferfaa_xxxxx");
    cModelShaderGBufferNormal2Cube n2c;
    lib(n2c, "gbuffer_xbcxx", "gbuffer_xxcdx");
    cModelShaderGBufferCnsMask cns;
    lib(cns, "gbuffercnsmask_sxxxx_i", "gbuffercnsmask_sxxxx");
    cModelShaderGBufferEvCube ev;
    lib(ev, "gbuffer_xxcxx", "gbufferevcube");
    cModelShaderGBufferEvCubeFa evfa;
    lib(evfa, "gbuffer_xbcxx", "gbufferevcubefa");
    cModelShaderGBufferEvCubeFaa evfaa;
    lib(evfaa, "gbuffer_xbcxx", "gbufferevcubefaa");
    cModelShaderGBufferFeature feature;
    const Hw::cShader* blend = source("gbuffer_xbxxb", "gbufferblend_xxxxx");
    EXPECT_TRUE(feature.create(blend, blend, GBufferFeature::kBlendMask));
    feature.release();
    const Hw::cShader* variant = source("gbuffer_sbcxb", "gbuffer_wxdxb");
    uint32_t mask = 0;
    ASSERT_TRUE(GBufferFeature::maskOfVariant("gbuffer_wxdxb", &mask));
    EXPECT_EQ(mask, 474u);
    EXPECT_TRUE(feature.create(variant, variant, mask));
    feature.release();

    cModelShaderZMap zmap;
    lib(zmap, "ModelShaderZMapEff", "ModelShaderZMapScr");
    cModelShaderZMapNki zmapNki;
    lib(zmapNki, "ModelShaderZMapScrNki_I", "ModelShaderZMapScrNki");
    cModelShaderShadowCasterNki caster;
    lib(caster, "ModelShaderShadowCasterNki", "ModelShaderShadowCasterScrNki");
    cModelShaderVelocityMapNki velocity;
    lib(velocity, "ModelShaderVelocityMapNki", "ModelShaderVelocityMapScrNki");
    cModelShaderDirectionVelocityMap direction;
    lib(direction, "ModelShaderDirectionVelocityMap", "ModelShaderDirectionVelocityMap");
    for (int i = 0; i < kShadowReceiverInstances; ++i)
        for (bool depthTextures : {false, true}) {
            cModelShaderShadowReceiver receiver;
            lib(receiver, kShadowReceiverVertexName, shadowReceiverPixelName(i, depthTextures));
        }

    const Hw::ShaderCode lightVs = findModelShaderCode(kLightVolumeVertexName);
    for (int i = 0; i < kLightVolumeInstances; ++i) {
        const Hw::ShaderCode ps = findModelShaderCode(lightVolumePixelName(i));
        EXPECT_TRUE(lightVolumeInstance(i)->create(&lightVs, &ps)) << lightVolumePixelName(i);
        lightVolumeInstance(i)->release();
    }
    const struct {
        const char *vs, *ps;
    } files[] = {{"vs_s1wp.vso", "ModelShaderStealth.pso"}, {"vs_s1p.vso", "ModelShaderStealth.pso"}};
    for (const auto& f : files) {
        cModelShaderStealth stealth;
        const Hw::ShaderCode v = findModelShaderCode(f.vs), p = findModelShaderCode(f.ps);
        EXPECT_TRUE(stealth.create(&v, &p)) << f.vs;
    }
    cModelShaderVelvet velvet;
    const Hw::ShaderCode vv = findModelShaderCode("vs_vw.vso"), vp = findModelShaderCode("ModelShaderVelvet.pso");
    EXPECT_TRUE(velvet.create(&vv, &vp));
    cModelShaderStencilMask mask2;
    const Hw::ShaderCode zp = findModelShaderCode("ModelShaderZMapScr.pso");
    EXPECT_TRUE(mask2.create(&lightVs, &zp));
    mask2.release();
    velvet.release();
    for (auto& s : sources) s->release();
}

TEST_F(ModelShaderGl, DepthAndVelocityPassesWriteTheirValues)
{
    auto library = [](const char* vs, const char* ps, Hw::cShader& out) {
        const Hw::ShaderCode v = findModelShaderCode(vs), p = findModelShaderCode(ps);
        return out.create(v, p);
    };
    Hw::cShader zmapSource, velocitySource;
    ASSERT_TRUE(library("ModelShaderZMapScr.vso", "ModelShaderZMapScr.pso", zmapSource));
    ASSERT_TRUE(library("ModelShaderVelocityMapScr.vso", "ModelShaderVelocityMapScr.pso", velocitySource));
    cModelShaderZMap zmap;
    cModelShaderVelocityMap velocity;
    ASSERT_TRUE(zmap.create(&zmapSource, &zmapSource));
    ASSERT_TRUE(velocity.create(&velocitySource, &velocitySource));
    Hw::cMatrix identity{};
    for (int i = 0; i < 4; ++i) identity.m[i][i] = 1.0f;
    const struct {
        Hw::cShader* shader;
        uint32_t expected;  // rgb of the covered pixel
    } passes[] = {{&zmap, 0x808080u}, {&velocity, 0x808000u}};
    for (const auto& pass : passes) {
        begin();
        ASSERT_TRUE(Hw::setVertexShaderMatrix(16, identity));
        Hw::setShader(pass.shader);
        draw({at(-1, -1), at(-1, 1), at(1, 1)}, 1);
        ASSERT_TRUE(Hw::endScene());
        const uint32_t got = pixel(4, 4);
        for (int shift : {0, 8, 16}) {
            const int a = int((got >> shift) & 0xFF), b = int((pass.expected >> shift) & 0xFF);
            EXPECT_LE(std::abs(a - b), 1) << std::hex << got;
        }
        Hw::setShader(nullptr);
    }
    zmap.release();
    velocity.release();
    zmapSource.release();
    velocitySource.release();
}

TEST_F(ModelShaderGl, ALightVolumeLightsTheCoveredPixels)
{
    const Hw::ShaderCode vs = findModelShaderCode(kLightVolumeVertexName);
    const Hw::ShaderCode ps = findModelShaderCode("LightVolumeLow.pso");
    cModelShaderLightVolume light;
    ASSERT_TRUE(light.create(&vs, &ps));
    Hw::cMatrix identity{};
    for (int i = 0; i < 4; ++i) identity.m[i][i] = 1.0f;
    begin();
    ASSERT_TRUE(Hw::setVertexShaderMatrix(16, identity));
    ASSERT_TRUE(Hw::setPixelShaderMatrix(100, identity));
    // Albedo and normal from the cyan texture: normal (-1, 1, 1) / sqrt 3.
    ASSERT_TRUE(Hw::setSamplerTexture(&light.samplerSlot(0), texture.texture));
    ASSERT_TRUE(Hw::setSamplerTexture(&light.samplerSlot(1), texture.texture));
    const float colour[4] = {1, 1, 1, 1}, position[4] = {-0.5f, 0.5f, 1.0f, 10.0f};
    ASSERT_TRUE(Hw::setShaderConstantF(&light.constantSlot(0), colour, 4));
    ASSERT_TRUE(Hw::setShaderConstantF(&light.constantSlot(1), position, 4));
    Hw::setShader(&light);
    draw({at(-1, -1), at(-1, 1), at(1, 1)}, 1);
    ASSERT_TRUE(Hw::endScene());
    const uint32_t lit = pixel(4, 4);
    EXPECT_EQ((lit >> 16) & 0xFF, 0u) << std::hex << lit;  // cyan albedo: no red
    EXPECT_GT((lit >> 8) & 0xFF, 0x20u) << std::hex << lit;
    EXPECT_GT(lit & 0xFF, 0x20u) << std::hex << lit;
    Hw::setShader(nullptr);
    light.release();
}

// A scenery setting made from a signature (a mask texture in slot 0,
// unlit, normals without tangents: format 1) with the scenery programs: the
// colour is the texture times the draw colour of the fixed block times the
// material colour of the material part.
TEST_F(ModelShaderGl, ASceneryDrawShowsTextureTimesDrawColourTimesMaterialColour)
{
    uint8_t bits[qtxtools::ShaderSignWriter::kBitBytes];
    ASSERT_TRUE(qtxtools::ShaderSignWriter::parse("0:10 7:20 10:02 1:01", bits));
    cShaderSettingScenery setting;
    ASSERT_TRUE(setting.configure(bits));
    ASSERT_EQ(setting.vertexFormatIndex(), 1u);
    Hw::cShader program;
    ASSERT_TRUE(program.create(findModelShaderCode("scenery.vso"), findModelShaderCode("scenery.pso")));
    ASSERT_TRUE(setting.createShaders(&program, &program, nullptr, nullptr));
    ASSERT_TRUE(g_ModelVertexFormatTable.create());
    float material[16][4] = {};
    ShaderParamBlock block;
    block.parameterData = material;
    block.samplers[0] = &texture;
    ShaderDrawContext context;
    const float yellow[8] = {1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};  // white tint
    Hw::cMatrix world{};
    for (int i = 0; i < 4; ++i) world.m[i][i] = 1.0f;
    world.m[3][0] = -1.0f;  // the quad covers the left half
    // Cyan x yellow x white is green; a magenta material colour takes it to
    // black.
    const float materials[2][3] = {{1.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 1.0f}};
    const uint32_t expected[2] = {0x00FF00u, 0x000000u};
    for (int k = 0; k < 2; ++k) {
        std::memcpy(material[0], materials[k], sizeof materials[k]);
        begin();
        ASSERT_TRUE(Hw::setVertexShaderMatrix(16, world));
        setting.prepareDraw(&block, nullptr, &context);
        ASSERT_TRUE(setting.apply(&context, yellow, &block));
        draw({at(0, -1), at(0, 1), at(1, 1), at(0, -1), at(1, 1), at(1, -1)}, 1);
        ASSERT_TRUE(Hw::endScene());
        EXPECT_EQ(pixel(16, 32), expected[k]) << k;
        EXPECT_EQ(pixel(48, 32), 0x0000FFu) << k;
    }
    program.release();
    g_ModelVertexFormatTable.release();
}
