// Draws through the deferred state on OpenGL (SDL's offscreen driver),
// with the shaders of the default data tree, read back at sampled pixels.
#include "hw/device/Device.h"
#include "hw/device/DeviceState.h"
#include "hw/device/RenderState.h"
#include "hw/device/Shader.h"
#include "hw/device/VertexBuffer.h"
#include "hw/device/VertexFormat.h"
#include "lib/qtxtools/GameDataWriter.h"
#include "lib/qtxtools/ShaderPackWriter.h"
#include "platform/gfx.h"
#include "support/shader_fixture.h"
#include "support/temp_dir.h"
#include "system/window/OsWindow.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <vector>

using testsupport::ScopedEnv;

namespace {

constexpr int kSize = 64;

using testsupport::PositionFormat;

uint32_t bitsOf(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

class DrawGl : public ::testing::Test {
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
        ASSERT_EQ(backend().kind(), platform::GraphicsKind::OpenGL) << "no OpenGL 4.5 on the offscreen driver";
        HW::OsWindow::setClientSize(kSize, kSize);
        std::string error;
        ASSERT_TRUE(pack.addFolder(qtxtools::defaultShaderFolder(), &error)) << error;
        ASSERT_TRUE(basic.create(code("basic.vso"), code("basic.pso")));
        ASSERT_TRUE(basic.findConstant(&colour, "g_MatrialColor"));
        ASSERT_TRUE(basic.findConstant(&matrix, "g_WorldViewProj"));
        ASSERT_TRUE(format.create());
    }
    void TearDown() override
    {
        basic.release();
        format.release();
        Hw::finalize();
        HW::OsWindow::terminate();
        HW::OsWindow::resetForTests();
    }
    platform::GraphicsBackend& backend() { return *Hw::Device::backend(); }
    Hw::ShaderCode code(const std::string& name) { return testsupport::shaderCode(pack, name); }
    uint32_t pixel(int x, int y)
    {
        std::vector<uint32_t> p;
        EXPECT_TRUE(backend().readPixels(x, y, 1, 1, p));
        return p.empty() ? 0 : p[0] & 0x00FFFFFFu;
    }
    // A frame: default states, the shader with identity matrix, cleared blue.
    void begin()
    {
        ASSERT_TRUE(Hw::beginFrame());
        ASSERT_TRUE(Hw::clear(0xFF0000FFu, 1.0f, 0, Hw::kClearTarget | Hw::kClearZBuffer | Hw::kClearStencil));
        Hw::setShader(&basic);
        Hw::setVertexFormat(&format);
        Hw::cMatrix identity{};
        for (int i = 0; i < 4; ++i) identity.m[i][i] = 1.0f;
        ASSERT_TRUE(Hw::setShaderMatrix(&matrix, identity));
    }
    void setColour(float r, float g, float b, float a)
    {
        const float c[4] = {r, g, b, a};
        ASSERT_TRUE(Hw::setShaderConstantF(&colour, c, 4));
    }
    // Draws the triangles (x, y, z per vertex) as a list.
    void drawList(const std::vector<float>& xyz)
    {
        Hw::cVertexBuffer v;
        ASSERT_TRUE(v.create(xyz.data(), 12, uint32_t(xyz.size() / 3), 0));
        ASSERT_TRUE(Hw::setStreamSource(0, &v));
        ASSERT_TRUE(Hw::drawPrimitiveAuto(platform::kPrimTriangleList));
        ASSERT_TRUE(Hw::setStreamSource(0, nullptr));
    }
    static std::vector<float> fullScreen(float z)
    {
        return {-1, 1, z, 1, 1, z, -1, -1, z, 1, 1, z, 1, -1, z, -1, -1, z};
    }

    qtxtools::ShaderPackWriter pack;
    Hw::cShader basic;
    PositionFormat format;
    Hw::ShaderConstantHandle colour, matrix;
};

}  // namespace

