// The device layer on OpenGL through SDL's offscreen driver: a real context
// without a display.
#include "hw/device/Device.h"
#include "hw/device/RenderState.h"
#include "platform/gfx.h"
#include "support/temp_dir.h"
#include "system/window/OsWindow.h"

#include <gtest/gtest.h>
#include <vector>

using testsupport::ScopedEnv;

namespace {

class DeviceGl : public ::testing::Test {
protected:
    testsupport::TempDir runtime;
    ScopedEnv rt{"XDG_RUNTIME_DIR", runtime.path()};
    ScopedEnv video{"SDL_VIDEODRIVER", std::string("offscreen")};
    ScopedEnv gfx{"QTX_GRAPHICS", std::nullopt};

    void TearDown() override
    {
        Hw::finalize();
        HW::OsWindow::terminate();
        HW::OsWindow::resetForTests();
    }
    platform::GraphicsBackend& backend() { return *Hw::Device::backend(); }
    uint32_t pixel(int x, int y)
    {
        std::vector<uint32_t> p;
        EXPECT_TRUE(backend().readPixels(x, y, 1, 1, p));
        return p.empty() ? 0 : p[0] & 0x00FFFFFFu;
    }
    // A present marks the device lost after a request; the option step's
    // reset follows at once.
    void presentAndReset()
    {
        ASSERT_TRUE(Hw::present());
        ASSERT_TRUE(Hw::isDeviceLost());
        ASSERT_TRUE(Hw::checkDeviceReset());
        ASSERT_TRUE(Hw::resetDevice());
        ASSERT_FALSE(Hw::isDeviceLost());
    }
};

}  // namespace

TEST_F(DeviceGl, ClearsAndRebuildsTheBackBufferInOneContext)
{
    ASSERT_TRUE(HW::OsWindow::initialize());
    Hw::LayerDesc desc;
    desc.width = 320;  // below every row: kept
    desc.height = 180;
    ASSERT_TRUE(Hw::initialize(&desc, nullptr));
    ASSERT_EQ(backend().kind(), platform::GraphicsKind::OpenGL) << "no OpenGL 4.5 on the offscreen driver";
    EXPECT_TRUE(Hw::isShaderModel3());
    EXPECT_EQ(Hw::getDeviceInfo().depthTexture, 1u);
    for (uint32_t row = 0; row < Hw::kDisplayModeRows; ++row) {  // a window takes every row
        EXPECT_EQ(Hw::getDeviceInfo().modeSupported[row], 1u) << row;
        EXPECT_EQ(Hw::getDeviceInfo().modeRefreshRate[row], 60u) << row;
    }
    EXPECT_EQ(Hw::getRenderTargetWidth(), 320);
    HW::OsWindow::setClientSize(320, 180);  // what is shown is read back

    ASSERT_TRUE(Hw::beginFrame());
    EXPECT_EQ(backend().getRenderState(platform::kRsColorWriteEnable), 7u);
    ASSERT_TRUE(Hw::clear(0xFFFF0000u, 1.0f, 0, Hw::kClearTarget | Hw::kClearZBuffer | Hw::kClearStencil));
    ASSERT_TRUE(Hw::clearRect(10, 20, 30, 40, 0xFF00FF00u, 1.0f, 0, Hw::kClearTarget));
    ASSERT_TRUE(Hw::endScene());
    EXPECT_EQ(pixel(0, 0), 0xFF0000u);
    EXPECT_EQ(pixel(10, 20), 0x00FF00u);
    EXPECT_EQ(pixel(39, 59), 0x00FF00u);
    EXPECT_EQ(pixel(40, 59), 0xFF0000u);
    EXPECT_EQ(pixel(39, 60), 0xFF0000u);

    // A texture made now must outlive the resets: the context stays.
    const uint32_t texel = 0xFFFFFFFFu;
    const uint32_t texture = backend().createTexture(1, 1, &texel);
    ASSERT_NE(texture, 0u);
    const uint32_t samples = Hw::getDeviceInfo().maxAntiAlias;
    Hw::requestAntiAlias(8);
    EXPECT_EQ(Hw::getAntiAliasSamples(), samples);  // lowered to what the adapter takes
    presentAndReset();
    EXPECT_EQ(backend().samples(), int(samples));
    EXPECT_TRUE(Hw::requestResolution(5));
    presentAndReset();
    EXPECT_EQ(backend().width(), 800);
    EXPECT_EQ(backend().height(), 600);
    HW::OsWindow::setClientSize(800, 600);  // as the option step does: what is shown is read back
    EXPECT_TRUE(backend().updateTexture(texture, 1, 1, &texel));
    Hw::resetRenderStateCache();
    ASSERT_TRUE(Hw::beginFrame());
    ASSERT_TRUE(Hw::clearRect(790, 590, 10, 10, 0xFF0000FFu, 1.0f, 0, Hw::kClearTarget));
    EXPECT_EQ(pixel(799, 599), 0x0000FFu);
    EXPECT_EQ(backend().stats().resets, 2u);
    EXPECT_GT(backend().stats().liveObjects, 0u);
}
