#include "platform/gfx.h"
#include "platform/window.h"
#include "support/temp_dir.h"

#include <cstdlib>
#include <gtest/gtest.h>

using testsupport::ScopedEnv;

namespace {

// Opens a GL window on the given SDL video driver, clears it and reads the
// window's pixels back.
void clearAndReadBack(const char* driver)
{
    ScopedEnv video("SDL_VIDEODRIVER", std::string(driver));
    ASSERT_TRUE(platform::videoStart()) << driver;
    {
        platform::Window window;
        platform::WindowDesc desc;
        desc.title = "gfx test";
        desc.clientWidth = 64;
        desc.clientHeight = 48;
        desc.opengl = true;
        ASSERT_TRUE(window.create(desc));
        window.show();
        auto gl = platform::createGlGraphics();
        ASSERT_TRUE(gl->create(&window, 64, 48, 4)) << "no GL context on " << driver;
        EXPECT_EQ(gl->kind(), platform::GraphicsKind::OpenGL);
        gl->clear(0xFFFF8000u, 1.0f, 0, platform::kClearTarget | platform::kClearDepth | platform::kClearStencil);
        std::vector<uint32_t> pixels;
        ASSERT_TRUE(gl->readPixels(0, 0, 64, 48, pixels));
        ASSERT_EQ(pixels.size(), 64u * 48u);
        for (uint32_t p : pixels) ASSERT_EQ(p & 0x00FFFFFFu, 0x00FF8000u);
        // One rectangle, whatever the colour-write mask says; the mask and
        // the other states stay as they were set.
        ASSERT_TRUE(gl->setRenderState(platform::kRsColorWriteEnable, 0));
        ASSERT_TRUE(gl->setRenderState(platform::kRsScissorTestEnable, 1));
        platform::ClearRect rect{10, 4, 20, 12};
        ASSERT_TRUE(gl->clear(0xFF0000FFu, 1.0f, 0, platform::kClearTarget, &rect));
        EXPECT_EQ(gl->getRenderState(platform::kRsColorWriteEnable), 0u);
        // The read shows the whole frame whatever the states.
        ASSERT_TRUE(gl->readPixels(0, 0, 64, 48, pixels));
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                bool inside = x >= 10 && x < 20 && y >= 4 && y < 12;
                ASSERT_EQ(pixels[y * 64 + x] & 0x00FFFFFFu, inside ? 0x000000FFu : 0x00FF8000u) << x << "," << y;
            }
        EXPECT_EQ(gl->present(), platform::DeviceStatus::Ok);
        EXPECT_EQ(gl->stats().presents, 1u);
        EXPECT_EQ(gl->testCooperativeLevel(), platform::DeviceStatus::Ok);

        // Probes: depth textures, colourless targets, shader model 3.
        platform::DeviceCaps caps;
        ASSERT_TRUE(gl->getDeviceCaps(caps));
        EXPECT_TRUE(caps.shaderModel3);
        EXPECT_GE(caps.maxAnisotropy, 1u);
        EXPECT_TRUE(gl->checkDeviceFormat(platform::kUsageDepthStencil, platform::kResourceTexture, platform::kFormatD24X8));
        EXPECT_TRUE(gl->checkDeviceFormat(platform::kUsageRenderTarget, platform::kResourceSurface, platform::kFormatNull));
        EXPECT_TRUE(gl->checkMultiSampleType(platform::kFormatA8R8G8B8, true, 4));
        EXPECT_FALSE(gl->checkMultiSampleType(platform::kFormatA8R8G8B8, true, 4096));

        // Anti-aliasing and size changes rebuild the back buffer in the same
        // context: a texture made before keeps working.
        const uint32_t texel = 0xFFFFFFFFu;
        const uint32_t texture = gl->createTexture(1, 1, &texel);
        ASSERT_NE(texture, 0u);
        for (int samples : {0, 2, 4}) {
            ASSERT_TRUE(gl->reset(32, 16, samples)) << samples;
            EXPECT_EQ(gl->samples(), samples);
            EXPECT_TRUE(gl->updateTexture(texture, 1, 1, &texel));
            EXPECT_EQ(gl->getRenderState(platform::kRsColorWriteEnable), 0u);  // states survive
            gl->clear(0xFF00FF00u, 1.0f, 0, platform::kClearTarget);
            ASSERT_TRUE(gl->readPixels(0, 0, 32, 16, pixels));
            EXPECT_EQ(pixels[0] & 0x00FFFFFFu, 0x0000FF00u);
            EXPECT_EQ(pixels[32 * 16 - 1] & 0x00FFFFFFu, 0x0000FF00u);
        }
        EXPECT_EQ(gl->stats().resets, 3u);
        EXPECT_GT(gl->stats().liveObjects, 0u);
        gl->destroy();
        EXPECT_FALSE(gl->isCreated());
        EXPECT_EQ(gl->stats().liveObjects, 0u);  // every GL object went with it
        ASSERT_TRUE(gl->create(&window, 64, 48, 0));
        // Destroying the window releases the context first.
        window.destroy();
        EXPECT_FALSE(gl->isCreated());
    }
    platform::videoStop();
}

}  // namespace

TEST(GlGraphics, ClearsTheWindowUnderX)
{
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (scripts/test runs under Xvfb)";
    clearAndReadBack("x11");
}