TEST_F(DrawGl, IndexedListFanAndStripFromOwnedBuffers)
{
    begin();
    setColour(1, 0, 0, 1);
    // A quad over the left half, indexed; constants by name.
    const float quad[12] = {-1, 1, 0.5f, 0, 1, 0.5f, -1, -1, 0.5f, 0, -1, 0.5f};
    const uint16_t idx[6] = {0, 1, 2, 1, 3, 2};
    Hw::cVertexBuffer v;
    Hw::cIndexBuffer ib;
    ASSERT_TRUE(v.create(quad, 12, 4, 0));
    ASSERT_TRUE(ib.create(idx, 2, 6));
    ASSERT_TRUE(Hw::setStreamSource(0, &v));
    ASSERT_TRUE(Hw::setIndices(&ib));
    ASSERT_TRUE(Hw::drawIndexedAuto(platform::kPrimTriangleList));
    // A fan over the top right quarter, a strip over the bottom right.
    const float fan[12] = {0, 1, 0.5f, 1, 1, 0.5f, 1, 0, 0.5f, 0, 0, 0.5f};
    const float strip[12] = {0, 0, 0.5f, 1, 0, 0.5f, 0, -1, 0.5f, 1, -1, 0.5f};
    Hw::cVertexBuffer fv, sv;
    ASSERT_TRUE(fv.create(fan, 12, 4, 0));
    ASSERT_TRUE(sv.create(strip, 12, 4, 0));
    setColour(0, 1, 0, 1);
    ASSERT_TRUE(Hw::setStreamSource(0, &fv));
    ASSERT_TRUE(Hw::drawPrimitiveAuto(platform::kPrimTriangleFan));
    setColour(1, 1, 0, 1);
    ASSERT_TRUE(Hw::setStreamSource(0, &sv));
    ASSERT_TRUE(Hw::drawPrimitiveAuto(platform::kPrimTriangleStrip));
    // A changed buffer is sent again before the next draw.
    const float moved[12] = {-1, 1, 0.4f, 0, 1, 0.4f, -1, 0, 0.4f, 0, 0, 0.4f};
    ASSERT_TRUE(v.write(moved, 12, 4));
    setColour(1, 1, 1, 1);
    ASSERT_TRUE(Hw::setStreamSource(0, &v));
    ASSERT_TRUE(Hw::drawIndexedAuto(platform::kPrimTriangleList));
    ASSERT_TRUE(Hw::endScene());
    EXPECT_EQ(pixel(5, 5), 0xFFFFFFu);
    EXPECT_EQ(pixel(5, 60), 0xFF0000u);
    EXPECT_EQ(pixel(60, 5), 0x00FF00u);
    EXPECT_EQ(pixel(60, 60), 0xFFFF00u);
    EXPECT_EQ(backend().stats().skippedDraws, 0u);
}

