// A quad drawn through the "Scr" setting and view slot 0 on OpenGL (SDL's
// offscreen driver), read back at sampled pixels: the slot's view-projection
// from a camera double, the world matrix at vertex register 16.
#include "hw/device/Device.h"
#include "hw/device/DeviceState.h"
#include "hw/device/ModelVertexFormat.h"
#include "hw/device/SceneHooks.h"
#include "hw/device/ShaderSetting.h"
#include "hw/device/Texture.h"
#include "hw/device/VertexBuffer.h"
#include "hw/shader/ModelShader.h"
#include "hw/shader/ShaderSettingRegistry.h"
#include "lib/qtxtools/ShaderPackWriter.h"
#include "lib/qtxtools/TextureWriter.h"
#include "platform/gfx.h"
#include "support/temp_dir.h"
#include "system/math/Matrix.h"
#include "system/window/OsWindow.h"

#include <gtest/gtest.h>
#include <vector>

using testsupport::ScopedEnv;

namespace {

constexpr int kSize = 64;

struct Vertex {
    float x, y, z;
    uint16_t u = 0, v = 0;
    uint8_t pad[16] = {};
};
static_assert(sizeof(Vertex) == 32);

Hw::CameraProjFields gCamera;

class ShaderSettingGl : public ::testing::Test {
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
        const std::string dds = qtxtools::makeDdsArgb(1, 1, {0xFF00FFFFu});  // cyan
        ASSERT_TRUE(texture.createFromDds(dds.data(), dds.size(), false));
        const float normal[3] = {0, 0, 1};
        std::vector<float> normals;
        for (int i = 0; i < 6; ++i) normals.insert(normals.end(), normal, normal + 3);
        ASSERT_TRUE(normalBuffer.create(normals.data(), 12, 6, 0));
        const Hw::ShaderCode vs = findModelShaderCode("ModelShaderFixed.vso");
        const Hw::ShaderCode ps = findModelShaderCode("ModelShaderFixed.pso");
        ASSERT_TRUE(g_ModelShaderFixed.create(&vs, &ps));
        g_ShaderSettingScr.initialize();
        // Camera 0 shrinks the picture to half its size.
        gCamera = Hw::CameraProjFields{};
        MatrixScaling(&gCamera.viewProjection, 0.5f, 0.5f, 1.0f);
        Hw::SceneHooks h;
        h.cameraProj = [](int) { return &gCamera; };
        Hw::installSceneHooks(h);
        Hw::resetViews();
    }
    void TearDown() override
    {
        Hw::installSceneHooks(Hw::SceneHooks{});
        Hw::resetViews();
        g_ModelShaderFixed.release();
        texture.release();
        normalBuffer.release();
        g_ModelVertexFormatTable.release();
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

    std::string package;
    Hw::cTextureInstance texture;
    Hw::cVertexBuffer normalBuffer;
};

Vertex at(float x, float y) { return Vertex{x, y, 0.5f}; }

}  // namespace

TEST_F(ShaderSettingGl, ScrDrawsAQuadThroughViewSlotZero)
{
    ASSERT_TRUE(Hw::beginFrame());
    ASSERT_TRUE(Hw::clear(0xFF0000FFu, 1.0f, 0, Hw::kClearTarget | Hw::kClearZBuffer | Hw::kClearStencil));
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
    const std::vector<Vertex> quad = {at(0, -1), at(0, 1), at(1, 1), at(0, -1), at(1, 1), at(1, -1)};
    Hw::cVertexBuffer v;
    ASSERT_TRUE(v.create(quad.data(), sizeof(Vertex), uint32_t(quad.size()), 0));
    ASSERT_TRUE(Hw::setStreamSource(0, &v));
    ASSERT_TRUE(Hw::setStreamSource(2, &normalBuffer));
    ASSERT_TRUE(Hw::drawPrimitiveAuto(platform::kPrimTriangleList));
    ASSERT_TRUE(Hw::setStreamSource(0, nullptr));
    ASSERT_TRUE(Hw::setStreamSource(2, nullptr));
    ASSERT_TRUE(Hw::endScene());
    // World x -1..0, y -1..1, halved: pixels x 16..32, y 16..48.
    EXPECT_EQ(pixel(24, 32), 0x00FF00u);
    EXPECT_EQ(pixel(18, 18), 0x00FF00u);
    EXPECT_EQ(pixel(8, 32), 0x0000FFu);
    EXPECT_EQ(pixel(40, 32), 0x0000FFu);
    EXPECT_EQ(pixel(24, 8), 0x0000FFu);
    EXPECT_EQ(pixel(24, 56), 0x0000FFu);
}
