// The model programs of shaders/ drawn on OpenGL (SDL's offscreen driver)
// through the model vertex formats, read back at sampled pixels: the rigid
// lit shader with a texture and a colour, the skinned one bending a strip.
#include "hw/device/Device.h"
#include "hw/device/DeviceState.h"
#include "hw/device/ModelVertexFormat.h"
#include "hw/device/Texture.h"
#include "hw/device/VertexBuffer.h"
#include "hw/shader/ModelShader.h"
#include "lib/qtxtools/ShaderPackWriter.h"
#include "lib/qtxtools/TextureWriter.h"
#include "platform/gfx.h"
#include "support/temp_dir.h"
#include "system/window/OsWindow.h"

#include <cstring>
#include <gtest/gtest.h>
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