TEST_F(DrawGl, RenderStatesShowInTheFrame)
{
    using namespace platform;
    // Top-left triangle, clockwise on screen.
    const std::vector<float> topLeft = {-1, 1, 0.5f, 1, 1, 0.5f, -1, -1, 0.5f};
    struct Case {
        const char* what;
        std::function<void(DrawGl&)> run;
        int x, y;
        uint32_t expected;
    };
    const std::vector<Case> cases = {
        {"cull none draws", [&](DrawGl& t) { Hw::setCullMode(1); t.setColour(1, 0, 0, 1); t.drawList(topLeft); }, 4, 4, 0xFF0000u},
        {"cull clockwise hides it", [&](DrawGl& t) { Hw::setCullMode(2); t.setColour(1, 0, 0, 1); t.drawList(topLeft); }, 4, 4, 0x0000FFu},
        {"cull counter-clockwise keeps it", [&](DrawGl& t) { Hw::setCullMode(3); t.setColour(1, 0, 0, 1); t.drawList(topLeft); }, 4, 4, 0xFF0000u},
        {"outside the triangle", [&](DrawGl& t) { Hw::setCullMode(1); t.setColour(1, 0, 0, 1); t.drawList(topLeft); }, 60, 60, 0x0000FFu},
        {"depth less hides the farther", [&](DrawGl& t) {
             Hw::setCullMode(1);
             Hw::setZFunc(2);
             t.setColour(0, 1, 0, 1); t.drawList(fullScreen(0.5f));
             t.setColour(1, 0, 0, 1); t.drawList(fullScreen(0.6f));
         }, 30, 30, 0x00FF00u},
        {"depth greater shows the farther", [&](DrawGl& t) {
             Hw::setCullMode(1);
             Hw::setZFunc(2);
             t.setColour(0, 1, 0, 1); t.drawList(fullScreen(0.5f));
             Hw::setZFunc(5);
             t.setColour(1, 0, 0, 1); t.drawList(fullScreen(0.6f));
         }, 30, 30, 0xFF0000u},
        {"depth bias pulls an equal depth in front", [&](DrawGl& t) {
             Hw::setCullMode(1);
             Hw::setZFunc(2);
             t.setColour(0, 1, 0, 1); t.drawList(fullScreen(0.5f));
             t.backend().setRenderState(kRsDepthBias, bitsOf(-0.01f));
             t.setColour(1, 0, 0, 1); t.drawList(fullScreen(0.5f));
             t.backend().setRenderState(kRsDepthBias, 0);
         }, 30, 30, 0xFF0000u},
        {"blend half red over blue", [&](DrawGl& t) {
             Hw::setAlphaBlendEnable(1);
             Hw::setBlendFunc(5, 6, 1);
             t.setColour(1, 0, 0, 0.5f); t.drawList(fullScreen(0.5f));
             Hw::setAlphaBlendEnable(0);
         }, 30, 30, 0x800080u},
        {"colour writes of green only", [&](DrawGl& t) {
             Hw::setColorWriteEnable(2);
             t.setColour(1, 1, 1, 1); t.drawList(fullScreen(0.5f));
             Hw::setColorWriteEnable(7);
         }, 30, 30, 0x00FFFFu},
        {"alpha test refuses a low alpha", [&](DrawGl& t) {
             Hw::setAlphaTestEnable(1);
             Hw::setAlphaFunc(5, 128);
             t.setColour(1, 0, 0, 0.25f); t.drawList(fullScreen(0.5f));
             Hw::setAlphaTestEnable(0);
         }, 30, 30, 0x0000FFu},
        {"alpha test passes a higher alpha", [&](DrawGl& t) {
             Hw::setAlphaTestEnable(1);
             Hw::setAlphaFunc(5, 32);
             t.setColour(1, 0, 0, 0.25f); t.drawList(fullScreen(0.5f));
             Hw::setAlphaTestEnable(0);
         }, 30, 30, 0xFF0000u},
        {"scissor keeps the draw inside", [&](DrawGl& t) {
             ASSERT_TRUE(Hw::setScissor(0, 0, 10, 10));
             t.setColour(1, 0, 0, 1); t.drawList(fullScreen(0.5f));
             ASSERT_TRUE(Hw::disableScissor());
         }, 30, 30, 0x0000FFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        begin();
        Hw::setCullMode(1);
        Hw::setZFunc(4);
        c.run(*this);
        ASSERT_TRUE(Hw::endScene());
        const uint32_t got = pixel(c.x, c.y);
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(double((got >> shift) & 0xFF), double((c.expected >> shift) & 0xFF), 2.0)
                << std::hex << got << " expected " << c.expected;
    }
}

TEST_F(DrawGl, EveryPackedProgramCompiles)
{
    // The default tree's packages hold exactly these files.
    std::string package, error;
    ASSERT_TRUE(pack.buildPackage(package, &error)) << error;
    const char* binDir = std::getenv("QTX_TEST_BIN_DIR");
    if (binDir) {
        for (const char* name : qtxtools::kShaderPackages) {
            std::ifstream in(std::string(binDir) + "/GameData/" + name, std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            if (in) EXPECT_EQ(bytes.str(), package) << name << " is out of date";
        }
    }
    const uint64_t skipped = backend().stats().skippedDraws;
    for (const auto& o : pack.outputs()) {
        SCOPED_TRACE(o.fileName);
        Hw::cShader s;
        const bool vertex = o.stage == 0;
        ASSERT_TRUE(vertex ? s.create(code(o.fileName), code("basic.pso")) : s.create(code("basic.vso"), code(o.fileName)));
        begin();
        Hw::setShader(&s);
        drawList(fullScreen(0.5f));
        ASSERT_TRUE(Hw::endScene());
        EXPECT_EQ(backend().stats().skippedDraws, skipped);
    }
}

TEST_F(DrawGl, InstancesFromStreamFrequenciesWithByteColours)
{
    Hw::cShader instanced;
    ASSERT_TRUE(instanced.create(code("instanced.vso"), code("instanced.pso")));
    Hw::ShaderConstantHandle both;
    ASSERT_TRUE(instanced.findConstant(&both, "g_MatrialColor"));
    EXPECT_EQ(both.stage, 2);
    struct Format : Hw::cVertexFormat {
        bool create() override
        {
            static const Hw::VertexElement list[] = {
                {0, 0, platform::kDeclFloat3, 0, platform::kUsagePosition, 0},
                {0, 12, platform::kDeclColor, 0, platform::kUsageColor, 0},
                {1, 0, platform::kDeclFloat2, 0, platform::kUsageTexCoord, 1},
                Hw::kDeclEnd};
            return cVertexFormat::create(list);
        }
    } instanceFormat;
    ASSERT_TRUE(instanceFormat.create());
    // A square in the top-left corner, red as a Direct3D colour (ARGB word).
    struct Vertex {
        float x, y, z;
        uint32_t argb;
    };
    const Vertex square[4] = {{-1, 1, 0.5f, 0xFFFF0000u}, {-0.5f, 1, 0.5f, 0xFFFF0000u},
                              {-1, 0.5f, 0.5f, 0xFFFF0000u}, {-0.5f, 0.5f, 0.5f, 0xFFFF0000u}};
    const float offsets[4] = {0, 0, 1.5f, -1.5f};
    const uint16_t idx[6] = {0, 1, 2, 1, 3, 2};
    Hw::cVertexBuffer shape, perInstance;
    Hw::cIndexBuffer ib;
    ASSERT_TRUE(shape.create(square, sizeof(Vertex), 4, 0));
    ASSERT_TRUE(perInstance.create(offsets, 8, 2, 0));
    ASSERT_TRUE(ib.create(idx, 2, 6));

    begin();
    Hw::setShader(&instanced);
    Hw::setVertexFormat(&instanceFormat);
    const float white[4] = {1, 1, 1, 1};
    ASSERT_TRUE(Hw::setShaderConstantF(&both, white, 4));
    ASSERT_TRUE(Hw::setStreamSource(0, &shape));
    ASSERT_TRUE(Hw::setStreamSource(1, &perInstance));
    ASSERT_TRUE(Hw::setIndices(&ib));
    ASSERT_TRUE(Hw::setStreamSourceFreq(0, platform::kStreamIndexedData | 2));
    ASSERT_TRUE(Hw::setStreamSourceFreq(1, platform::kStreamInstanceData | 1));
    ASSERT_TRUE(Hw::drawIndexedAuto(platform::kPrimTriangleList));
    ASSERT_TRUE(Hw::setStreamSourceFreq(0, 1));
    ASSERT_TRUE(Hw::setStreamSourceFreq(1, 1));
    ASSERT_TRUE(Hw::endScene());
    EXPECT_EQ(pixel(4, 4), 0xFF0000u) << "first instance";
    EXPECT_EQ(pixel(4 + 48, 4 + 48), 0xFF0000u) << "second instance, moved by its offset";
    EXPECT_EQ(pixel(30, 30), 0x0000FFu);
    instanced.release();
    instanceFormat.release();
}

TEST_F(DrawGl, AProgramThatDoesNotCompileIsSkipped)
{
    const std::string broken = qtxtools::buildShaderContainer(1, "#version 450 core\nvoid main() { nonsense; }\n", {});
    Hw::cShader s;
    ASSERT_TRUE(s.create(code("basic.vso"), {broken.data(), broken.size(), "broken.pso"}))
        << "programs compile on the drawing thread at first use";
    const uint64_t skipped = backend().stats().skippedDraws;
    begin();
    Hw::setShader(&s);
    drawList(fullScreen(0.5f));
    drawList(fullScreen(0.5f));
    ASSERT_TRUE(Hw::endScene());
    EXPECT_EQ(backend().stats().skippedDraws, skipped + 2);
    EXPECT_EQ(pixel(30, 30), 0x0000FFu);
}