TEST(GlGraphics, ClearsWithoutADisplayOnTheOffscreenDriver)
{
    clearAndReadBack("offscreen");
}

TEST(NullGraphics, RecordsClearsPresentsAndLostDevice)
{
    auto null = platform::createNullGraphics();
    EXPECT_FALSE(null->create(nullptr, 0, 10, 0));
    ASSERT_TRUE(null->create(nullptr, 4, 2, 0));
    null->clear(0xFF112233u, 0.5f, 7, platform::kClearTarget);
    EXPECT_EQ(null->present(), platform::DeviceStatus::Ok);
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(null->readPixels(0, 0, 4, 2, pixels));
    EXPECT_EQ(pixels[7], 0xFF112233u);
    EXPECT_FALSE(null->readPixels(1, 0, 4, 2, pixels));  // outside the target
    EXPECT_EQ(null->stats().clears, 1u);
    EXPECT_EQ(null->stats().presents, 1u);
    EXPECT_EQ(null->stats().lastClearStencil, 7u);
    platform::nullGraphicsSetLost(*null, true);
    EXPECT_EQ(null->present(), platform::DeviceStatus::Lost);
    EXPECT_EQ(null->testCooperativeLevel(), platform::DeviceStatus::NotReset);
    EXPECT_TRUE(null->reset(8, 8, 4));
    EXPECT_EQ(null->testCooperativeLevel(), platform::DeviceStatus::Ok);
    EXPECT_EQ(null->samples(), 4);
}

TEST(NullGraphics, LogsEveryCallAndFollowsItsScript)
{
    auto null = platform::createNullGraphics();
    platform::NullGraphicsScript& script = *platform::nullGraphicsScript(*null);
    script.refusedSampleCounts = {8};
    script.refusedFormats = {platform::kFormatNull};
    script.losePresentAt = 2;
    script.resettable = false;
    script.failCreationAt[size_t(platform::GraphicsCreation::Texture)] = 2;
    ASSERT_TRUE(null->open(nullptr));
    EXPECT_FALSE(null->checkMultiSampleType(platform::kFormatA8R8G8B8, true, 8));
    EXPECT_TRUE(null->checkMultiSampleType(platform::kFormatA8R8G8B8, true, 4));
    EXPECT_FALSE(null->checkDeviceFormat(platform::kUsageRenderTarget, platform::kResourceSurface, platform::kFormatNull));
    EXPECT_EQ(null->displayModes().size(), 6u);
    ASSERT_TRUE(null->create(nullptr, 4, 4, 0));
    ASSERT_TRUE(null->setRenderState(platform::kRsCullMode, 3));
    EXPECT_EQ(null->getRenderState(platform::kRsCullMode), 3u);
    const uint32_t texel = 0xFFFFFFFFu;
    EXPECT_NE(null->createTexture(1, 1, &texel), 0u);
    EXPECT_EQ(null->createTexture(1, 1, &texel), 0u);  // the second creation fails
    EXPECT_NE(null->createTexture(1, 1, &texel), 0u);
    EXPECT_EQ(null->present(), platform::DeviceStatus::Ok);
    EXPECT_EQ(null->present(), platform::DeviceStatus::Lost);
    EXPECT_EQ(null->testCooperativeLevel(), platform::DeviceStatus::Lost);
    EXPECT_FALSE(null->reset(4, 4, 0));  // cannot be reset yet
    script.resettable = true;
    script.failResets = true;
    EXPECT_FALSE(null->reset(4, 4, 0));
    script.failResets = false;
    EXPECT_TRUE(null->reset(4, 4, 0));

    using K = platform::GraphicsCallKind;
    const std::vector<K> kinds = {K::Open,          K::CheckMultiSample, K::CheckMultiSample, K::CheckDeviceFormat,
                                  K::DisplayModes,  K::Open,             K::CreateDevice,     K::SetRenderState,
                                  K::CreateTexture, K::CreateTexture,    K::CreateTexture,    K::Present,
                                  K::Present,       K::TestCooperativeLevel, K::ResetDevice, K::ResetDevice,
                                  K::ResetDevice};
    const auto& log = *platform::nullGraphicsLog(*null);
    ASSERT_EQ(log.size(), kinds.size());
    for (size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(log[i].kind, kinds[i]) << i;
    EXPECT_EQ(log[1].args[2], 8u);
    EXPECT_EQ(log[1].args[3], 0u);  // refused
    EXPECT_EQ(log[7].args[0], uint32_t(platform::kRsCullMode));
    EXPECT_EQ(log[7].args[1], 3u);
    EXPECT_EQ(log[12].args[0], uint32_t(platform::DeviceStatus::Lost));
    EXPECT_EQ(log[16].args[7], 1u);  // the last reset went through
    platform::nullGraphicsClearLog(*null);
    EXPECT_TRUE(platform::nullGraphicsLog(*null)->empty());
}

TEST(GraphicsKind, EnvironmentSelectsTheNullBackend)
{
    {
        ScopedEnv g("QTX_GRAPHICS", std::string("null"));
        EXPECT_EQ(platform::graphicsKindFromEnvironment(), platform::GraphicsKind::Null);
    }
    ScopedEnv g("QTX_GRAPHICS", std::nullopt);
    EXPECT_EQ(platform::graphicsKindFromEnvironment(), platform::GraphicsKind::OpenGL);
}
