// Shaders, buffers and vertex formats made and released on a worker while
// the main thread draws (run under ThreadSanitizer): the backend makes
// their GL objects on the drawing thread at first use.
#include "hw/device/Device.h"
#include "hw/device/DeviceState.h"
#include "hw/device/Shader.h"
#include "hw/device/VertexBuffer.h"
#include "hw/device/VertexFormat.h"
#include "lib/qtxtools/ShaderPackWriter.h"
#include "platform/gfx.h"
#include "support/null_device.h"
#include "support/shader_fixture.h"
#include "support/temp_dir.h"
#include "system/window/OsWindow.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

using testsupport::ScopedEnv;

namespace {

using testsupport::PositionFormat;

struct Made {
    std::unique_ptr<Hw::cShader> shader;
    std::unique_ptr<Hw::cVertexBuffer> vertices;
    std::unique_ptr<PositionFormat> format;
};

const qtxtools::ShaderPackWriter::Output* find(const qtxtools::ShaderPackWriter& pack, const char* name)
{
    for (const auto& o : pack.outputs())
        if (o.fileName == name) return &o;
    return nullptr;
}

// The worker makes `rounds` sets, releasing every other one at once, while
// the main thread draws frames with its own set; then the main thread draws
// with what the worker kept.
void runWhileDrawing(bool readBack)
{
    qtxtools::ShaderPackWriter pack;
    std::string error;
    ASSERT_TRUE(pack.addFolder(qtxtools::defaultShaderFolder(), &error)) << error;
    const auto* vs = find(pack, "basic.vso");
    const auto* ps = find(pack, "basic.pso");
    ASSERT_TRUE(vs && ps);
    const Hw::ShaderCode vcode{vs->bytes.data(), vs->bytes.size(), "basic.vso"};
    const Hw::ShaderCode pcode{ps->bytes.data(), ps->bytes.size(), "basic.pso"};
    const std::vector<float> triangle = {-1, 1, 0.5f, 1, 1, 0.5f, -1, -1, 0.5f};

    Made own;
    own.shader = std::make_unique<Hw::cShader>();
    ASSERT_TRUE(own.shader->create(vcode, pcode));
    own.vertices = std::make_unique<Hw::cVertexBuffer>();
    ASSERT_TRUE(own.vertices->create(triangle.data(), 12, 3, 0));
    own.format = std::make_unique<PositionFormat>();
    ASSERT_TRUE(own.format->create());

    constexpr int kRounds = 40;
    std::vector<Made> kept;
    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    std::thread worker([&] {
        for (int i = 0; i < kRounds; ++i) {
            Made m;
            m.shader = std::make_unique<Hw::cShader>();
            m.vertices = std::make_unique<Hw::cVertexBuffer>();
            m.format = std::make_unique<PositionFormat>();
            if (!m.shader->create(vcode, pcode) || !m.vertices->create(triangle.data(), 12, 3, 0) || !m.format->create())
                ++failures;
            const float moved[9] = {-1, 1, 0.5f, 1, 1, 0.5f, -1, -1, 0.5f};
            if (!m.vertices->write(moved, 12, 3)) ++failures;
            if (i % 2 == 0) kept.push_back(std::move(m));  // the others are released here
        }
        done = true;
    });
    int frames = 0;
    while (!done || frames < 3) {
        ASSERT_TRUE(Hw::beginFrame());
        Hw::setShader(own.shader.get());
        Hw::setVertexFormat(own.format.get());
        ASSERT_TRUE(Hw::setStreamSource(0, own.vertices.get()));
        ASSERT_TRUE(Hw::drawPrimitiveAuto(platform::kPrimTriangleList));
        ASSERT_TRUE(Hw::endScene());
        ++frames;
    }
    worker.join();
    EXPECT_EQ(failures.load(), 0);
    ASSERT_EQ(kept.size(), size_t(kRounds / 2));
    const uint64_t skipped = Hw::Device::backend()->stats().skippedDraws;
    ASSERT_TRUE(Hw::beginFrame());
    for (Made& m : kept) {
        Hw::setShader(m.shader.get());
        Hw::setVertexFormat(m.format.get());
        ASSERT_TRUE(Hw::setStreamSource(0, m.vertices.get()));
        ASSERT_TRUE(Hw::drawPrimitiveAuto(platform::kPrimTriangleList));
    }
    ASSERT_TRUE(Hw::endScene());
    EXPECT_EQ(Hw::Device::backend()->stats().skippedDraws, skipped);
    if (readBack) {
        std::vector<uint32_t> p;
        ASSERT_TRUE(Hw::Device::backend()->readPixels(2, 2, 1, 1, p));
    }
    kept.clear();
    own = Made{};
}

}  // namespace

TEST(ResourceThreads, NullDevice)
{
    ASSERT_TRUE(testsupport::startNullDevice(64, 64));
    runWhileDrawing(false);
    Hw::finalize();
}

TEST(ResourceThreads, OpenGl)
{
    testsupport::TempDir runtime;
    ScopedEnv rt{"XDG_RUNTIME_DIR", runtime.path()};
    ScopedEnv video{"SDL_VIDEODRIVER", std::string("offscreen")};
    ScopedEnv gfx{"QTX_GRAPHICS", std::nullopt};
    ASSERT_TRUE(HW::OsWindow::initialize());
    Hw::LayerDesc desc;
    desc.width = 64;
    desc.height = 64;
    ASSERT_TRUE(Hw::initialize(&desc, nullptr));
    ASSERT_EQ(Hw::Device::backend()->kind(), platform::GraphicsKind::OpenGL);
    HW::OsWindow::setClientSize(64, 64);
    runWhileDrawing(true);
    Hw::finalize();
    HW::OsWindow::terminate();
    HW::OsWindow::resetForTests();
}
