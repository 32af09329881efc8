// A scenery mesh drawn forward on OpenGL (SDL's offscreen driver) through a
// setting made from a generated signature and the scenery programs of
// shaders/: the colour read back is its texture times the draw colour of
// the fixed block and the material colour of the material part.
#include "hw/device/Device.h"
#include "hw/device/DeviceState.h"
#include "hw/device/ModelVertexFormat.h"
#include "hw/device/SceneHooks.h"
#include "hw/device/Texture.h"
#include "hw/device/VertexBuffer.h"
#include "hw/shader/ModelShader.h"
#include "hw/shader/ScenerySetting.h"
#include "lib/qtxtools/ShaderPackWriter.h"
#include "lib/qtxtools/ShaderSignWriter.h"
#include "lib/qtxtools/TextureWriter.h"
#include "platform/gfx.h"
#include "support/temp_dir.h"
#include "system/window/OsWindow.h"

#include <gtest/gtest.h>
#include <vector>

using testsupport::ScopedEnv;

namespace {

constexpr int kSize = 64;

// Stream 0 of format 1 (32 bytes): position, texture set 0 (half floats),
// blend indices and weights (unused here).
struct Vertex {
    float x, y, z;
    uint16_t u = 0, v = 0;
    uint8_t pad[16] = {};
};
static_assert(sizeof(Vertex) == 32);

class SceneryGl : public ::testing::Test {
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
        ASSERT_TRUE(g_ModelVertexFormatTable.create());
        const std::string dds = qtxtools::makeDdsArgb(1, 1, {0xFFFFFFFFu});  // white
        ASSERT_TRUE(texture.createFromDds(dds.data(), dds.size(), false));
        const float normal[3] = {0, 0, 1};
        std::vector<float> normals;
        for (int i = 0; i < 6; ++i) normals.insert(normals.end(), normal, normal + 3);
        ASSERT_TRUE(normalBuffer.create(normals.data(), 12, 6, 0));
        const Hw::ShaderCode vs = findModelShaderCode("scenery.vso");
        const Hw::ShaderCode ps = findModelShaderCode("scenery.pso");
        ASSERT_TRUE(vs.data && ps.data);
        ASSERT_TRUE(program.create(vs, ps));
    }
    void TearDown() override
    {
        program.release();
        normalBuffer.release();
        texture.release();
        g_ModelVertexFormatTable.release();
        g_ModelShaderPackage.clear();
        Hw::installSceneHooks(Hw::SceneHooks{});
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

    std::string package;
    Hw::cTextureInstance texture;
    Hw::cVertexBuffer normalBuffer;
    Hw::cShader program;
};

}  // namespace

TEST_F(SceneryGl, AForwardDrawShowsTextureTimesDrawColourTimesMaterialColour)
{
    // A mask texture in slot 0, unlit, normals without tangents: format 1.
    uint8_t bits[qtxtools::ShaderSignWriter::kBitBytes];
    ASSERT_TRUE(qtxtools::ShaderSignWriter::parse("0:10 7:20 10:02 1:01", bits));
    cShaderSettingScenery setting;
    ASSERT_TRUE(setting.configure(bits));
    ASSERT_EQ(setting.vertexFormatIndex(), 1u);
    ASSERT_EQ(setting.samplerSlotCount(), 1u);
    ASSERT_TRUE(setting.createShaders(&program, &program, nullptr, nullptr));

    ASSERT_TRUE(Hw::beginFrame());
    ASSERT_TRUE(Hw::clear(0xFF0000FFu, 1.0f, 0, Hw::kClearTarget | Hw::kClearZBuffer | Hw::kClearStencil));
    Hw::cMatrix identity{};
    for (int i = 0; i < 4; ++i) identity.m[i][i] = 1.0f;
    ASSERT_TRUE(Hw::setVertexShaderMatrix(8, identity));
    Hw::cMatrix world = identity;
    world.m[3][0] = -1.0f;  // the quad x 0..1 moves to -1..0: the left half
    ASSERT_TRUE(Hw::setVertexShaderMatrix(16, world));

    float material[16][4] = {};
    material[0][0] = 1.0f;  // the material colour: red and blue
    material[0][2] = 1.0f;
    ShaderParamBlock block;
    block.parameterData = material;
    block.samplers[0] = &texture;
    ShaderDrawContext context;
    const float colours[8] = {1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};  // yellow, white tint
    setting.prepareDraw(&block, nullptr, &context);
    ASSERT_TRUE(setting.apply(&context, colours, &block));
    EXPECT_EQ(Hw::getVertexFormat(), g_ModelVertexFormatTable.getFormat(1));

    const std::vector<Vertex> quad = {{0, -1, 0.5f}, {0, 1, 0.5f}, {1, 1, 0.5f},
                                      {0, -1, 0.5f}, {1, 1, 0.5f}, {1, -1, 0.5f}};
    Hw::cVertexBuffer v;
    ASSERT_TRUE(v.create(quad.data(), sizeof(Vertex), uint32_t(quad.size()), 0));
    ASSERT_TRUE(Hw::setStreamSource(0, &v));
    ASSERT_TRUE(Hw::setStreamSource(2, &normalBuffer));
    ASSERT_TRUE(Hw::drawPrimitiveAuto(platform::kPrimTriangleList));
    ASSERT_TRUE(Hw::setStreamSource(0, nullptr));
    ASSERT_TRUE(Hw::setStreamSource(2, nullptr));
    ASSERT_TRUE(Hw::endScene());
    // White x yellow x (red + blue) = red on the left, the clear colour on
    // the right.
    EXPECT_EQ(pixel(16, 32), 0xFF0000u);
    EXPECT_EQ(pixel(48, 32), 0x0000FFu);
}
